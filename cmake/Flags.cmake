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
