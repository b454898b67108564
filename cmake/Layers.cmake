# Layers the build enforces (docs/layers.md). A library's headers are reached through a folder
# of its own in the build tree, layers/<library>, that holds only links to them: a source file
# finds a header only when its target links the library the header belongs to, so a use that
# the library does not declare fails to compile. What the include path cannot refuse (a relative
# include, a system header in the saver) is refused by the include check (CheckIncludes.cmake),
# and a cycle between libraries by dw_check_cycles.
set(DW_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# Makes `from` (a file or folder) reachable as `#include "<name>..."` for whatever links `library`.
function(dw_expose library from name)
  set(link ${DW_LAYERS_DIR}/${library}/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${from} ${link} SYMBOLIC)
  target_include_directories(${library} INTERFACE ${DW_LAYERS_DIR}/${library})
endfunction()

# Makes `from` reachable as `#include "<name>..."` for the sources of `target` alone.
function(dw_expose_privately target from name)
  set(link ${DW_LAYERS_DIR}/${target}.own/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${from} ${link} SYMBOLIC)
  target_include_directories(${target} PRIVATE ${DW_LAYERS_DIR}/${target}.own)
endfunction()

# One stand-in of platform/<folder> as the library dw<folder>:
#   dw_standin(<folder> SOURCES <files of the folder> [SESSION <header>]
#              [PUBLIC <libraries>] [PRIVATE <libraries>])
# The folder's own headers are public: each is exposed to what links the library, one link a
# header. Its internal/ folder is exposed to its own sources only. SESSION names the header of
# the stand-in's session record, which only the platform session (and a test of the record)
# reaches, through the interface library dw<folder>_session. PUBLIC names what the folder's
# headers include, PRIVATE what only its sources use. Every stand-in is written against the
# Windows and NetWare headers (dwwin16api).
function(dw_standin folder)
  cmake_parse_arguments(arg "" "SESSION" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(library dw${folder})
  set(dir ${PROJECT_SOURCE_DIR}/platform/${folder})
  list(TRANSFORM arg_SOURCES PREPEND ${dir}/)
  add_library(${library} STATIC ${arg_SOURCES})
  file(GLOB headers RELATIVE ${dir} ${dir}/*.h)
  foreach(header ${headers})
    if(NOT header STREQUAL arg_SESSION)
      dw_expose(${library} ${dir}/${header} platform/${folder}/${header})
    endif()
  endforeach()
  # A stand-in with no public header still gives its users an include folder.
  file(MAKE_DIRECTORY ${DW_LAYERS_DIR}/${library})
  target_include_directories(${library} INTERFACE ${DW_LAYERS_DIR}/${library})
  dw_expose_privately(${library} ${dir} platform/${folder})
  target_link_libraries(${library} PUBLIC dwwin16api ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  if(arg_SESSION)
    add_library(${library}_session INTERFACE)
    dw_expose(${library}_session ${dir}/${arg_SESSION} platform/${folder}/${arg_SESSION})
    target_link_libraries(${library}_session INTERFACE ${library})
  endif()
  set_property(GLOBAL APPEND PROPERTY DW_STANDINS ${library})
endfunction()

# A library of one folder outside the platform, whose headers its users include by the folder's
# path from the top of the tree (`#include "fileserver/server/accounts.h"`):
#   dw_folder_library(<name> <folder> SOURCES <files of the folder> [PUBLIC <libraries>]
#                     [PRIVATE <libraries>])
function(dw_folder_library library folder)
  cmake_parse_arguments(arg "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/${folder})
  list(TRANSFORM arg_SOURCES PREPEND ${dir}/)
  add_library(${library} STATIC ${arg_SOURCES})
  target_include_directories(${library} PRIVATE ${DW_LAYERS_DIR}/${library})
  target_link_libraries(${library} PUBLIC ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  dw_expose(${library} ${dir} ${folder})
endfunction()

# A program of the project: its sources in `folder`, its headers reached as the folder's
# libraries' are.
#   dw_program(<name> <folder> SOURCES <files> [LINK <libraries>])
function(dw_program program folder)
  cmake_parse_arguments(arg "" "" "SOURCES;LINK" ${ARGN})
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/${folder}/)
  add_executable(${program} ${arg_SOURCES})
  target_link_libraries(${program} PRIVATE ${arg_LINK})
  set_target_properties(${program} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
endfunction()

# Every target defined in `dir` and the folders below it.
function(dw_targets_below dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    dw_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The targets of the project that `target` links, directly.
function(dw_links_of target all out)
  get_target_property(type ${target} TYPE)
  set(links)
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND links ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND links ${interface})
  endif()
  set(uses)
  foreach(link ${links})
    # target_link_libraries records a static library's private links as $<LINK_ONLY:name>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
    if(link IN_LIST all AND NOT link IN_LIST uses)
      list(APPEND uses ${link})
    endif()
  endforeach()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()

# Fails the configuration when libraries of the build depend on each other in a cycle, naming
# the libraries of one cycle in its order. Every target below `dir` counts. First takes away,
# round by round, every target whose links are all taken away; what is left lies on a cycle or
# uses one. From any of those, following links that stay among them must come round: the first
# target met twice begins the cycle that is named.
function(dw_check_cycles dir)
  dw_targets_below(${dir} all)
  foreach(target ${all})
    dw_links_of(${target} "${all}" uses_${target})
  endforeach()
  set(left ${all})
  while(TRUE)
    set(next)
    foreach(target ${left})
      foreach(used ${uses_${target}})
        if(used IN_LIST left)
          list(APPEND next ${target})
          break()
        endif()
      endforeach()
    endforeach()
    list(LENGTH left before)
    list(LENGTH next after)
    set(left ${next})
    if(before EQUAL after OR after EQUAL 0)
      break()
    endif()
  endwhile()
  if(NOT left)
    return()
  endif()
  list(GET left 0 at)
  set(path)
  while(NOT at IN_LIST path)
    list(APPEND path ${at})
    foreach(used ${uses_${at}})
      if(used IN_LIST left)
        set(at ${used})
        break()
      endif()
    endforeach()
  endwhile()
  list(FIND path ${at} start)
  list(SUBLIST path ${start} -1 cycle)
  list(APPEND cycle ${at})
  list(JOIN cycle " -> " named)
  message(FATAL_ERROR "Libraries depend on each other in a cycle: ${named}")
endfunction()

# The include check: a build step that every library waits for, which fails the build naming
# the file and line of an include that leaves its layer (cmake/CheckIncludes.cmake).
function(dw_check_includes)
  set(folders saver platform fileserver launcher tools tests bench fuzz)
  set(sources)
  foreach(folder ${folders})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    list(APPEND sources ${found})
  endforeach()
  set(stamp ${CMAKE_BINARY_DIR}/layers/includes-checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DDW_ROOT=${PROJECT_SOURCE_DIR} "-DDW_FOLDERS=${folders}" -P ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${PROJECT_SOURCE_DIR}/cmake/CheckIncludes.cmake
    COMMENT "Checking that every include stays in its layer"
    VERBATIM)
  add_custom_target(dwincludecheck DEPENDS ${stamp})
endfunction()

# Makes every compiled target below `dir` wait for the include check.
function(dw_after_include_check dir)
  dw_targets_below(${dir} all)
  foreach(target ${all})
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      add_dependencies(${target} dwincludecheck)
    endif()
  endforeach()
endfunction()
