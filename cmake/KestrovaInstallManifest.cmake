# Run by cmake --install as its last step (CMakeLists.txt adds it after every folder's own), with
# KESTROVA_MANIFEST_DIR the build folder.
#
# Every install ends with CMake's own list of the installed files, install_manifest.txt, written
# into the build folder. From a build folder the installer cannot write (another user's build, a
# read-only mount) that write would fail the install after every file is in place. There the list
# is left out and the install says so; wherever the list can be written, it is written as ever.

if(CMAKE_INSTALL_COMPONENT)
  set(kestrova_manifest "${KESTROVA_MANIFEST_DIR}/install_manifest_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(kestrova_manifest "${KESTROVA_MANIFEST_DIR}/install_manifest.txt")
endif()

# test -w asks the system as the write would: it also says no on a read-only mount, even to root.
if(EXISTS "${kestrova_manifest}")
  execute_process(COMMAND test -w "${kestrova_manifest}" RESULT_VARIABLE kestrova_unwritable)
else()
  execute_process(COMMAND test -w "${KESTROVA_MANIFEST_DIR}" RESULT_VARIABLE kestrova_unwritable)
endif()

if(NOT kestrova_unwritable EQUAL 0)
  # The list's write is CMake's own and comes after this step; standing in for the file command
  # (CMake keeps its own as _file) is the one way to keep it from failing the install. Nothing
  # but that write comes later.
  macro(file)
    if("${ARGV0}" STREQUAL "WRITE" AND "${ARGV1}" STREQUAL "${kestrova_manifest}")
      message(STATUS "Not kept (the build folder cannot be written): ${ARGV1}")
    else()
      _file(${ARGV})
    endif()
  endmacro()
endif()
