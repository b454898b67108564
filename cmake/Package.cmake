# `cpack -G DEB`: a Debian package of the installed layout. The package is made for the prefix
# the build was configured with (-DCMAKE_INSTALL_PREFIX=/usr for a system package), so that the
# paths written into the service unit are the ones the package installs.
set(CPACK_PACKAGE_NAME driftwhorl)
set(CPACK_PACKAGE_VENDOR "Driftwhorl")
set(CPACK_PACKAGE_CONTACT "Driftwhorl maintainers <driftwhorl@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "distributed screen saver with a NetWare-style file server")
set(CPACK_PACKAGE_DESCRIPTION "Every desktop that runs Driftwhorl finds the others logged in to the same file server and\n draws them as labelled icons drifting over a black screen; now and then a note carries a\n message from one desktop to another. The package holds the saver, the file server\n (nwserver, with a systemd unit), the workstation's nwlogin and nwlogout, and dwpeersim.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The packaged programs without their debugging symbols (34 MB of RelWithDebInfo).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time libraries come from the programs themselves, through dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The fonts are data the saver opens at run time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation | fonts-dejavu-core")
include(CPack)
