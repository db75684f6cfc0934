# The installed program (cmake --install <build> --prefix <prefix>):
#
#   <libdir>/kestrova/kestrova       the program
#   <libdir>/kestrova/install.dat    marks it installed: the user's presets and shortcuts then live
#                                    in the user's own folder, since nobody writes beside an
#                                    installed program
#   <libdir>/kestrova/preset/        the shipped preset sets, copied to the user's folder at need
#   <bindir>/kestrova                a link to the program, for the shell
#   <datadir>/applications/kestrova.desktop, <datadir>/icons/hicolor/*/apps/kestrova.png and
#   <datadir>/mime/packages/kestrova.xml: the desktop entry, its icon and the program's own file
#                                    types, so that a file manager opens pictures and recordings
#                                    with it (tools/CMakeLists.txt installs the presets and icons)

install(TARGETS kestrova RUNTIME DESTINATION ${KESTROVA_PROGRAM_DIR})

# The program asks only whether the file exists; the text is for a person who finds it.
file(WRITE ${PROJECT_BINARY_DIR}/install/install.dat
     "Kestrova is installed here: each user's presets and shortcuts live in that user's own folder.\n")
install(FILES ${PROJECT_BINARY_DIR}/install/install.dat DESTINATION ${KESTROVA_PROGRAM_DIR})

# A relative link, so that the tree works wherever it is staged (DESTDIR) or moved.
file(RELATIVE_PATH program_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR}/kestrova/kestrova)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/install/bin)
file(CREATE_LINK ${program_from_bin} ${PROJECT_BINARY_DIR}/install/bin/kestrova SYMBOLIC)
install(FILES ${PROJECT_BINARY_DIR}/install/bin/kestrova DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/kestrova-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kestrova.xml)

# The desktop entry names the program by its installed path, which only the install knows (the
# prefix may be given to cmake --install); the same step then refreshes the prefix's type and
# entry databases.
install(CODE "
  set(KESTROVA_ENTRY_TEMPLATE \"${PROJECT_SOURCE_DIR}/resources/desktop/kestrova.desktop.in\")
  set(KESTROVA_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(KESTROVA_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/KestrovaInstallEntry.cmake)
