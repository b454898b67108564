# Layers the build enforces (docs/layers.md). A library's headers are reached through a folder
# of its own in the build tree, layers/<library>, that holds only links to them: a source file
# finds a header only when its target links the library the header belongs to, so a use that
# the library does not declare fails to compile.
set(DW_LAYERS_DIR ${CMAKE_BINARY_DIR}/layers)

# Makes `from` (a file or folder) reachable as `#include "<name>..."` for whatever links `library`.
function(dw_expose library from name)
  set(link ${DW_LAYERS_DIR}/${library}/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${from} ${link} SYMBOLIC)
  target_include_directories(${library} INTERFACE ${DW_LAYERS_DIR}/${library})
endfunction()

# One stand-in of platform/<folder> as the library dw<folder>:
#   dw_standin(<folder> SOURCES <files of the folder> [PUBLIC <libraries>] [PRIVATE <libraries>])
# PUBLIC names what the folder's headers include, PRIVATE what only its sources use. Every
# stand-in is written against the Windows and NetWare headers (dwwin16api).
function(dw_standin folder)
  cmake_parse_arguments(arg "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(library dw${folder})
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/platform/${folder}/)
  add_library(${library} STATIC ${arg_SOURCES})
  dw_expose(${library} ${PROJECT_SOURCE_DIR}/platform/${folder} platform/${folder})
  target_include_directories(${library} PRIVATE ${DW_LAYERS_DIR}/${library})
  target_link_libraries(${library} PUBLIC dwwin16api ${arg_PUBLIC} PRIVATE ${arg_PRIVATE})
  set_property(GLOBAL APPEND PROPERTY DW_STANDINS ${library})
endfunction()

# Fails the configuration when the stand-ins' libraries depend on each other in a cycle:
# takes away, round by round, every library whose stand-in dependencies are all taken away;
# what is left over lies on a cycle.
function(dw_check_layers)
  get_property(left GLOBAL PROPERTY DW_STANDINS)
  get_property(all GLOBAL PROPERTY DW_STANDINS)
  while(left)
    set(next)
    foreach(library ${left})
      get_target_property(uses ${library} LINK_LIBRARIES)
      set(blocked FALSE)
      foreach(used ${uses})
        if(used IN_LIST all AND used IN_LIST left)
          set(blocked TRUE)
        endif()
      endforeach()
      if(blocked)
        list(APPEND next ${library})
      endif()
    endforeach()
    list(LENGTH left before)
    list(LENGTH next after)
    if(before EQUAL after)
      list(JOIN left ", " cycle)
      message(FATAL_ERROR "The stand-in libraries depend on each other in a cycle among: ${cycle}")
    endif()
    set(left ${next})
  endwhile()
endfunction()
