# What `cmake --install` lays out under the prefix. Nothing installed reads the source or the
# build tree: the programs find their data relative to their own directory (DW_DATA_FROM_BIN).

# Installing and packaging take what is built and build nothing first (build, then install):
# so the package test, which runs cpack while other tests run, never starts a build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS driftwhorl nwserver nwlogin nwlogout dwpeersim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET dwdesk)
  install(TARGETS dwdesk RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The help file Change Password opens (F1, Help): found in the Windows directory first, then here.
install(FILES ${PROJECT_SOURCE_DIR}/saver/resources/control.hlp DESTINATION ${CMAKE_INSTALL_DATADIR}/driftwhorl)

# Every manual page of man/, in the section its name ends with.
file(GLOB DW_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/man/*.[1-8])
foreach(page ${DW_MAN_PAGES})
  string(REGEX MATCH "[1-8]$" section "${page}")
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# The screen-saver framework's settings entry for the saver as its module.
if(EXISTS ${PROJECT_SOURCE_DIR}/dist/driftwhorl.xml)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/driftwhorl.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config)
endif()

# The file server as a system service: the unit names the installed program, and reads the
# server's name, address and port from an environment file (an example is installed with the
# documentation; the administrator copies it to the path the unit names).
set(DW_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/driftwhorl)
set(DW_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING "Where the systemd unit goes, relative to the prefix")
set(DW_NWSERVER_ENV_FILE "${CMAKE_INSTALL_FULL_SYSCONFDIR}/default/nwserver")
configure_file(${PROJECT_SOURCE_DIR}/dist/nwserver.service.in ${PROJECT_BINARY_DIR}/nwserver.service @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/nwserver.service DESTINATION ${DW_SYSTEMD_UNIT_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/nwserver.default DESTINATION ${DW_DOC_DIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${DW_DOC_DIR})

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
  install(FILES ${PROJECT_BINARY_DIR}/dwdesk.desktop DESTINATION ${DW_AUTOSTART_DIR})
  set(DW_SYSTEMD_USER_UNIT_DIR "lib/systemd/user" CACHE STRING "Where the user unit goes, relative to the prefix")
  install(FILES ${PROJECT_BINARY_DIR}/dwdesk.service DESTINATION ${DW_SYSTEMD_USER_UNIT_DIR})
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
