# cmake -DDW_ROOT=<tree> -DWORK=<scratch folder> -DCHECK=includes|cycles|internal -P this file
# Builds a small tree with breaches in WORK, runs the check on it the way the build does, and
# fails unless every breach is refused where it stands and nothing lawful is.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures 0)

# Writes `text` to WORK/<path>.
function(put path text)
  file(WRITE ${WORK}/${path} "${text}")
endfunction()

# Fails the test unless `output` contains (or, with NOT, lacks) `expected`.
function(expect output expected)
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    message(SEND_ERROR "expected to see: ${expected}\n--- in:\n${output}")
  endif()
endfunction()
function(expect_not output unexpected)
  string(FIND "${output}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(SEND_ERROR "expected not to see: ${unexpected}\n--- in:\n${output}")
  endif()
endfunction()

if(CHECK STREQUAL "includes")
  put(saver/host/breach.cpp [[// A saver file that leaves its layer four ways and keeps to it four ways.
#include "../platform/kernel/windows_directory.h"
#include <X11/Xlib.h>
#include <SDL2/SDL.h>
#include "platform/kernel/windows_directory.h"
#include <cstring>
#include "host/host.h"
#include "port_additions.h"
#include "win16/kernel.h"
]])
  put(platform/gdi/reach.cpp [[#include "platform/gdi/internal/canvas.h"
#include "platform/user/internal/window.h"
#include <vector>
]])
  put(tests/kernel/relative_test.cpp [[#include "tests/support/temp_folder.h"

#include "./local.h"
]])
  execute_process(COMMAND ${CMAKE_COMMAND} -DDW_ROOT=${WORK} "-DDW_FOLDERS=saver;platform;tests"
                  -P ${DW_ROOT}/cmake/CheckIncludes.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    message(SEND_ERROR "the include check passed a tree with breaches")
  endif()
  foreach(line "saver/host/breach.cpp:2: error:" "saver/host/breach.cpp:3: error: <X11/Xlib.h>"
               "saver/host/breach.cpp:4: error: <SDL2/SDL.h>" "saver/host/breach.cpp:5: error:"
               "platform/gdi/reach.cpp:2: error:" "tests/kernel/relative_test.cpp:3: error:"
               "6 include(s) leave their layer")
    expect("${out}" "${line}")
  endforeach()
  foreach(line "breach.cpp:6:" "breach.cpp:7:" "breach.cpp:8:" "breach.cpp:9:" "gdi/reach.cpp:1:" "gdi/reach.cpp:3:"
               "relative_test.cpp:1:")
    expect_not("${out}" "${line}")
  endforeach()
  # The project's own tree keeps to its layers.
  execute_process(COMMAND ${CMAKE_COMMAND} -DDW_ROOT=${DW_ROOT}
                  "-DDW_FOLDERS=saver;platform;fileserver;launcher;tools;tests;bench;fuzz"
                  -P ${DW_ROOT}/cmake/CheckIncludes.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "the project's tree fails its own include check:\n${out}")
  endif()

elseif(CHECK STREQUAL "cycles")
  # d uses the cycle a -> b -> c -> a (one link of it private) and e stands apart: only a, b and
  # c are named.
  put(CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(cycles NONE)
include(${DW_ROOT}/cmake/Layers.cmake)
foreach(name a b c d e)
  add_library(\${name} INTERFACE)
endforeach()
add_library(s STATIC IMPORTED)
add_library(p STATIC IMPORTED)
target_link_libraries(a INTERFACE b)
target_link_libraries(b INTERFACE c)
target_link_libraries(c INTERFACE a)
target_link_libraries(d INTERFACE a e)
dw_check_cycles(\${PROJECT_SOURCE_DIR})
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    message(SEND_ERROR "a cycle configured without error")
  endif()
  string(REGEX MATCH "in a cycle: ([a-e >-]*)" named "${out}")
  set(cycle "${CMAKE_MATCH_1}")
  string(STRIP "${cycle}" cycle)
  if(NOT cycle MATCHES "^(a -> b -> c -> a|b -> c -> a -> b|c -> a -> b -> c)$")
    message(SEND_ERROR "the cycle named is \"${cycle}\", not a -> b -> c in order\n${out}")
  endif()
  # A cycle through a subfolder and a program's private link is found as well; a tree with
  # none passes.
  put(sub/CMakeLists.txt "add_library(lib2 STATIC x.c)\ntarget_link_libraries(lib2 PRIVATE lib1)\n")
  put(sub/x.c "int x;\n")
  put(top.c "int y;\n")
  put(CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(cycles C)
include(${DW_ROOT}/cmake/Layers.cmake)
add_library(lib1 STATIC top.c)
add_subdirectory(sub)
add_executable(prog top.c)
target_link_libraries(prog PRIVATE lib1)
if(WITH_CYCLE)
  target_link_libraries(lib1 PUBLIC lib2)
endif()
dw_check_cycles(\${PROJECT_SOURCE_DIR})
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build2 -DWITH_CYCLE=ON
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  expect("${out}" "in a cycle: lib")
  expect_not("${out}" "prog")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build3 -DWITH_CYCLE=OFF
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(SEND_ERROR "a tree without a cycle was refused:\n${out}")
  endif()

elseif(CHECK STREQUAL "internal")
  # Two stand-ins made the way the platform's are: `one` with a public header, an internal one
  # and its session record; `two` uses `one`. The saver-like program sees only the Windows
  # headers. What each may not reach must fail to compile, at the line that reaches for it.
  put(platform/one/one.h "#pragma once\nint One();\n")
  put(platform/one/one_state.h "#pragma once\nstruct OneState { int n; };\n")
  put(platform/one/internal/secret.h "#pragma once\ninline int Secret() { return 1; }\n")
  put(platform/one/one.cpp "#include \"platform/one/one.h\"\n#include \"platform/one/internal/secret.h\"\n#include \"platform/one/one_state.h\"\nint One() { return Secret(); }\n")
  put(platform/two/lawful.cpp "#include \"platform/one/one.h\"\nint Two() { return One(); }\n")
  put(platform/two/internal_reach.cpp "#include \"platform/one/one.h\"\n#include \"platform/one/internal/secret.h\"\n")
  put(platform/two/session_reach.cpp "#include \"platform/one/one.h\"\n#include \"platform/one/one_state.h\"\n")
  put(platform/startup/session.cpp "#include \"platform/one/one_state.h\"\nOneState state;\n")
  put(saver/hold.cpp "#include \"win16.h\"\nvoid Hold() { HoldSaverInput(TRUE); }\n")
  put(saver/hold_named.cpp "#include \"win16.h\"\n#include \"port_additions.h\"\nvoid Hold() { HoldSaverInput(TRUE); }\n")
  put(CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(internal CXX)
set(CMAKE_CXX_STANDARD 20)
include(${DW_ROOT}/cmake/Layers.cmake)
add_library(dwwin16api INTERFACE)
foreach(header win16.h win16 port_additions.h)
  dw_expose(dwwin16api ${DW_ROOT}/platform/include/\${header} \${header})
endforeach()
dw_standin(one SOURCES one.cpp SESSION one_state.h)
dw_standin(two SOURCES lawful.cpp internal_reach.cpp session_reach.cpp PUBLIC dwone)
dw_standin(startup SOURCES session.cpp PRIVATE dwone_session)
foreach(name hold hold_named)
  add_library(\${name} OBJECT saver/\${name}.cpp)
  target_link_libraries(\${name} PRIVATE dwwin16api)
endforeach()
")
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK} -B ${WORK}/build
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the fixture did not configure:\n${out}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK}/build -- -k
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    message(SEND_ERROR "the breaches compiled")
  endif()
  foreach(line "internal_reach.cpp:2:" "session_reach.cpp:2:" "hold.cpp:2:")
    expect("${out}" "${line}")
  endforeach()
  foreach(line "one.cpp:" "lawful.cpp:" "session.cpp:" "hold_named.cpp:")
    expect_not("${out}" "${line}")
  endforeach()
endif()
