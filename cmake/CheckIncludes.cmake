# The include check, run as a build step (cmake -DDW_ROOT=<tree> "-DDW_FOLDERS=a;b" -P this file).
# It refuses, naming file and line, what the include path alone cannot:
#   - an include by a relative path ("../x.h", "./x.h"): every header is reached by its folder;
#   - a stand-in's internal/ header included from outside that stand-in;
#   - in the saver (saver/), any header but its own folders', the Windows and NetWare headers,
#     the port's additions and the C library headers named below: the saver is a Windows
#     program and reaches the system only through those calls.
# The build fails after listing every breach.
cmake_minimum_required(VERSION 3.25)

# The C library headers a Windows 3.1 program had with its compiler.
set(saver_system_headers
  cassert cctype cerrno climits cmath cstdarg cstddef cstdint cstdio cstdlib cstring ctime)
# The saver's own folders and the headers of the platform it is written against.
set(saver_folders host password settings netware protocol scene resources)
set(saver_platform_headers win16.h nwipxspx.h nwnetapi.h port_additions.h)

set(breaches)
foreach(folder ${DW_FOLDERS})
  file(GLOB_RECURSE files RELATIVE ${DW_ROOT} ${DW_ROOT}/${folder}/*.cpp ${DW_ROOT}/${folder}/*.h)
  foreach(file ${files})
    file(STRINGS ${DW_ROOT}/${file} lines)
    set(number 0)
    foreach(line IN LISTS lines)
      math(EXPR number "${number} + 1")
      if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*([<\"])([^>\"]*)[>\"]")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      if(quote STREQUAL "<")
        set(unquote ">")
      else()
        set(unquote "\"")
      endif()
      set(header "${CMAKE_MATCH_2}")
      set(why)
      if(header MATCHES "^\\.\\.?/")
        set(why "includes by a relative path: name the header by its folder")
      elseif(header MATCHES "^platform/([a-z0-9_]+)/internal/")
        if(NOT file MATCHES "^platform/${CMAKE_MATCH_1}/")
          set(why "reaches into the internal/ folder of another stand-in")
        endif()
      endif()
      if(NOT why AND file MATCHES "^saver/")
        string(REGEX MATCH "^[^/]+" first "${header}")
        if(quote STREQUAL "<")
          if(NOT header IN_LIST saver_system_headers)
            set(why "is a system header the saver may not use: it reaches the system through the Windows and NetWare calls")
          endif()
        elseif(NOT header IN_LIST saver_platform_headers AND NOT (header MATCHES "/" AND first IN_LIST saver_folders)
               AND NOT header MATCHES "^win16/")
          set(why "is outside the saver's folders and the platform's Windows and NetWare headers")
        endif()
      endif()
      if(why)
        list(APPEND breaches "${file}:${number}: error: ${quote}${header}${unquote} ${why}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(breaches)
  foreach(breach IN LISTS breaches)
    message("${breach}")
  endforeach()
  list(LENGTH breaches count)
  message(FATAL_ERROR "${count} include(s) leave their layer (docs/layers.md)")
endif()
