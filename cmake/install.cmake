# cmake --install: the front end as `korvanda`, the four tools and korvanda-assets in
# bin/, the demo content in share/korvanda/demo, the menu entry (korvanda-demo plays the
# demo in a copy of its own), its AppStream metainfo and icon, a manual page per program
# and the README. cpack -G DEB makes a Debian package of it.
include(GNUInstallDirs)
install(TARGETS pcx2obr pal2ssp ssvmaker textdef korvanda-assets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The build tree's `frontend` answers to `korvanda` once installed.
install(PROGRAMS $<TARGET_FILE:frontend> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME korvanda)
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP AND NOT \"${CMAKE_STRIP}\" STREQUAL \"\")
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/korvanda\")
  endif()")
if(TARGET demo)
  # The folder is made by the demo target (part of every build).
  install(DIRECTORY ${PROJECT_BINARY_DIR}/demo/ DESTINATION ${CMAKE_INSTALL_DATADIR}/korvanda/demo
          PATTERN "korvanda.cfg" EXCLUDE PATTERN "ss[0-9]*.bmp" EXCLUDE)
endif()
install(FILES ${PROJECT_BINARY_DIR}/korvanda.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/32x32/apps)
install(FILES ${PROJECT_SOURCE_DIR}/desktop/org.korvanda.Korvanda.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The manual pages, the menu entry and its command name the folders of the prefix the
# install goes to (cmake --install --prefix, or the package's /usr), so they are
# written at install time.
file(GLOB manual_pages ${PROJECT_SOURCE_DIR}/man/*.1)
install(CODE "
  set(root \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}\")
  set(BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  set(DEMODIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/korvanda/demo\")
  set(DOCDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  set(PLAY_DEMO \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/korvanda/korvanda-demo\")
  foreach(page ${manual_pages})
    get_filename_component(name \${page} NAME)
    message(STATUS \"Installing: \${root}/${CMAKE_INSTALL_MANDIR}/man1/\${name}\")
    configure_file(\${page} \"\${root}/${CMAKE_INSTALL_MANDIR}/man1/\${name}\" @ONLY)
  endforeach()
  message(STATUS \"Installing: \${root}/${CMAKE_INSTALL_DATADIR}/applications/org.korvanda.Korvanda.desktop\")
  configure_file(${PROJECT_SOURCE_DIR}/desktop/org.korvanda.Korvanda.desktop.in
                 \"\${root}/${CMAKE_INSTALL_DATADIR}/applications/org.korvanda.Korvanda.desktop\" @ONLY)
  message(STATUS \"Installing: \${root}/${CMAKE_INSTALL_LIBEXECDIR}/korvanda/korvanda-demo\")
  configure_file(${PROJECT_SOURCE_DIR}/desktop/korvanda-demo.in
                 \"\${root}/${CMAKE_INSTALL_LIBEXECDIR}/korvanda/korvanda-demo\" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                  WORLD_READ WORLD_EXECUTE)")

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
