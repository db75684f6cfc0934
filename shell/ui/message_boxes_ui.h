// The common message boxes as real windows: warnings, information and confirmations, owned by an
// open dialog, else centred over the main window rather than over a palette or pane window that had
// the focus.
#pragma once

class QWidget;

void InstallMessageBoxes(QWidget* mainWindow);

// The toolkit's own texts (standard buttons, file dialogs, window menus) in Japanese, as the rest
// of the program speaks, from the toolkit's translation catalogue; false when the catalogue is
// missing (the texts then stay the toolkit's English).
bool InstallToolkitTranslations();

// Dates in the toolkit's own dialogs (the file lists) follow the system's locale; where the
// environment names none, they are written as in Japan. Called before the application object is
// made, which reads the environment once.
void UseJapaneseDatesWhenUnset();
