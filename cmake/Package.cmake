# `cpack -G DEB`: the Debian packages of the installed layout, one per component of
# cmake/Install.cmake: nwserver (the file server: no SDL, X or fonts), driftwhorl (the desktop)
# and driftwhorl-tools (dwpeersim). The packages are made for the prefix the build was configured
# with (-DCMAKE_INSTALL_PREFIX=/usr for a system package), so that the settings file the unit
# names is the one the package installs. Build with the Release type: the programs carry
# Debian's hardening flags (cmake/BuildFlags.cmake) and are stripped.
set(CPACK_PACKAGE_NAME driftwhorl)
set(CPACK_PACKAGE_VENDOR "The Driftwhorl developers")
set(CPACK_PACKAGE_CONTACT "Driftwhorl developers <driftwhorl@users.noreply.github.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL nwserver driftwhorl tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The packaged programs without their debugging symbols.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Run-time libraries come from the programs themselves, through dpkg-shlibdeps (dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Maintainer scripts and conffiles get the modes dpkg expects (0755, 0644), whatever the checkout's.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The file server. Its maintainer scripts reload systemd, enable and start the service on
# installation (it waits until its settings are filled in), stop it on removal and remove its
# state on purge; its settings file is a conffile, kept across upgrades and removed on purge.
set(CPACK_DEBIAN_NWSERVER_PACKAGE_NAME nwserver)
set(CPACK_DEBIAN_NWSERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_NWSERVER_DESCRIPTION "NetWare-style file server for the Driftwhorl screen saver
The file server of a Driftwhorl network: it keeps the user accounts (password
hashes only), logs workstations in and out, and tells each desktop's saver
which other desktops are logged in. It runs as a systemd service under a user
of its own, with its accounts and state in /var/lib/nwserver and its settings
in /etc/default/nwserver.")
set(DW_DEB_CONTROL ${PROJECT_BINARY_DIR}/deb-control)
file(MAKE_DIRECTORY ${DW_DEB_CONTROL}/nwserver)
set(DW_NWSERVER_CONFFILE "${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/nwserver")
file(WRITE ${DW_DEB_CONTROL}/nwserver/conffiles "${DW_NWSERVER_CONFFILE}\n")
foreach(script postinst prerm postrm)
  configure_file(${PROJECT_SOURCE_DIR}/dist/nwserver.${script} ${DW_DEB_CONTROL}/nwserver/${script} COPYONLY)
endforeach()
set(CPACK_DEBIAN_NWSERVER_PACKAGE_CONTROL_EXTRA
    ${DW_DEB_CONTROL}/nwserver/conffiles ${DW_DEB_CONTROL}/nwserver/postinst ${DW_DEB_CONTROL}/nwserver/prerm
    ${DW_DEB_CONTROL}/nwserver/postrm)

# The desktop: the saver, the log-in tools and dwdesk. The fonts are data the saver opens at run
# time, which dpkg-shlibdeps cannot see.
set(CPACK_DEBIAN_DRIFTWHORL_PACKAGE_NAME driftwhorl)
set(CPACK_DEBIAN_DRIFTWHORL_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_DRIFTWHORL_PACKAGE_DEPENDS "fonts-liberation | fonts-dejavu-core")
set(CPACK_DEBIAN_DRIFTWHORL_PACKAGE_SUGGESTS "nwserver")
set(CPACK_DEBIAN_DRIFTWHORL_DESCRIPTION "distributed screen saver of desktops logged in to one file server
Every desktop that runs Driftwhorl finds the others logged in to the same file
server and draws them as labelled icons drifting over a black screen; now and
then a note carries a message from one desktop to another. The saver has a
setup dialog and optional password protection, and runs on its own, started by
the idle launcher dwdesk, or as a module of a screen-saver framework.
.
This package holds the saver (driftwhorl), the workstation's log-in tools
(nwlogin, nwlogout) and dwdesk. The file server is in the package nwserver.")
# dwdesk's autostart entry lies in /etc for the prefix /usr: a conffile, which an admin may edit.
if(DW_AUTOSTART_DIR MATCHES "^/etc/")
  file(MAKE_DIRECTORY ${DW_DEB_CONTROL}/driftwhorl)
  file(WRITE ${DW_DEB_CONTROL}/driftwhorl/conffiles "${DW_AUTOSTART_DIR}/dwdesk.desktop\n")
  set(CPACK_DEBIAN_DRIFTWHORL_PACKAGE_CONTROL_EXTRA ${DW_DEB_CONTROL}/driftwhorl/conffiles)
endif()

# The peer simulator: many desktops at once, for tests and benchmarks of a network of savers.
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME driftwhorl-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION net)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "nwserver")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "simulated desktops for testing a Driftwhorl network
dwpeersim plays many Driftwhorl desktops at once, each logged in to a file
server: they answer the network checks of running savers, send notes and print
what they receive. It is meant for testing and measuring a network of savers.")
include(CPack)
