// The program's own icon, for the main window, the document windows and the dialogs.
#pragma once

#include <QIcon>
#include <QImage>

#include <array>

// The sizes the icon is drawn at, for the window frames and task lists here and for the icon
// theme an installed program's desktop entry names.
inline constexpr std::array<int, 7> kProgramIconSides{16, 24, 32, 48, 64, 128, 256};

// The icon drawn at one size (side x side pixels); drawing it needs no screen.
QImage ProgramIconImage(int side);
// Drawn once at every size of kProgramIconSides.
QIcon ProgramIcon();
