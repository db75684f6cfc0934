#include "controls/appearance.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>

TColor32 SysColor323DDkShadow, SysColor32BtnFace, SysColor32BtnHighlight, SysColor323DLight, SysColor32BtnShadow,
    SysColor32ActiveBorder, SysColor32ActiveCaption, SysColor32AppWorkspace, SysColor32Background,
    SysColor32BtnText, SysColor32CaptionText, SysColor32GradientActiveCaption, SysColor32GradientInactiveCaption,
    SysColor32GrayText, SysColor32Highlight, SysColor32HighlightText, SysColor32HotLight, SysColor32InactiveBorder,
    SysColor32InactiveCaption, SysColor32InactiveCaptionText, SysColor32InfoBk, SysColor32InfoText, SysColor32Menu,
    SysColor32MenuText, SysColor32ScrollBar, SysColor32Window, SysColor32WindowFrame, SysColor32WindowText;
TColor32 SysColor32HighlightA128, SysColor32GrayTextA128, SysColor32BtnFaceA0, SysColor32BtnFaceA128,
    SysColor32BtnFaceA85, SysColor32BtnFaceA170;

namespace {

TColor32 Opaque(const QColor& c)
{
    return MakeColor32(uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()), 255);
}

TColor32 WithAlpha(TColor32 c, uint8_t a)
{
    c.a = a;
    return c;
}

struct SFontChoice {
    const char* face;
    int pixels;
};

// The families forms prefer, in order, with their character heights.
constexpr SFontChoice kUIFonts[] = {
    {"Tahoma", 11}, {"Microsoft Sans Serif", 11}, {"MS UI Gothic", 12}, {"ＭＳ Ｐゴシック", 12}, {"Arial", 11},
};

}  // namespace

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
    SysColor32HighlightA128 = WithAlpha(SysColor32Highlight, 128);
    SysColor32GrayTextA128 = WithAlpha(SysColor32GrayText, 128);
    SysColor32BtnFaceA0 = WithAlpha(SysColor32BtnFace, 0);
    SysColor32BtnFaceA128 = WithAlpha(SysColor32BtnFace, 128);
    SysColor32BtnFaceA85 = WithAlpha(SysColor32BtnFace, 85);
    SysColor32BtnFaceA170 = WithAlpha(SysColor32BtnFace, 170);
}

bool FontFamilyExists(const QString& face)
{
    for (const QString& f : QFontDatabase::families())
        if (f.compare(face, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool SetUIFont(QFont& font)
{
    for (const SFontChoice& c : kUIFonts)
        if (FontFamilyExists(QString::fromUtf8(c.face))) {
            font.setFamily(QString::fromUtf8(c.face));
            font.setPixelSize(c.pixels);
            return true;
        }
    return false;
}
