// The look of the program's own controls: the system colours copied once into TColor32 globals,
// and the user-interface font every form takes.
#pragma once

#include <QFont>
#include <QString>

#include "controls/color32.h"

extern TColor32 SysColor323DDkShadow, SysColor32BtnFace, SysColor32BtnHighlight, SysColor323DLight,
    SysColor32BtnShadow, SysColor32ActiveBorder, SysColor32ActiveCaption, SysColor32AppWorkspace,
    SysColor32Background, SysColor32BtnText, SysColor32CaptionText, SysColor32GradientActiveCaption,
    SysColor32GradientInactiveCaption, SysColor32GrayText, SysColor32Highlight, SysColor32HighlightText,
    SysColor32HotLight, SysColor32InactiveBorder, SysColor32InactiveCaption, SysColor32InactiveCaptionText,
    SysColor32InfoBk, SysColor32InfoText, SysColor32Menu, SysColor32MenuText, SysColor32ScrollBar,
    SysColor32Window, SysColor32WindowFrame, SysColor32WindowText;
extern TColor32 SysColor32HighlightA128, SysColor32GrayTextA128, SysColor32BtnFaceA0, SysColor32BtnFaceA128,
    SysColor32BtnFaceA85, SysColor32BtnFaceA170;

// Fills the globals from the application's palette (opaque, then the derived alphas). Read once:
// later palette changes are not followed while the program runs.
void SetSysColor32();

// The first installed family of the program's list, with its pixel height; false, leaving the font
// as it was, when none is installed.
bool SetUIFont(QFont& font);
bool FontFamilyExists(const QString& face);
