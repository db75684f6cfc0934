#include "controls/ui/base_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include "controls/appearance.h"
#include "controls/ui_fonts.h"
#include "controls/color32.h"
#include "tests/qt_app.h"

namespace {

QApplication& App() { return TestApp(); }

TEST(Color32, BytesAndPlatformColours)
{
    const TColor32 c = MakeColor32(1, 2, 3, 4);
    EXPECT_EQ(c.bgra, 0x04030201u);
    // A platform colour has red in the low byte; the alpha is the one given.
    EXPECT_EQ(ColorToColor32(0x00112233u, 255).bgra, 0xFF332211u);
    EXPECT_EQ(Color32ToColor(ColorToColor32(0x00112233u, 9)), 0x00112233u);
    EXPECT_EQ(MulDiv255(255, 255), 255u);
    EXPECT_EQ(MulDiv255(128, 255), 128u);
    EXPECT_EQ(MulDiv255(0, 200), 0u);
}

TEST(BaseForms, DialogButtonsAndModes)
{
    App();
    SetSysColor32();
    EXPECT_EQ(SysColor32BtnFace.a, 255);
    EXPECT_EQ(SysColor32BtnFaceA128.a, 128);
    EXPECT_EQ(SysColor32BtnFaceA128.bgra & 0xFFFFFFu, SysColor32BtnFace.bgra & 0xFFFFFFu);

    TDialogBaseForm dlg;
    EXPECT_EQ(dlg.ButtonOK()->geometry(), QRect(216, 8, 88, 20));
    EXPECT_EQ(dlg.ButtonCancel()->geometry(), QRect(216, 40, 88, 20));
    EXPECT_EQ(dlg.ButtonCancel()->text(), QString::fromUtf8("キャンセル"));
    // Esc cancels a dialog with both buttons; an OK-only dialog closes with OK.
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_EQ(dlg.showModal(), kModalCancel);
    dlg.setDialogMode(TDialogMode::dmOK);
    EXPECT_TRUE(dlg.ButtonCancel()->isHidden());
    QTimer::singleShot(0, &dlg, [&] { dlg.reject(); });
    EXPECT_EQ(dlg.showModal(), kModalOk);
    QTimer::singleShot(0, &dlg, [&] { dlg.ButtonOK()->click(); });
    EXPECT_EQ(dlg.showModal(), kModalOk);
}

TEST(BaseForms, UserInterfaceFontFromTheList)
{
    // The Latin faces of the list stand for DejaVu Sans with the IPA face behind it; the first
    // installed one wins at its character height.
    TUIFont f;
    f.face = "Some Family";
    ASSERT_TRUE(SetUIFont(f));
    EXPECT_EQ(f.face, "Tahoma");
    EXPECT_EQ(f.pixelHeight, 11);
    EXPECT_EQ(InstalledFacesFor("Tahoma"), (std::vector<std::string>{"DejaVu Sans", "IPAPGothic"}));
    EXPECT_EQ(InstalledFacesFor("MS UI Gothic"), (std::vector<std::string>{"IPAPGothic"}));
    EXPECT_FALSE(FontFamilyExists("No Such Family Anywhere"));
}

}  // namespace
