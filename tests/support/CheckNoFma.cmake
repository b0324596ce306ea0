# Fails when the machine code of the escape-time kernels (the exact ones and the deep ones) contains a
# fused multiply-add: fusing skips a rounding and changes the counts. Run as
# cmake -DOBJDUMP=... -DOBJECTS=a|b|c -P this file.
if(NOT OBJDUMP)
    message(FATAL_ERROR "no objdump to disassemble with")
endif()
string(REPLACE "|" ";" objects "${OBJECTS}")
set(checked 0)
foreach(object IN LISTS objects)
    get_filename_component(name "${object}" NAME)
    if(NOT name MATCHES "^(EscapeKernel|Deep)")
        continue()
    endif()
    execute_process(COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${object}"
                    OUTPUT_VARIABLE listing RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${OBJDUMP} failed on ${object}")
    endif()
    # x86 (vfmadd..., vfnmsub...), AArch64 scalar and NEON (fmadd, fnmsub, fmla, fmls) and SVE
    # (fmad, fmsb, fnmla, ...) spellings of the fused operations.
    string(REGEX MATCHALL "[\t ](v?fn?madd|v?fn?msub|fn?ml[as]|fn?mad|fn?msb)[a-z0-9]*[\t ][^\n]*" fused
           "${listing}")
    if(fused)
        list(LENGTH fused count)
        list(GET fused 0 first)
        message(FATAL_ERROR "${name}: ${count} fused multiply-add instructions, the first:${first}")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "no escape-time kernel object among the library's objects")
endif()
message(STATUS "${checked} kernel objects without fused multiply-add")
