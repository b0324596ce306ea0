# Install rules (the programs, desktop entry, icons, AppStream metadata, man pages, licence) and the
# Debian package made from them by `cpack -G DEB`.
include(GNUInstallDirs)

# The id under which the desktop entry, the metadata and the running program name the application.
set(QUADRALUME_APP_ID io.github.quadralume.Quadralume)
set(QUADRALUME_RES ${PROJECT_SOURCE_DIR}/res)

install(TARGETS quadralume quadralume-render RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${QUADRALUME_RES}/${QUADRALUME_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${QUADRALUME_RES}/${QUADRALUME_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon is pre-drawn (scripts/redraw-icons.sh), so installing it runs nothing built for the target;
# its sizes come from the one list in res/Resource.h.
file(STRINGS ${QUADRALUME_RES}/Resource.h QUADRALUME_ICON_LINE REGEX "kIconSizes\\[\\] = ")
string(REGEX MATCH "{([0-9, ]+)}" QUADRALUME_ICON_LINE "${QUADRALUME_ICON_LINE}")
string(REPLACE "," ";" QUADRALUME_ICON_SIZES "${CMAKE_MATCH_1}")
string(REPLACE " " "" QUADRALUME_ICON_SIZES "${QUADRALUME_ICON_SIZES}")
if(NOT QUADRALUME_ICON_SIZES)
    message(FATAL_ERROR "no icon sizes found in res/Resource.h (kIconSizes)")
endif()
foreach(size ${QUADRALUME_ICON_SIZES})
    install(FILES ${QUADRALUME_RES}/icons/quadralume-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME quadralume.png)
endforeach()

# Man pages are kept as roff source and installed compressed, as Debian wants them: every
# res/man/<page>.<section>. gzip -n keeps name and time out of the file, so the package is the
# same from build to build.
find_program(QUADRALUME_GZIP gzip REQUIRED)
set(QUADRALUME_GZIPPED)
function(quadralume_gzip source destination)
    get_filename_component(name ${source} NAME)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/gz/${name})
    add_custom_command(OUTPUT ${out}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${out}
        COMMAND ${QUADRALUME_GZIP} -9nf ${out}
        DEPENDS ${source} VERBATIM)
    set(QUADRALUME_GZIPPED ${QUADRALUME_GZIPPED} ${out}.gz PARENT_SCOPE)
    install(FILES ${out}.gz DESTINATION ${destination})
endfunction()
file(GLOB QUADRALUME_MAN_PAGES CONFIGURE_DEPENDS ${QUADRALUME_RES}/man/*.[1-8])
foreach(page ${QUADRALUME_MAN_PAGES})
    string(REGEX REPLACE ".*\\.([1-8])$" "\\1" section ${page})
    quadralume_gzip(${page} ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
# The release history, in the form Debian reads (a native package's changelog.gz).
quadralume_gzip(${QUADRALUME_RES}/changelog ${CMAKE_INSTALL_DATADIR}/doc/quadralume)
add_custom_target(quadralume_gzipped ALL DEPENDS ${QUADRALUME_GZIPPED})

# The licence, where Debian looks for a package's copyright.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quadralume RENAME copyright)

if(PROJECT_IS_TOP_LEVEL)
    include(${PROJECT_SOURCE_DIR}/cmake/Package.cmake)
endif()
