# Source lists are gathered by folder so that adding a file never means editing a list.

# kestrova_collect(<out> <folder> [EXCLUDE_UI]): the .cpp files below <folder>, recursively.
function(kestrova_collect out folder)
  cmake_parse_arguments(ARG "EXCLUDE_UI" "" "" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  if(ARG_EXCLUDE_UI)
    list(FILTER found EXCLUDE REGEX "/ui/")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# A library with no sources yet is an interface library, so that its dependants link the same
# way before and after the first file lands.
function(kestrova_library name sources)
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
  endif()
endfunction()

# kestrova_link(<target> <libs...>): link whether the target is static or interface so far.
function(kestrova_link target)
  get_target_property(kind ${target} TYPE)
  if(kind STREQUAL "INTERFACE_LIBRARY")
    target_link_libraries(${target} INTERFACE ${ARGN})
  else()
    target_link_libraries(${target} PUBLIC ${ARGN})
  endif()
endfunction()
