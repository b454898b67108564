# What `cmake --install` lays out under the prefix, in three components, one per Debian package
# (cmake/Package.cmake): nwserver (the file server and its service), driftwhorl (the desktop: the
# saver, the log-in tools, dwdesk, their data and pages) and tools (dwpeersim, for tests and
# benchmarks). Nothing installed reads the source or the build tree: the programs find their data
# relative to their own directory (DW_DATA_FROM_BIN).

# Installing and packaging take what is built and build nothing first (build, then install):
# so the package test, which runs cpack while other tests run, never starts a build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
# Whatever names no component of its own belongs to the desktop's package.
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME driftwhorl)

install(TARGETS nwserver RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT nwserver)
install(TARGETS driftwhorl nwlogin nwlogout RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT driftwhorl)
if(TARGET dwdesk)
  install(TARGETS dwdesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT driftwhorl)
endif()
install(TARGETS dwpeersim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)

# The help file Change Password opens (F1, Help): found in the Windows directory first, then here.
install(FILES ${PROJECT_SOURCE_DIR}/saver/resources/control.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/driftwhorl
        COMPONENT driftwhorl)

# Every manual page of man/, compressed as Debian installs pages (gzip -9n: no name or time in
# the header, so the same page gives the same bytes), in the section its name ends with and in
# the package of its program.
file(GLOB DW_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-8])
set(DW_MAN_COMPRESSED)
foreach(page ${DW_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-8]$" section "${name}")
  set(compressed ${PROJECT_BINARY_DIR}/man/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/man
                     COMMAND gzip -9n -c ${page} > ${compressed}
                     DEPENDS ${page} VERBATIM)
  list(APPEND DW_MAN_COMPRESSED ${compressed})
  if(name STREQUAL "nwserver.8")
    set(component nwserver)
  elseif(name STREQUAL "dwpeersim.1")
    set(component tools)
  else()
    set(component driftwhorl)
  endif()
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section} COMPONENT ${component})
endforeach()

# The package documents of each package: the licence as a machine-readable copyright file and
# the changelog, compressed.
set(DW_CHANGELOG ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${DW_CHANGELOG}
                   COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/dist/changelog > ${DW_CHANGELOG}
                   DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog VERBATIM)
# Made with the programs, so that installing (which builds nothing) finds them.
add_custom_target(dwinstalldocs ALL DEPENDS ${DW_MAN_COMPRESSED} ${DW_CHANGELOG})
foreach(component nwserver driftwhorl tools)
  set(package ${component})
  if(component STREQUAL "tools")
    set(package driftwhorl-tools)
  endif()
  install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright ${DW_CHANGELOG}
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/driftwhorl COMPONENT driftwhorl)

# The screen-saver framework's settings entry for the saver as its module.
if(EXISTS ${PROJECT_SOURCE_DIR}/dist/driftwhorl.xml)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/driftwhorl.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
          COMPONENT driftwhorl)
endif()

# The file server as a system service: the unit and its settings file (a conffile in the
# package) are written when they are installed, for the prefix they are installed under, so that
# `cmake --install build --prefix P` gives a unit that runs P's nwserver and reads P's settings
# (the settings directory as GNUInstallDirs has it: /etc for /usr, /etc/opt/X for /opt/X,
# else P/etc).
set(DW_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the systemd unit goes, relative to the prefix")
install(CODE "
  set(dw_bindir \"${CMAKE_INSTALL_BINDIR}\")
  set(dw_sysconfdir \"${CMAKE_INSTALL_SYSCONFDIR}\")
  set(dw_unit_dir \"${DW_SYSTEMD_UNIT_DIR}\")
  set(dw_unit_template \"${PROJECT_SOURCE_DIR}/dist/nwserver.service.in\")
  set(dw_settings \"${PROJECT_SOURCE_DIR}/dist/nwserver.default\")
  set(dw_work \"${PROJECT_BINARY_DIR}/install-nwserver\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/InstallService.cmake\")
" COMPONENT nwserver)

# dwdesk in a user's session without editing scripts: an XDG autostart entry (started by
# every desktop that follows the autostart rules) and a systemd user unit for sessions that
# start their programs as units (`systemctl --user enable dwdesk`). Where both start it, the
# second finds the first watching and ends with 1, which the unit does not restart.
if(TARGET dwdesk)
  set(DW_DWDESK_PATH "${CMAKE_INSTALL_FULL_BINDIR}/dwdesk")
  configure_file(${PROJECT_SOURCE_DIR}/dist/dwdesk.desktop.in ${PROJECT_BINARY_DIR}/dwdesk.desktop @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/dist/dwdesk.service.in ${PROJECT_BINARY_DIR}/dwdesk.service @ONLY)
  # /etc/xdg/autostart for the prefix /usr, as the distribution's packages have it; under any
  # other prefix <prefix>/etc/xdg/autostart, so that installing never writes outside the prefix.
  if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
    set(DW_AUTOSTART_DIR /etc/xdg/autostart)
  else()
    set(DW_AUTOSTART_DIR ${CMAKE_INSTALL_SYSCONFDIR}/xdg/autostart)
  endif()
  install(FILES ${PROJECT_BINARY_DIR}/dwdesk.desktop DESTINATION ${DW_AUTOSTART_DIR} COMPONENT driftwhorl)
  set(DW_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING "Where the user unit goes, relative to the prefix")
  install(FILES ${PROJECT_BINARY_DIR}/dwdesk.service DESTINATION ${DW_SYSTEMD_USER_UNIT_DIR} COMPONENT driftwhorl)
endif()

# The framework reads settings entries from its own data folder only (Debian's build:
# /usr/share/xscreensaver/config), whatever the prefix. When that folder is found at
# configure time and is not the prefix's, the entry is copied there too where the installer
# may write; otherwise the installer is told where to copy it (README, "As a module").
set(DW_FRAMEWORK_CONFIG_DIR "" CACHE PATH "The screen-saver framework's settings folder (found when empty)")
if(NOT DW_FRAMEWORK_CONFIG_DIR AND EXISTS /usr/share/xscreensaver/config)
  set(DW_FRAMEWORK_CONFIG_DIR /usr/share/xscreensaver/config)
endif()
if(DW_FRAMEWORK_CONFIG_DIR AND NOT DW_FRAMEWORK_CONFIG_DIR STREQUAL "${CMAKE_INSTALL_FULL_DATADIR}/xscreensaver/config")
  # Copied only when installing to the configured prefix: a package being made (cpack installs
  # into a staging prefix) or `--prefix` never writes outside its prefix.
  install(CODE "
    set(dw_target \"\$ENV{DESTDIR}${DW_FRAMEWORK_CONFIG_DIR}\")
    execute_process(COMMAND test -w \"\${dw_target}\" RESULT_VARIABLE dw_unwritable)
    if(\"\${CMAKE_INSTALL_PREFIX}\" STREQUAL \"${CMAKE_INSTALL_PREFIX}\" AND dw_unwritable EQUAL 0)
      message(STATUS \"Installing: \${dw_target}/driftwhorl.xml\")
      file(COPY \"${PROJECT_SOURCE_DIR}/dist/driftwhorl.xml\" DESTINATION \"\${dw_target}\")
    else()
      message(STATUS \"The framework reads its entries from ${DW_FRAMEWORK_CONFIG_DIR} only: \"
                     \"copy driftwhorl.xml there as its administrator\")
    endif()")
endif()
