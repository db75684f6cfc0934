/*
 * Pins enum values as plain numbers and checks the functions that turn stored numbers, file names
 * and legacy anchors into those enums. Adding or moving an enumerator ahead of a pinned one shifts
 * its value and fails the first test. The conversions are table-like and keep no state, but the
 * extension check also runs under a changed process locale.
 */
#include "base/modedef.h"

#include <gtest/gtest.h>

#include "tests/process_locale.h"

namespace {

TEST(ModeDef, StoredOrdinals)
{
    EXPECT_EQ(LM_STD, 3);
    EXPECT_EQ(LM_PASSTHROUGH, 22);
    EXPECT_EQ(LM_MAX_NUM, 23);
    EXPECT_EQ(ltSetEnd, 3);
    EXPECT_EQ(PAINT_LEVEL_kV5, 3);
    EXPECT_EQ(cmdRot180Ex, 8);
    EXPECT_EQ(pgtBR, 8);
    EXPECT_EQ(frmtKTS, 16);
    EXPECT_EQ(DM_LIGHTEN, 8);
    EXPECT_EQ(DRAWMODE_CURVE, 5);
    EXPECT_EQ(ABMAP_PINTOP, 4);
    EXPECT_EQ(sizeof(TLayerMode), 1u);
}

TEST(ModeDef, LayerModeFromStoredMapsUnknownToNormal)
{
    EXPECT_EQ(LayerModeFromStored(14), LM_HUE);
    // 23 is LM_MAX_NUM, the first number past the modes. 0xFFFFFFFF would be -1 in a signed
    // comparison and slip under an upper bound.
    EXPECT_EQ(LayerModeFromStored(23), LM_STD);
    EXPECT_EQ(LayerModeFromStored(255), LM_STD);
    EXPECT_EQ(LayerModeFromStored(0xFFFFFFFFu), LM_STD);
}

TEST(ModeDef, FormatByExtension)
{
    struct Case { const char* path; frmtType kind; };
    // A dot in a folder name starts no extension, with either separator, while a bare ".png" does
    // count.
    const Case cases[] = {
        {"C:\\A.B\\picture", frmtUnknown}, {"/home/a.b/picture", frmtUnknown}, {"picture.PNG", frmtPNG},
        {"x.jpeg", frmtJPEG}, {"x.JPE", frmtJPEG}, {"x.jfif", frmtJPEG}, {"x.jif", frmtJPEG}, {"x.jfi", frmtJPEG},
        {"x.jx3", frmtKE3}, {"x.jx4", frmtKE4}, {"x.jxe", frmtKE5}, {"x.ke5", frmtKE5}, {"x.kes", frmtKES},
        {"a.kvi", frmtKVI}, {"a.wpb", frmtWPB}, {"a.wpe", frmtWPE}, {"a.psd", frmtPSD}, {"a.bmp", frmtBMP},
        {"default.pmt", frmtUnknown}, {"noext", frmtUnknown}, {"trailing.", frmtUnknown}, {".png", frmtPNG},
        {"PICTURE.KVI", frmtKVI}, {"X.JIF", frmtJPEG}, {"X.JFI", frmtJPEG},
    };
    // A capital I is a kind's letter under a locale whose small letter of it is not i.
    for (const char* name : {"C", kTurkishLocale}) {
        ProcessLocale locale(name);
        ASSERT_TRUE(locale.Entered());
        for (const Case& c : cases)
            EXPECT_EQ(GetFormatTypeByExt(c.path), c.kind) << name << " " << c.path;
    }
}

TEST(ModeDef, LegacyAnchorIsATranspose)
{
    EXPECT_EQ(LegacyAnchorToAnchor(pgtC), ispCenterMiddle);
    EXPECT_EQ(LegacyAnchorToAnchor(pgtBR), ispRightBottom);
    EXPECT_EQ(LegacyAnchorToAnchor(pgtL), ispLeftMiddle);
    EXPECT_EQ(LegacyAnchorToAnchor(pgtT), ispCenterTop);
    // Feeding a result back in gives the start again, so no two anchors can share a result.
    for (int p = 0; p < pgtMaxNum; ++p)
        EXPECT_EQ(LegacyAnchorToAnchor(pgType(LegacyAnchorToAnchor(pgType(p)))), p);
}

}  // namespace
