// The about box "バージョン情報": the program's picture, its name and version, and the machine's
// memory, in a borderless popup that closes at the first key, click or loss of focus.
#pragma once

class QImage;
class QWidget;

// True when it closed (it always closes with OK).
bool ShowAboutBox(QWidget* parent);
// The program's own picture, 382 x 320, painted in code.
QImage MakeAboutPicture();
