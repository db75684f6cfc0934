# Run by cmake --install after the other files are in place (cmake/KestrovaInstall.cmake sets
# the KESTROVA_* variables): writes the desktop entry with the installed program's path and
# refreshes the prefix's databases of file types and desktop entries.

# A prefix given as a relative path (cmake --install build --prefix relpfx) is taken from the folder
# the install runs in, as the installed files are; the desktop entry needs the absolute path, since
# a launcher starts the program from anywhere.
get_filename_component(kestrova_prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)

function(kestrova_under_prefix out dir)
  if(IS_ABSOLUTE "${dir}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    set(${out} "${kestrova_prefix}/${dir}" PARENT_SCOPE)
  endif()
endfunction()

kestrova_under_prefix(bindir "${KESTROVA_BINDIR}")
kestrova_under_prefix(datadir "${KESTROVA_DATADIR}")

# The Exec key's own rules: a path with a reserved character is quoted, and inside the quotes a
# backslash, quote, back quote or dollar is escaped twice (once for the quoting, once for the
# key's string); a percent sign is doubled in any case.
set(exec "${bindir}/kestrova")
string(REPLACE "%" "%%" exec "${exec}")
if(exec MATCHES "[] \t\"'\\\\><~|&;$*?#()`[]")
  string(REPLACE "\\" "\\\\\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\\\"" exec "${exec}")
  string(REPLACE "`" "\\\\`" exec "${exec}")
  string(REPLACE "$" "\\\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
set(KESTROVA_EXEC "${exec}")
# The entry is made in its place under the prefix, since the install only reads the build folder:
# that may be another user's or on a read-only mount. The list of installed files names it as
# file(INSTALL) names what it installs, without DESTDIR.
set(entry "${datadir}/applications/kestrova.desktop")
message(STATUS "Installing: $ENV{DESTDIR}${entry}")
configure_file("${KESTROVA_ENTRY_TEMPLATE}" "$ENV{DESTDIR}${entry}" @ONLY
               FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${entry}")

# A staged install (DESTDIR) leaves the databases to the package that carries it.
if("$ENV{DESTDIR}" STREQUAL "")
  find_program(update_mime update-mime-database)
  if(update_mime)
    execute_process(COMMAND "${update_mime}" "${datadir}/mime")
  endif()
  find_program(update_entries update-desktop-database)
  if(update_entries)
    execute_process(COMMAND "${update_entries}" "${datadir}/applications")
  endif()
endif()
