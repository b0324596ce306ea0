# The Debian package: `cpack -G DEB` in the release build makes quadralume_<version>_<arch>.deb.
set(QUADRALUME_MAINTAINER "The Quadralume developers <quadralume@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quadralume)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Quadralume developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "escape-time pictures of the quadratic map z <- z^2 + c")
# Lines of the extended description stay within the 80 columns that Debian's tools show.
set(CPACK_PACKAGE_DESCRIPTION
    "Quadralume computes and shows escape-time pictures of the quadratic map\n"
    "z <- z^2 + c over a rectangle of the complex plane, in one window with a\n"
    "Japanese user interface. It offers eight colour ramps, zooming by dragging a\n"
    "box over the picture and a circle-inversion run, and computes with one worker\n"
    "thread per processor. The window reads and writes no files; the package also\n"
    "ships quadralume-render, which writes the same pictures to PNG files without\n"
    "a display.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_PACKAGE_CONTACT "${QUADRALUME_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUADRALUME_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The shared libraries' packages come from dpkg-shlibdeps; the fonts are loaded by name at run time
# (Liberation Sans for the picture's label, IPA P Gothic for the dialogs), so no library names them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-ipafont-gothic, fonts-liberation")
# Qt loads its Wayland platform plugin at run time; without it a Wayland desktop runs the program
# through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_GENERATOR DEB)
include(CPack)
