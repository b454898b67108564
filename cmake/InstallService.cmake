# Run by `cmake --install` (and cpack): writes the file server's unit for the prefix being
# installed to and installs it with the service's settings file. Given by cmake/Install.cmake:
# dw_bindir, dw_sysconfdir, dw_unit_dir (relative or absolute), dw_unit_template, dw_settings,
# dw_work (a folder of the build tree to write the unit in).
function(dw_full_path relative out)
  if(IS_ABSOLUTE "${relative}")
    set(${out} "${relative}" PARENT_SCOPE)
  else()
    set(${out} "${CMAKE_INSTALL_PREFIX}/${relative}" PARENT_SCOPE)
  endif()
endfunction()

dw_full_path("${dw_bindir}" DW_NWSERVER_BINDIR)
dw_full_path("${dw_unit_dir}" dw_unit_full)
if(IS_ABSOLUTE "${dw_sysconfdir}")
  set(dw_sysconf_full "${dw_sysconfdir}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/(usr/?)?$")
  set(dw_sysconf_full "/${dw_sysconfdir}")
elseif(CMAKE_INSTALL_PREFIX MATCHES "^/opt/(.*)$")
  set(dw_sysconf_full "/${dw_sysconfdir}/opt/${CMAKE_MATCH_1}")
else()
  set(dw_sysconf_full "${CMAKE_INSTALL_PREFIX}/${dw_sysconfdir}")
endif()
set(DW_NWSERVER_ENV_FILE "${dw_sysconf_full}/default/nwserver")

file(MAKE_DIRECTORY "${dw_work}")
configure_file("${dw_unit_template}" "${dw_work}/nwserver.service" @ONLY)
file(INSTALL DESTINATION "${dw_unit_full}" TYPE FILE FILES "${dw_work}/nwserver.service")
file(INSTALL DESTINATION "${dw_sysconf_full}/default" TYPE FILE RENAME nwserver FILES "${dw_settings}")
