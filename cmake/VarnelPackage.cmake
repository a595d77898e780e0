# The Debian package: `cmake --build BUILD --target package` writes
# BUILD/varnel_<version>_<arch>.deb holding what `cmake --install` installs,
# under /usr, stripped, with the shared libraries' packages found by
# dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME varnel)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "the Varnel developers")
set(CPACK_PACKAGE_CONTACT "${VARNEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch converter for audio files and video sound tracks")
# The extended description, wrapped as Debian shows it.
file(READ "${PROJECT_SOURCE_DIR}/data/package/description" CPACK_DEBIAN_PACKAGE_DESCRIPTION)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PROJECT_SOURCE_DIR}/data/package/description")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the linker cannot tell: xdg-open, which opens the help page and the
# output folder, and Qt's SVG plugin, which draws the window's icon.
# xdg-user-dir names the music folder (without it ~/Music is taken).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-user-dirs, fonts-dejavu-core")
if(VARNEL_PUBLISHED_HOMEPAGE)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VARNEL_PUBLISHED_HOMEPAGE}")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
