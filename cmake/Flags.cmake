# Compiler flags shared by every target of the project.

# Every result is bit-exact to the operation order of the source: no fused multiply-add, no
# reassociation. This applies to all code, the reference kernel included.
add_compile_options(-ffp-contract=off -fno-fast-math)

if(QUADRALUME_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
elseif(QUADRALUME_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=thread)
elseif(NOT QUADRALUME_SANITIZE STREQUAL "")
    message(FATAL_ERROR "QUADRALUME_SANITIZE must be '', 'address' or 'thread'")
endif()

# Warnings for our own code only (Qt, Highway and GoogleTest come in as system headers); errors
# with QUADRALUME_WERROR, as the checks build it, so a newer compiler does not stop a user's build.
function(quadralume_strict target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow $<$<BOOL:${QUADRALUME_WERROR}>:-Werror>)
endfunction()

# The hardening a distribution's own packages have: string and memory calls checked where the sizes
# are known (it needs the optimiser, so not in a debug build), and the program's relocations resolved
# at start-up and made read-only. Sanitizer builds bring checks of their own.
if(QUADRALUME_SANITIZE STREQUAL "")
    add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
    add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
