# What `cmake --install` puts under the prefix: the program and the module it
# loads, the desktop entry that declares the vellumark: URL scheme, the icon
# in the hicolor theme and the AppStream description software centres read.
# Everything else the program needs at run time (legal texts, icons for its
# windows) is built in; the third-party notices it shows in About are also
# installed as a file, for anyone who reads them without running it.

include(GNUInstallDirs)

set(VELLUMARK_APP_ID "com.corvanta.vellumark")
set(VELLUMARK_HOMEPAGE "https://corvanta.com/vellumark" CACHE STRING
    "Home page named in the AppStream data; its screenshots/ folder serves the pictures in docs/")
# The day the project version was released, for the AppStream release entry.
set(VELLUMARK_RELEASE_DATE "2026-12-16")

install(TARGETS vellumark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The application module the program loads, where it looks for it.
install(TARGETS vellumark_app LIBRARY DESTINATION ${VELLUMARK_APP_MODULE_DIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/${VELLUMARK_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

configure_file(${PROJECT_SOURCE_DIR}/resources/${VELLUMARK_APP_ID}.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/${VELLUMARK_APP_ID}.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/${VELLUMARK_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The icon keeps the name "vellumark": the desktop entry, the autostart entry
# and desktop notifications ask the theme for it by that name.
set(VELLUMARK_ICON_SIZES 16 22 24 32 48 64 128 256)
foreach(size ${VELLUMARK_ICON_SIZES})
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vellumark-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME vellumark.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/vellumark.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# The licence and the release notes, where Debian keeps a package's.
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
execute_process(COMMAND gzip -9 -n -c ${PROJECT_BINARY_DIR}/changelog
                OUTPUT_FILE ${PROJECT_BINARY_DIR}/changelog.gz COMMAND_ERROR_IS_FATAL ANY)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${PROJECT_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellumark)

install(FILES ${PROJECT_SOURCE_DIR}/resources/legal/THIRD-PARTY-NOTICES.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/vellumark RENAME third-party-notices.txt)
