# The Debian package: `cpack -G DEB` in a build folder makes quillet_<version>_<arch>.deb from the
# install rules. Its dependencies are computed from the programs' shared libraries by
# dpkg-shlibdeps (package dpkg-dev); only libcurl, which no program names at exec, is listed here.
set(CPACK_PACKAGE_NAME quillet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quillet developers")
set(CPACK_PACKAGE_CONTACT "The quillet developers <quillet@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Manage a rented Palworld dedicated server")
set(CPACK_PACKAGE_DESCRIPTION
    "A desktop tool and a command-line tool for the owner of a rented Palworld dedicated server: "
    "log in with the server's serial, watch its memory load, restart it, change its world "
    "settings, and upload, roll back or delete its saves.")
list(JOIN CPACK_PACKAGE_DESCRIPTION "" CPACK_PACKAGE_DESCRIPTION)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libcurl is opened on the programs' first HTTP call, so no program names it at exec.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libcurl4 | libcurl4t64")
# Qt's X11 platform plug-in and the SVG plug-ins come with the libraries dpkg-shlibdeps finds;
# the Wayland platform plug-in is a package of its own that no library names.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland, qt6-xdgdesktopportal-platformtheme")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/quillet/quillet")

set(CPACK_GENERATOR DEB)
include(CPack)
