// The images the appearance manager draws in code, against the pixel tables they are made from,
// with every system colour set to a colour of its own so that a wrong role shows.
#include "controls/appearance.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes 0xRRGGBB and sets the top byte, alpha, to 255.
TColor32 Opaque(uint32_t rgb) { return TColor32{.bgra = 0xFF000000u | rgb}; }

// Distinct colours for the roles the images use.
void SetDistinctColours()
{
    // These are globals shared by the drawing code and the expectations. No two roles get the same
    // value, so an image that used shadow where face belongs cannot match by chance.
    SysColor32WindowFrame = Opaque(0x101112);
    SysColor323DDkShadow = Opaque(0x202122);
    SysColor32BtnShadow = Opaque(0x808182);
    SysColor32BtnFace = Opaque(0xC0C1C2);
    SysColor323DLight = Opaque(0xD0D1D2);
    SysColor32BtnHighlight = Opaque(0xF0F1F2);
    SysColor32Window = Opaque(0xFAFBFC);
    SysColor32WindowText = Opaque(0x030405);
    SysColor32Highlight = Opaque(0x3366CC);
    SysColor32HighlightText = Opaque(0xFEFDFC);
    SysColor32GrayText = Opaque(0x777879);
    // Comes last because the derived colours are worked out from the ones assigned above.
    SetSysColor32Derived();
}

// Rows of letters: F frame, D dark shadow, S shadow, B face, L light, H highlight, '-' clear.
void ExpectMap(const TMemoryGraphic& img, const std::vector<std::string>& rows, const char* what)
{
    // The size checks come before any indexing, since x and y run over the image and are used to
    // index the rows.
    ASSERT_EQ(img.Height(), int32_t(rows.size())) << what;
    for (int32_t y = 0; y < img.Height(); ++y) {
        ASSERT_EQ(img.Width(), int32_t(rows[size_t(y)].size())) << what;
        for (int32_t x = 0; x < img.Width(); ++x) {
            // A clear pixel must be 0 in all four bytes, not merely have alpha 0. Any letter
            // without a case also ends up as 0, so a mistyped one asks for a clear pixel.
            uint32_t want = 0;
            switch (rows[size_t(y)][size_t(x)]) {
                case 'F': want = SysColor32WindowFrame.bgra; break;
                case 'D': want = SysColor323DDkShadow.bgra; break;
                case 'S': want = SysColor32BtnShadow.bgra; break;
                case 'B': want = SysColor32BtnFace.bgra; break;
                case 'L': want = SysColor323DLight.bgra; break;
                case 'H': want = SysColor32BtnHighlight.bgra; break;
                default: break;
            }
            EXPECT_EQ(img.GetPixel(x, y).bgra, want) << what << " at " << x << "," << y;
        }
    }
}

// Turns letters into mask weights out of 255: a is 32, b 64, c 85, d 128, e 204 and f 255. Any
// other character gives 0, which leaves the pixel below unchanged.
std::vector<std::vector<int>> Letters(const std::vector<std::string>& rows)
{
    std::vector<std::vector<int>> out;
    for (const std::string& r : rows) {
        std::vector<int> v;
        for (char c : r) v.push_back(c == 'a' ? 32 : c == 'b' ? 64 : c == 'c' ? 85 : c == 'd' ? 128 : c == 'e' ? 204 : c == 'f' ? 255 : 0);
        out.push_back(v);
    }
    return out;
}

// Compares img with base (the same image without its mask) plus the mask blended in.
void ExpectMasked(const TMemoryGraphic& img, const TMemoryGraphic& base, int32_t x0, int32_t y0,
                  const std::vector<std::vector<int>>& mask, TColor32 ink, float factor, const char* what)
{
    for (int32_t y = 0; y < img.Height(); ++y)
        for (int32_t x = 0; x < img.Width(); ++x) {
            TColor32 want = base.GetPixel(x, y);
            const int32_t i = x - x0, j = y - y0;
            // The order of the tests matters: j must be known to be inside the mask before mask[j]
            // is asked for its width. Pixels outside the mask, or with weight 0, must equal the
            // base exactly, so an empty mask compares the whole image with the base.
            if (j >= 0 && j < int32_t(mask.size()) && i >= 0 && i < int32_t(mask[size_t(j)].size()) && mask[size_t(j)][size_t(i)] > 0) {
                // A weight of 204 with factor 0.6 gives 204 / 255 * 0.6 = 0.48, so the ink makes
                // up 48 percent of the colour.
                const float f = float(mask[size_t(j)][size_t(i)]) / 255.0f * factor;
                // Alpha is taken from the base, so the ink changes colour only and never makes a
                // clear pixel visible.
                want = MakeColor32(BlendNormal(want.b, ink.b, f), BlendNormal(want.g, ink.g, f), BlendNormal(want.r, ink.r, f), want.a);
            }
            EXPECT_EQ(img.GetPixel(x, y).bgra, want.bgra) << what << " at " << x << "," << y;
        }
}

class Appearance : public ::testing::Test {
protected:
    // Runs before each test body, and so before the TAppearanceManager created there can draw
    // anything with other colours.
    void SetUp() override { SetDistinctColours(); }
};

TEST_F(Appearance, PositionMarkersAndTabCaps)
{
    TAppearanceManager m;
    const std::vector<std::string> tri = {"----F----", "---FHF---", "--FHBSF--", "-FHBBBSF-", "FHBBBBBSF",
                                          "FHBBBBBSF", "FHBBBBBSF", "FBSSSSSSF", "FFFFFFFFF"};
    // Markers 1 and 2 share one table; they must look the same.
    ExpectMap(m.GetPosImage(1), tri, "marker 1");
    ExpectMap(m.GetPosImage(2), tri, "marker 2");
    // The same shape as marker 1 with one straight row of sides instead of three, hence 7 rows
    // instead of 9.
    ExpectMap(m.GetPosImage(3), {"----F----", "---FHF---", "--FHBSF--", "-FHBBBSF-", "FHBBBBBSF", "FBSSSSSSF", "FFFFFFFFF"}, "marker 3");
    // Markers 4 to 6 keep the 9 x 9 outline of marker 1 but fill it with two alternating colours:
    // shadow and dark shadow in 4, face and shadow in 5, highlight and light in 6. Shifting the
    // pattern by one pixel would swap the two colours and fail here.
    ExpectMap(m.GetPosImage(4), {"----F----", "---FBF---", "--FBSDF--", "-FBSDSDF-", "FBSDSDSDF", "FBDSDSDDF", "FBSDSDSDF", "FSDDDDDDF", "FFFFFFFFF"}, "marker 4");
    ExpectMap(m.GetPosImage(5), {"----F----", "---FHF---", "--FHSSF--", "-FHSBSSF-", "FHSBSBSSF", "FHBSBSBSF", "FHSBSBSSF", "FSSSSSSSF", "FFFFFFFFF"}, "marker 5");
    ExpectMap(m.GetPosImage(6), {"----F----", "---FHF---", "--FHHLF--", "-FHHLHLF-", "FHHLHLHSF", "FHLHLHLSF", "FHHLHLHSF", "FLSSSSSSF", "FFFFFFFFF"}, "marker 6");
    ExpectMap(m.GetPosImage(7), {"FFFFFFFFFF", "FHHHHHHHBF", "FHBBBBBBSF", "FHBBBBBBSF", "FHBBBBBBSF", "FBSSSSSSSF", "FFFFFFFFFF"}, "marker 7");
    // Marker 0: a black ring with a white band inside and a clear centre.
    const TMemoryGraphic& ring = m.GetPosImage(0);
    EXPECT_EQ(ring.Width(), 11);
    EXPECT_EQ(ring.GetPixel(5, 5).bgra, 0u);
    // The rim is smoothed, so its colour is compared without alpha, and the alpha only has to be
    // high. The band at (5, 2) must be fully opaque white.
    EXPECT_EQ(ring.GetPixel(5, 0).bgra & 0xFFFFFF, 0u);
    EXPECT_GT(ring.GetPixel(5, 0).a, 200);
    EXPECT_EQ(ring.GetPixel(5, 2).bgra, 0xFFFFFFFFu);

    // The inactive tab is closed at the bottom by a frame row, with a highlight row under it.
    ExpectMap(m.GetTabImage(tsNone),
              {"--------FF--------", "-------FBBF-------", "-------FBBF-------", "------FBBBBF------", "------FBBBBF------",
               "-----FBBBBBBF-----", "-----FBBBBBBF-----", "----FBBBBBBBBF----", "----FBBBBBBBBF----", "---FBBBBBBBBBBF---",
               "---FBBBBBBBBBBF---", "--FBBBBBBBBBBBBF--", "--FBBBBBBBBBBBBF--", "-FBBBBBBBBBBBBBBF-", "-FBBBBBBBBBBBBBBF-",
               "FBBBBBBBBBBBBBBBBF", "FFFFFFFFFFFFFFFFFF", "HHHHHHHHHHHHHHHHHH"},
              "inactive tab");
    // The active tab has no frame row across its bottom: the face runs on into the last row, so
    // the tab stays open towards what lies below it.
    ExpectMap(m.GetTabImage(tsActive),
              {"--------FF--------", "-------FHSF-------", "-------FHSF-------", "------FHBBSF------", "------FHBBSF------",
               "-----FHBBBBSF-----", "-----FHBBBBSF-----", "----FHBBBBBBSF----", "----FHBBBBBBSF----", "---FHBBBBBBBBSF---",
               "---FHBBBBBBBBSF---", "--FHBBBBBBBBBBSF--", "--FHBBBBBBBBBBSF--", "-FHBBBBBBBBBBBBSF-", "-FHBBBBBBBBBBBBSF-",
               "FHBBBBBBBBBBBBBBSF", "FHBBBBBBBBBBBBBBSF", "HBBBBBBBBBBBBBBBBB"},
              "active tab");
}

TEST_F(Appearance, ArrowsMenusAndCheckBoxesCarryTheirMasks)
{
    TAppearanceManager m;
    // The position in this table is the kind passed to GetArrowImage, so the order must follow the
    // manager's: four single arrows, the two double ones, the cross, four dots at the top, right,
    // bottom and left, then plus and minus.
    const std::vector<std::vector<std::string>> arrows = {
        {"-------", "---d---", "--dfd--", "-dfffd-", "dfffffd", "-------", "-------"},
        {"-------", "-------", "dfffffd", "-dfffd-", "--dfd--", "---d---", "-------"},
        {"----d--", "---df--", "--dff--", "-dfff--", "--dff--", "---df--", "----d--"},
        {"--d----", "--fd---", "--ffd--", "--fffd-", "--ffd--", "--fd---", "--d----"},
        {"---d---", "--dfd--", "-dfffd-", "abbbbba", "-dfffd-", "--dfd--", "---d---"},
        {"---a---", "--dbd--", "-dfbfd-", "dffbffd", "-dfbfd-", "--dbd--", "---a---"},
        {"-a---a-", "afc-cfa", "-cfdfc-", "--dfd--", "-cfdfc-", "afc-cfa", "-a---a-"},
        {"--cec--", "--efe--", "--cec--", "-------", "-------", "-------", "-------"},
        {"-------", "-------", "----cec", "----efe", "----cec", "-------", "-------"},
        {"-------", "-------", "-------", "-------", "--cec--", "--efe--", "--cec--"},
        {"-------", "-------", "cec----", "efe----", "cec----", "-------", "-------"},
        {"-------", "---f---", "---f---", "-fffff-", "---f---", "---f---", "-------"},
        {"-------", "-------", "-------", "-fffff-", "-------", "-------", "-------"},
    };
    // Kind 12 has the emptiest mask; the minus row differs, so its other pixels are the bare
    // button to compare every kind with.
    for (TGlyphState s : {gsNone, gsActive, gsDisabled}) {
        // Starts with the ring's colour at alpha 0, not with plain 0. The corners outside the disc
        // stay invisible, yet ExpectMasked compares their colour bytes too, so the base needs the
        // same hidden colour there.
        TMemoryGraphic bare(11, 11, TColor32{.bgra = GlyphRingColor(s).bgra & 0x00FFFFFFu});
        bare.FillCircle(sPos{0, 0}, 11, GlyphRingColor(s), BlendReplace, BlendNormal);
        // The face disc is one pixel smaller on each side, which leaves the ring showing as a rim.
        // It blends colour but keeps alpha, so the edge smoothing of the larger disc stays as it
        // is.
        bare.FillCircle(sPos{1, 1}, 9, GlyphFaceColor(s), BlendNormal, BlendKeep);
        // The 7 x 7 masks sit at (2, 2), which centres them in the 11 x 11 button: (11 - 7) / 2 =
        // 2.
        for (size_t k = 0; k < arrows.size(); ++k)
            ExpectMasked(m.GetArrowImage(int(k), s), bare, 2, 2, Letters(arrows[k]), GlyphInkColor(s), 1.0f,
                         ("arrow " + std::to_string(k)).c_str());
    }
    // The disabled down arrow: grey ink on a face disc with a shadow rim.
    const TMemoryGraphic& down = m.GetArrowImage(1, gsDisabled);
    // (5, 5) is mask cell (3, 3), an 'f', so pure ink shows. (5, 8) is cell (3, 6), which is empty
    // and leaves the bare face.
    EXPECT_EQ(down.GetPixel(5, 5).bgra, SysColor32GrayText.bgra);
    EXPECT_EQ(down.GetPixel(5, 8).bgra, SysColor32BtnFace.bgra);
    EXPECT_EQ(down.GetPixel(5, 0).bgra & 0xFFFFFF, SysColor32BtnShadow.bgra & 0xFFFFFF);

    for (TGlyphState s : {gsNone, gsActive, gsDisabled}) {
        // The menu button is the same 11-pixel disc centred in 17 x 15: (17 - 11) / 2 = 3 and (15
        // - 11) / 2 = 2. Its mask is the down arrow, arrows[1], again 2 pixels into the disc, at
        // (5, 4).
        TMemoryGraphic bare(17, 15, TColor32{.bgra = GlyphRingColor(s).bgra & 0x00FFFFFFu});
        bare.FillCircle(sPos{3, 2}, 11, GlyphRingColor(s), BlendReplace, BlendNormal);
        bare.FillCircle(sPos{4, 3}, 9, GlyphFaceColor(s), BlendNormal, BlendKeep);
        ExpectMasked(m.GetMenuImage(s), bare, 5, 4, Letters(arrows[1]), GlyphInkColor(s), 1.0f, "menu");

        TMemoryGraphic box(11, 11, TColor32{.bgra = GlyphRingColor(s).bgra});
        // In the normal state a check box is filled with the window colour, unlike the round
        // buttons; the other states use the glyph face.
        const TColor32 face = s == gsNone ? SysColor32Window : GlyphFaceColor(s);
        box.FillRectangle(BoundsOf(1, 1, 9, 9), face, BlendReplace, BlendKeep);
        ExpectMasked(m.GetCheckBoxImage(0, s), box, 0, 0, {}, GlyphInkColor(s), 1.0f, "unchecked");
        // The tick is blended over the same box that the unchecked image must match exactly, so
        // the two differ only inside the 7 x 7 area from (2, 2).
        ExpectMasked(m.GetCheckBoxImage(1, s), box, 2, 2,
                     Letters({"------d", "-----df", "d---dfd", "fd-dfd-", "dfdfd--", "-dfd---", "--d----"}), GlyphInkColor(s),
                     1.0f, "checked");
    }
}

TEST_F(Appearance, EyesLinksAndMarks)
{
    TAppearanceManager m;
    // Weights of the two 9 x 7 eyes. Kind 0 has ink in its three middle rows only, kind 1 in all
    // seven.
    const std::vector<std::vector<int>> eyes[2] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 51, 51, 51, 0, 0, 51, 153, 255},
         {51, 204, 255, 204, 153, 204, 255, 255, 51},
         {204, 153, 102, 128, 255, 160, 204, 102, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{0, 0, 0, 51, 102, 102, 51, 0, 0},
         {0, 102, 204, 255, 255, 255, 255, 204, 0},
         {51, 204, 255, 51, 204, 255, 255, 255, 153},
         {153, 204, 255, 204, 255, 255, 255, 153, 204},
         {204, 0, 204, 255, 255, 255, 204, 0, 153},
         {51, 0, 153, 204, 255, 204, 102, 51, 0},
         {0, 0, 102, 153, 255, 204, 153, 51, 0}}};
    for (int kind = 0; kind < 2; ++kind)
        for (TGlyphState s : {gsNone, gsActive, gsDisabled}) {
            const TColor32 face = GlyphFaceColor(s);
            TMemoryGraphic box(13, 13, face);
            // When active, the border is one highlight colour all round. Otherwise the top and
            // left are shadow and the bottom and right highlight, which makes the box look pressed
            // in.
            const TColor32 tl = s == gsActive ? SysColor32Highlight : SysColor32BtnShadow;
            const TColor32 br = s == gsActive ? SysColor32Highlight : SysColor32BtnHighlight;
            box.DrawRectangle(BoundsOf(0, 0, 13, 13), 1, tl, br, BlendReplace, BlendNormal);
            // The mask is centred in the 13 x 13 box: (13 - 9) / 2 = 2 and (13 - 7) / 2 = 3. When
            // disabled, even full weight 255 lets only 60 percent of the ink through.
            ExpectMasked(m.GetEyeImage(kind, s), box, 2, 3, eyes[kind], GlyphInkColor(s), s == gsDisabled ? 0.6f : 1.0f, "eye");
        }

    // One base for both link images and the active mark, which take no state. ExpectMasked only
    // reads it, so it can be used again.
    TMemoryGraphic sunken(13, 13, SysColor32BtnFace);
    sunken.DrawRectangle(BoundsOf(0, 0, 13, 13), 1, SysColor32BtnShadow, SysColor32BtnHighlight, BlendReplace, BlendNormal);
    ExpectMasked(m.GetLinkImage(0), sunken, 0, 0, {}, SysColor32WindowText, 1.0f, "no link");
    // The link mask is 9 wide and 11 high, so it starts at (2, 1) and touches the border's inner
    // edge at top and bottom.
    ExpectMasked(m.GetLinkImage(1), sunken, 2, 1,
                 {{0, 0, 145, 145, 183, 183, 183, 0, 0},
                  {0, 129, 85, 0, 0, 0, 170, 204, 0},
                  {0, 129, 0, 85, 85, 114, 71, 204, 0},
                  {0, 129, 0, 174, 183, 200, 71, 204, 0},
                  {0, 137, 22, 174, 0, 200, 107, 185, 0},
                  {0, 0, 138, 174, 0, 200, 179, 0, 0},
                  {0, 161, 0, 174, 26, 200, 71, 205, 0},
                  {0, 161, 0, 174, 198, 200, 70, 205, 0},
                  {0, 161, 31, 146, 146, 146, 107, 204, 0},
                  {0, 167, 137, 74, 74, 112, 137, 179, 0},
                  {0, 0, 179, 209, 209, 209, 179, 0, 0}},
                 SysColor32WindowText, 1.0f, "link");
    // At 11 x 11 from (1, 1) this mask fills the whole inside of the one-pixel border without
    // touching it.
    ExpectMasked(m.ActiveImage(), sunken, 1, 1,
                 {{0, 0, 0, 0, 0, 0, 0, 0, 0, 61, 100},
                  {0, 0, 0, 0, 0, 0, 0, 0, 56, 92, 218},
                  {0, 0, 0, 0, 0, 0, 0, 56, 93, 182, 201},
                  {0, 0, 0, 0, 0, 0, 64, 103, 183, 197, 20},
                  {0, 0, 0, 0, 0, 67, 42, 143, 196, 24, 0},
                  {0, 0, 0, 15, 71, 68, 120, 197, 28, 0, 0},
                  {0, 0, 19, 79, 114, 147, 200, 29, 0, 0, 0},
                  {0, 0, 60, 11, 79, 217, 34, 0, 0, 0, 0},
                  {1, 51, 122, 194, 245, 172, 0, 0, 0, 0, 0},
                  {12, 178, 227, 243, 98, 10, 0, 0, 0, 0, 0},
                  {149, 236, 111, 33, 0, 0, 0, 0, 0, 0, 0}},
                 SysColor32WindowText, 1.0f, "active");

    // The clipping mark: clear where the mask is 0, face towards the text colour elsewhere.
    const std::vector<std::vector<int>> clip = {{0, 0, 0, 0, 0, 0, 0, 0, 0},         {0, 0, 0, 204, 204, 204, 204, 204, 0},
                                                {0, 0, 0, 204, 34, 34, 34, 0, 0},    {0, 0, 0, 204, 34, 0, 0, 0, 0},
                                                {0, 0, 0, 204, 34, 0, 0, 0, 0},      {204, 204, 204, 204, 204, 204, 204, 0, 0},
                                                {0, 204, 170, 170, 238, 204, 34, 0, 0}, {0, 0, 204, 170, 221, 34, 0, 0, 0},
                                                {0, 0, 0, 204, 51, 0, 0, 0, 0}};
    // The mark has no box, so the base is built from the mask itself: opaque face where there is a
    // weight, all zero where there is none. A faint weight such as 34 therefore gives an opaque
    // pixel, 34 / 255 or about 13 percent towards the text colour, and not a see-through one.
    TMemoryGraphic face(9, 9, SysColor32BtnFace);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x)
            if (clip[size_t(y)][size_t(x)] == 0) face.SetPixel(x, y, TColor32{.bgra = 0});
    ExpectMasked(m.ClippingImage(), face, 0, 0, clip, SysColor32WindowText, 1.0f, "clipping");
}

TEST_F(Appearance, GrabberHandles)
{
    TAppearanceManager m;
    EXPECT_EQ(TAppearanceManager::GetGrabberSize(gsSmall), 11);
    EXPECT_EQ(TAppearanceManager::GetGrabberSize(gsLarge), 15);
    // The large ring: black, six pixels wide, a white band of four inside, a clear centre.
    const TMemoryGraphic& ring = m.GetGrabberImage(6, gsLarge, gsActive);
    ASSERT_EQ(ring.Width(), 15);
    EXPECT_EQ(ring.GetPixel(7, 7).a, 0);
    EXPECT_EQ(ring.GetPixel(7, 3).bgra, 0xFFFFFFFFu);
    EXPECT_EQ(ring.GetPixel(7, 0).bgra & 0xFFFFFFu, 0u);
    // The rim pixel is smoothed, so its alpha need only be above half, while its colour must be
    // pure black.
    EXPECT_GT(ring.GetPixel(7, 0).a, 128);
    // Kind 0 has its own red face and the dot at the top; kind 5 a plus across the middle.
    const TMemoryGraphic& top = m.GetGrabberImage(0, gsSmall, gsNone);
    // This red is fixed and matches none of the colours set in SetDistinctColours, so the face
    // cannot have come from a system role.
    EXPECT_EQ(top.GetPixel(5, 8).bgra, 0xFFFF8888u);
    EXPECT_EQ(top.GetPixel(5, 3).bgra & 0xFFFFFFu, 0u);
    const TMemoryGraphic& plus = m.GetGrabberImage(5, gsMiddle, gsNone);
    EXPECT_EQ(plus.GetPixel(6, 6).bgra, 0xFF000000u);
    // Three pixels left of (6, 6) on the same row, so the plus's arm must reach this far in solid
    // black. (4, 4) lies between two arms and must still show the face.
    EXPECT_EQ(plus.GetPixel(3, 6).bgra, 0xFF000000u);
    EXPECT_EQ(plus.GetPixel(4, 4).bgra, SysColor32BtnFace.bgra);
}

}  // namespace
