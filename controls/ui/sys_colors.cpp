// The system colours of the controls from the application's palette. The offscreen platform's
// palette is fixed, so the controls' pictures are the same on every test machine.
#include <QApplication>
#include <QPalette>

#include "controls/appearance.h"

namespace {

// MakeColor32 is given blue first, the reverse of QColor's usual red, green, blue. Alpha is fixed
// at 255, so transparency in a palette entry is dropped.
TColor32 Opaque(const QColor& c) { return MakeColor32(uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 255); }

}  // namespace

// Overwrites the global colours in place. Pictures already drawn from them keep their old look
// until drawn again, as the markers cached by StopMarkerImage do.
void SetSysColor32()
{
    const QPalette p = QApplication::palette();
    using R = QPalette::ColorRole;
    SysColor323DDkShadow = Opaque(p.color(R::Shadow));
    SysColor32BtnFace = Opaque(p.color(R::Button));
    SysColor32BtnHighlight = Opaque(p.color(R::Light));
    SysColor323DLight = Opaque(p.color(R::Midlight));
    SysColor32BtnShadow = Opaque(p.color(R::Dark));
    SysColor32ActiveBorder = Opaque(p.color(R::Button));
    SysColor32ActiveCaption = Opaque(p.color(R::Highlight));
    SysColor32AppWorkspace = Opaque(p.color(R::Mid));
    SysColor32Background = Opaque(p.color(R::Window));
    SysColor32BtnText = Opaque(p.color(R::ButtonText));
    SysColor32CaptionText = Opaque(p.color(R::HighlightedText));
    SysColor32GradientActiveCaption = Opaque(p.color(R::Highlight));
    // A role without a group is read from the palette's current group. The inactive and disabled
    // colours name theirs, or they would come out the same as the ordinary ones.
    SysColor32GradientInactiveCaption = Opaque(p.color(QPalette::Inactive, R::Highlight));
    SysColor32GrayText = Opaque(p.color(QPalette::Disabled, R::Text));
    SysColor32Highlight = Opaque(p.color(R::Highlight));
    SysColor32HighlightText = Opaque(p.color(R::HighlightedText));
    SysColor32HotLight = Opaque(p.color(R::Link));
    SysColor32InactiveBorder = Opaque(p.color(QPalette::Inactive, R::Button));
    SysColor32InactiveCaption = Opaque(p.color(QPalette::Inactive, R::Highlight));
    SysColor32InactiveCaptionText = Opaque(p.color(QPalette::Inactive, R::HighlightedText));
    SysColor32InfoBk = Opaque(p.color(R::ToolTipBase));
    SysColor32InfoText = Opaque(p.color(R::ToolTipText));
    SysColor32Menu = Opaque(p.color(R::Window));
    SysColor32MenuText = Opaque(p.color(R::WindowText));
    SysColor32ScrollBar = Opaque(p.color(R::Mid));
    SysColor32Window = Opaque(p.color(R::Base));
    SysColor32WindowFrame = Opaque(p.color(R::Shadow));
    SysColor32WindowText = Opaque(p.color(R::Text));
    // Comes after the assignments above, so that colours derived from them start from the new
    // palette and not from the previous values.
    SetSysColor32Derived();
}
