# MPFR with GMP beneath it, for the reference orbits of deep pictures: the imported target
# Quadralume::Mpfr. Found by header and library name, so the cross build finds the target's own
# multiarch copies (Debian: libmpfr-dev, libgmp-dev).
find_path(MPFR_INCLUDE_DIR mpfr.h REQUIRED)
find_library(MPFR_LIBRARY NAMES mpfr REQUIRED)
find_library(GMP_LIBRARY NAMES gmp REQUIRED)
if(NOT TARGET Quadralume::Mpfr)
    add_library(Quadralume::Mpfr INTERFACE IMPORTED)
    set_target_properties(Quadralume::Mpfr PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${MPFR_INCLUDE_DIR}"
        INTERFACE_LINK_LIBRARIES "${MPFR_LIBRARY};${GMP_LIBRARY}")
endif()
