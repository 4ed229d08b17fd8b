# cmake --install: the programs in bin/, the demo content in share/korvanda/demo,
# a manual page per program and the README. cpack -G DEB makes a Debian package of it.
include(GNUInstallDirs)
install(TARGETS frontend pcx2obr pal2ssp ssvmaker textdef korvanda-assets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET demo)
  # The folder is made by the demo target (part of every build).
  install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvanda/demo
          PATTERN "korvanda.cfg" EXCLUDE PATTERN "ss[0-9]*.bmp" EXCLUDE)
endif()
file(GLOB manual_pages ${PROJECT_SOURCE_DIR}/man/*.1)
install(FILES ${manual_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME korvanda)
set(CPACK_PACKAGE_VENDOR "KORVANDA")
set(CPACK_PACKAGE_CONTACT "KORVANDA <korvanda@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Front end and asset tools of the KORVANDA driving simulator, on a virtual PC")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the libraries' packages, found by dpkg-shlibdeps
# SDL2 and Xlib are loaded when first needed, so dpkg-shlibdeps cannot see them;
# libpng is korvanda-assets' PNG reader and writer.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libsdl2-2.0-0 (>= 2.0.12), libx11-6 (>= 2:1.6.0), libpng16-16 (>= 1.6.2)")
# FFmpeg's libraries are loaded only to record a video (PC_VIDEO).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libavformat59, libavcodec59, libavutil57, libswscale6, libswresample4")
set(CPACK_STRIP_FILES ON)
include(CPack)
