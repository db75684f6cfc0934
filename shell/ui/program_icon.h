// The program's own icon, for the main window, the document windows and the dialogs.
#pragma once

#include <QIcon>

// Drawn once at every size a window frame or task list asks for.
QIcon ProgramIcon();
