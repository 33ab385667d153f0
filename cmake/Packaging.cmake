# `cpack -G DEB` in the build folder makes vellumark_<version>_amd64.deb.
# The libraries the program and its modules link become its dependencies
# through dpkg-shlibdeps; what it loads or reads at run time without linking it is
# named here. The package has no maintainer scripts: the desktop, icon and
# MIME caches are refreshed by the file triggers that desktop-file-utils,
# hicolor-icon-theme and shared-mime-info hold on the folders it installs into.

set(CPACK_PACKAGE_NAME "vellumark")
set(CPACK_PACKAGE_VENDOR "Corvanta")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "screen capture, screen recording and window snapping for X11")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR "DEB")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvanta <packages@corvanta.com>")
set(CPACK_DEBIAN_PACKAGE_SECTION "graphics")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELLUMARK_HOMEPAGE}")
# The long description; CPack puts the summary above it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vellumark captures areas, windows and whole screens into a history,
records the screen with microphone, system sound and camera into clips that
can be trimmed and exported, and snaps other programs' windows to halves,
thirds and grids. It is driven by global hot keys, a system tray menu,
vellumark:// command URLs and one main window.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: the English text-recognition data, the
# English speech model auto captions read, and the SVG and TIFF image plugins.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tesseract-ocr-eng, pocketsphinx-en-us, libqt6svg6, qt6-image-formats-plugins")
# Opening files and folders, the pictures folder's name, and a sound server
# for recording sound.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, xdg-user-dirs, pulseaudio | pipewire-pulse")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
