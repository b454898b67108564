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
