/*
 * Holds the system colours shared by the controls and draws the small images of the user interface
 * from letter maps and coverage masks. The TAppearanceManager constructor renders each kind, size
 * and state once into flat lists, and the getters only compute a position in them, so the push
 * order and the index formulas must change together. The images keep the colours they were drawn
 * with: the base colours have to be set, and SetSysColor32Derived called, before
 * AppearanceManager() is first used. DrawTabImage joins the ready tab caps to a middle part
 * painted on each call.
 */
#include "controls/appearance.h"

#include <algorithm>
#include <cmath>

#include "controls/ui_fonts.h"

TColor32 SysColor323DDkShadow, SysColor32BtnFace, SysColor32BtnHighlight, SysColor323DLight, SysColor32BtnShadow,
    SysColor32ActiveBorder, SysColor32ActiveCaption, SysColor32AppWorkspace, SysColor32Background,
    SysColor32BtnText, SysColor32CaptionText, SysColor32GradientActiveCaption, SysColor32GradientInactiveCaption,
    SysColor32GrayText, SysColor32Highlight, SysColor32HighlightText, SysColor32HotLight, SysColor32InactiveBorder,
    SysColor32InactiveCaption, SysColor32InactiveCaptionText, SysColor32InfoBk, SysColor32InfoText, SysColor32Menu,
    SysColor32MenuText, SysColor32ScrollBar, SysColor32Window, SysColor32WindowFrame, SysColor32WindowText;
// Copies of base colours with a fixed alpha. They do not follow a change of the base colour until
// SetSysColor32Derived runs again.
TColor32 SysColor32HighlightA128, SysColor32GrayTextA128, SysColor32BtnFaceA0, SysColor32BtnFaceA128,
    SysColor32BtnFaceA85, SysColor32BtnFaceA170;

namespace {

TColor32 WithAlpha(TColor32 c, uint8_t a)
{
    c.a = a;
    return c;
}

// The top byte of the packed value is alpha, so black and white are opaque and kTransparent is
// black with no coverage.
constexpr TColor32 kTransparent{.bgra = 0x00000000u};
constexpr TColor32 kBlack{.bgra = 0xFF000000u};
constexpr TColor32 kWhite{.bgra = 0xFFFFFFFFu};

// The six colours of the bitmap-like images: F frame, D dark shadow, S shadow, B face, L light,
// H highlight; '-' leaves the clear colour.
TColor32 MapColor(char c)
{
    switch (c) {
        case 'F': return SysColor32WindowFrame;
        case 'D': return SysColor323DDkShadow;
        case 'S': return SysColor32BtnShadow;
        case 'B': return SysColor32BtnFace;
        case 'L': return SysColor323DLight;
        case 'H': return SysColor32BtnHighlight;
        default: return kTransparent;
    }
}

// Each row in the text is followed by a separator, so rows are w + 1 characters apart: with w = 9,
// pixel (3, 1) is character 1 * 10 + 3 = 13. The text must hold h full rows, as its length is not
// checked.
std::unique_ptr<TMemoryGraphic> MapImage(int32_t w, int32_t h, const char* rows)
{
    auto img = std::make_unique<TMemoryGraphic>(w, h, kTransparent);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const char c = rows[y * (w + 1) + x];
            if (c != '-') img->SetPixel(x, y, MapColor(c));
        }
    return img;
}

// Mask letters: '-' 0, a 32, b 64, c 85, d 128, e 204, f 255.
uint8_t MaskLetter(char c)
{
    switch (c) {
        case 'a': return 32;
        case 'b': return 64;
        case 'c': return 85;
        case 'd': return 128;
        case 'e': return 204;
        case 'f': return 255;
        default: return 0;
    }
}

// One coverage byte per pixel, row by row, in the layout DrawMask reads.
struct SLetterMask {
    uint8_t m[49];
};

// Uses the same row spacing as MapImage, here 8 characters for 7 letters. In the "up" symbol, row
// 2, column 3 is character 19, an 'f', and is stored as 255 in m[17].
SLetterMask Mask7(const char* rows)
{
    SLetterMask out{};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) out.m[y * 7 + x] = MaskLetter(rows[y * 8 + x]);
    return out;
}

// The 7 x 7 symbols of the round arrow buttons, rows separated by blanks.
const char* const kArrowMasks[TAppearanceManager::kArrowKinds] = {
    "------- ---d--- --dfd-- -dfffd- dfffffd ------- -------",  // up
    "------- ------- dfffffd -dfffd- --dfd-- ---d--- -------",  // down
    "----d-- ---df-- --dff-- -dfff-- --dff-- ---df-- ----d--",  // left
    "--d---- --fd--- --ffd-- --fffd- --ffd-- --fd--- --d----",  // right
    "---d--- --dfd-- -dfffd- abbbbba -dfffd- --dfd-- ---d---",  // up and down
    "---a--- --dbd-- -dfbfd- dffbffd -dfbfd- --dbd-- ---a---",  // left and right
    "-a---a- afc-cfa -cfdfc- --dfd-- -cfdfc- afc-cfa -a---a-",  // cross
    "--cec-- --efe-- --cec-- ------- ------- ------- -------",  // dot top
    "------- ------- ----cec ----efe ----cec ------- -------",  // dot right
    "------- ------- ------- ------- --cec-- --efe-- --cec--",  // dot bottom
    "------- ------- cec---- efe---- cec---- ------- -------",  // dot left
    "------- ---f--- ---f--- -fffff- ---f--- ---f--- -------",  // plus
    "------- ------- ------- -fffff- ------- ------- -------",  // minus
};

const char kCheckMark[] = "------d -----df d---dfd fd-dfd- dfdfd-- -dfd--- --d----";

// Entry 0 has no map, and the constructor draws a ring in its place.
const char* const kPosMaps[TAppearanceManager::kPosImages] = {
    nullptr,
    "----F---- ---FHF--- --FHBSF-- -FHBBBSF- FHBBBBBSF FHBBBBBSF FHBBBBBSF FBSSSSSSF FFFFFFFFF",
    "----F---- ---FHF--- --FHBSF-- -FHBBBSF- FHBBBBBSF FHBBBBBSF FHBBBBBSF FBSSSSSSF FFFFFFFFF",
    "----F---- ---FHF--- --FHBSF-- -FHBBBSF- FHBBBBBSF FBSSSSSSF FFFFFFFFF",
    "----F---- ---FBF--- --FBSDF-- -FBSDSDF- FBSDSDSDF FBDSDSDDF FBSDSDSDF FSDDDDDDF FFFFFFFFF",
    "----F---- ---FHF--- --FHSSF-- -FHSBSSF- FHSBSBSSF FHBSBSBSF FHSBSBSSF FSSSSSSSF FFFFFFFFF",
    "----F---- ---FHF--- --FHHLF-- -FHHLHLF- FHHLHLHSF FHLHLHLSF FHHLHLHSF FLSSSSSSF FFFFFFFFF",
    "FFFFFFFFFF FHHHHHHHBF FHBBBBBBSF FHBBBBBBSF FHBBBBBBSF FBSSSSSSSF FFFFFFFFFF",
};
// Must agree with the maps above, since the width also sets the distance between rows; a wrong one
// would shear the picture or read past its text. The first entry is the size of the drawn ring,
// which the constructor sets by itself.
constexpr sSize kPosSizes[TAppearanceManager::kPosImages] = {{11, 11}, {9, 9}, {9, 9}, {9, 7},
                                                             {9, 9},   {9, 9}, {9, 9}, {10, 7}};

// An 18 x 18 tab whose columns 0 to 8 serve as the left cap and 9 to 17 as the right cap. The last
// two rows, frame and highlight, form the base line that DrawTabImage continues between the caps.
const char kTabInactive[] =
    "--------FF-------- -------FBBF------- -------FBBF------- ------FBBBBF------ ------FBBBBF------ "
    "-----FBBBBBBF----- -----FBBBBBBF----- ----FBBBBBBBBF---- ----FBBBBBBBBF---- ---FBBBBBBBBBBF--- "
    "---FBBBBBBBBBBF--- --FBBBBBBBBBBBBF-- --FBBBBBBBBBBBBF-- -FBBBBBBBBBBBBBBF- -FBBBBBBBBBBBBBBF- "
    "FBBBBBBBBBBBBBBBBF FFFFFFFFFFFFFFFFFF HHHHHHHHHHHHHHHHHH";
const char kTabActive[] =
    "--------FF-------- -------FHSF------- -------FHSF------- ------FHBBSF------ ------FHBBSF------ "
    "-----FHBBBBSF----- -----FHBBBBSF----- ----FHBBBBBBSF---- ----FHBBBBBBSF---- ---FHBBBBBBBBSF--- "
    "---FHBBBBBBBBSF--- --FHBBBBBBBBBBSF-- --FHBBBBBBBBBBSF-- -FHBBBBBBBBBBBBSF- -FHBBBBBBBBBBBBSF- "
    "FHBBBBBBBBBBBBBBSF FHBBBBBBBBBBBBBBSF HBBBBBBBBBBBBBBBBB";

// 9 x 7 eye masks, closed then open.
constexpr uint8_t kEyeMasks[2][63] = {
    {0,  0,   0,   0,   0,   0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   51, 51,
     51, 0,   0,   51,  153, 255, 51, 204, 255, 204, 153, 204, 255, 255, 51,  204, 153, 102, 128, 255, 160,
     204, 102, 0,  0,   0,   0,   0,  0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0},
    {0,   0,   0,   51,  102, 102, 51,  0,   0,   0,   102, 204, 255, 255, 255, 255, 204, 0,   51,  204, 255,
     51,  204, 255, 255, 255, 153, 153, 204, 255, 204, 255, 255, 255, 153, 204, 204, 0,   204, 255, 255, 255,
     204, 0,   153, 51,  0,   153, 204, 255, 204, 102, 51,  0,   0,   0,   102, 153, 255, 204, 153, 51,  0},
};

// 9 x 11 link symbol.
constexpr uint8_t kLinkMask[99] = {
    0, 0,   145, 145, 183, 183, 183, 0,   0, 0, 129, 85,  0,   0,   0,   170, 204, 0, 0, 129, 0,   85,  85,  114, 71,
    204, 0, 0,   129, 0,   174, 183, 200, 71,  204, 0, 0,   137, 22,  174, 0,   200, 107, 185, 0,   0, 0,   138, 174,
    0,   200, 179, 0,   0,   0,   161, 0,   174, 26,  200, 71,  205, 0,   0,   161, 0,   174, 198, 200, 70,  205, 0,
    0,   161, 31,  146, 146, 146, 107, 204, 0,   0,   167, 137, 74,  74,  112, 137, 179, 0,   0,   0,   179, 209, 209,
    209, 179, 0,   0};

// 11 x 11 diagonal brush stroke of the active-layer mark.
constexpr uint8_t kActiveMask[121] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   61,  100, 0,   0,   0,   0,   0,   0,   0,   0,   56,  92,  218,
    0,   0,   0,   0,   0,   0,   0,   56,  93,  182, 201, 0,   0,   0,   0,   0,   0,   64,  103, 183, 197, 20,
    0,   0,   0,   0,   0,   67,  42,  143, 196, 24,  0,   0,   0,   0,   15,  71,  68,  120, 197, 28,  0,   0,
    0,   0,   19,  79,  114, 147, 200, 29,  0,   0,   0,   0,   0,   60,  11,  79,  217, 34,  0,   0,   0,   0,
    1,   51,  122, 194, 245, 172, 0,   0,   0,   0,   0,   12,  178, 227, 243, 98,  10,  0,   0,   0,   0,   0,
    149, 236, 111, 33,  0,   0,   0,   0,   0,   0,   0};

// 9 x 9 bent arrow of the clipping mark.
constexpr uint8_t kClippingMask[81] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,    //
    0,   0,   0,   204, 204, 204, 204, 204, 0,    //
    0,   0,   0,   204, 34,  34,  34,  0,   0,    //
    0,   0,   0,   204, 34,  0,   0,   0,   0,    //
    0,   0,   0,   204, 34,  0,   0,   0,   0,    //
    204, 204, 204, 204, 204, 204, 204, 0,   0,    //
    0,   204, 170, 170, 238, 204, 34,  0,   0,    //
    0,   0,   204, 170, 221, 34,  0,   0,   0,    //
    0,   0,   0,   204, 51,  0,   0,   0,   0};

// Ring, face and mask ink of a round button of side d at (x, y): the ring paints colour and
// coverage, the face only colour.
void RoundButton(TMemoryGraphic& img, int32_t x, int32_t y, int32_t d, TColor32 ring, TColor32 face)
{
    img.FillCircle(sPos{x, y}, d, ring, BlendReplace, BlendNormal);
    // Inset by one pixel on each side: a button of 11 gets a face of 9 and keeps a ring one pixel
    // wide. Keeping the alpha preserves the soft outer edge the ring has made.
    img.FillCircle(sPos{x + 1, y + 1}, d - 2, face, BlendNormal, BlendKeep);
}

// A one-pixel sunken or flat frame around the whole image with the face inside.
void FramedBox(TMemoryGraphic& img, TColor32 topLeft, TColor32 bottomRight, TColor32 face)
{
    // For a 13 x 13 image the frame takes the outermost pixels and the face the inner 11 x 11.
    // Passing the same colour twice gives a flat frame, while shadow and highlight make it look
    // sunken.
    const int32_t w = img.Width(), h = img.Height();
    img.DrawRectangle(BoundsOf(0, 0, w, h), 1, topLeft, bottomRight, BlendReplace, BlendNormal);
    img.FillRectangle(BoundsOf(1, 1, w - 2, h - 2), face, BlendReplace, BlendKeep);
}

}  // namespace

// Has to run after the base colours are assigned and again after each change of them. It does not
// redraw images that already exist.
void SetSysColor32Derived()
{
    SysColor32HighlightA128 = WithAlpha(SysColor32Highlight, 128);
    SysColor32GrayTextA128 = WithAlpha(SysColor32GrayText, 128);
    SysColor32BtnFaceA0 = WithAlpha(SysColor32BtnFace, 0);
    SysColor32BtnFaceA128 = WithAlpha(SysColor32BtnFace, 128);
    SysColor32BtnFaceA85 = WithAlpha(SysColor32BtnFace, 85);
    SysColor32BtnFaceA170 = WithAlpha(SysColor32BtnFace, 170);
}

// The active state turns the colours round: ring and ink take the highlight colour and the face
// takes the highlight's text colour. The disabled state shares ring and face with the normal one
// and differs only in its ink.
TColor32 GlyphRingColor(TGlyphState s) { return s == gsActive ? SysColor32Highlight : SysColor32BtnShadow; }
TColor32 GlyphFaceColor(TGlyphState s) { return s == gsActive ? SysColor32HighlightText : SysColor32BtnFace; }
TColor32 GlyphInkColor(TGlyphState s)
{
    switch (s) {
        case gsActive: return SysColor32Highlight;
        case gsDisabled: return SysColor32GrayText;
        default: return SysColor32WindowText;
    }
}

// Lays ink over the image with the mask as opacity, scaled by factor: a mask value of 128 with
// factor 0.6 gives about 0.30. The alpha of the image is kept, so the ground must already be
// opaque where the symbol is to be seen.
void DrawMask(TMemoryGraphic& img, int32_t x, int32_t y, const uint8_t* mask, int32_t w, int32_t h, TColor32 ink,
              float factor)
{
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            const uint8_t m = mask[j * w + i];
            // The bounds test has to come before Seek, and it lets a mask hang over the edge of
            // the image.
            if (m == 0 || !img.GetContains(x + i, y + j)) continue;
            BlendPixelFactor(img.Seek(x + i, y + j), ink, float(m) / 255.0f * factor, 1.0f, BlendNormal, BlendKeep);
        }
}

TAppearanceManager::TAppearanceManager()
{
    // The getters add state % 3 to their index, so this order has to be the numeric order of
    // TGlyphState.
    static const TGlyphState kStates[3] = {gsNone, gsActive, gsDisabled};

    for (int i = 0; i < kPosImages; ++i) {
        if (kPosMaps[i]) {
            FPosImages.push_back(MapImage(kPosSizes[i].x, kPosSizes[i].y, kPosMaps[i]));
            continue;
        }
        auto ring = std::make_unique<TMemoryGraphic>(11, 11, kTransparent);
        // The ground is already black with alpha 0, so this circle only has to raise the alpha.
        // The white band, one pixel further in and two pixels thinner, leaves a black line on both
        // of its sides.
        ring->DrawCircle(sPos{0, 0}, 11, 4, kBlack, BlendKeep, BlendNormal);
        ring->DrawCircle(sPos{1, 1}, 9, 2, kWhite, BlendNormal, BlendKeep);
        FPosImages.push_back(std::move(ring));
    }

    // Inactive first, as GetTabImage takes position 1 for tsActive and 0 otherwise.
    FTabImages.push_back(MapImage(18, 18, kTabInactive));
    FTabImages.push_back(MapImage(18, 18, kTabActive));

    const SLetterMask down = Mask7(kArrowMasks[1]);
    for (TGlyphState s : kStates) {
        // The clear ground carries the ring's colour, so partly covered edge pixels have no
        // foreign colour to mix in. The button of 11 sits at (3, 2), which leaves equal margins: 3
        // + 11 + 3 = 17 and 2 + 11 + 2 = 15.
        auto img = std::make_unique<TMemoryGraphic>(17, 15, WithAlpha(GlyphRingColor(s), 0));
        RoundButton(*img, 3, 2, 11, GlyphRingColor(s), GlyphFaceColor(s));
        // The 7 x 7 symbol is centred in the button of 11 by an offset of 2, hence (3 + 2, 2 + 2).
        DrawMask(*img, 5, 4, down.m, 7, 7, GlyphInkColor(s));
        FMenuImages.push_back(std::move(img));
    }

    // Kind is the outer loop and state the inner one, which gives the kind * 3 + state order
    // GetArrowImage relies on.
    for (int kind = 0; kind < kArrowKinds; ++kind) {
        const SLetterMask m = Mask7(kArrowMasks[kind]);
        for (TGlyphState s : kStates) {
            auto img = std::make_unique<TMemoryGraphic>(11, 11, WithAlpha(GlyphRingColor(s), 0));
            RoundButton(*img, 0, 0, 11, GlyphRingColor(s), GlyphFaceColor(s));
            DrawMask(*img, 2, 2, m.m, 7, 7, GlyphInkColor(s));
            FArrowImages.push_back(std::move(img));
        }
    }

    // Nested as kind, size, state for the index kind * 9 + size * 3 + state. The sizes must
    // therefore be listed in the numeric order of TGrabberSize.
    for (int kind = 0; kind < kGrabberKinds; ++kind)
        for (TGrabberSize size : {gsSmall, gsMiddle, gsLarge}) {
            const int32_t D = GetGrabberSize(size);
            for (TGlyphState s : kStates) {
                // This kind ignores the state but is still stored three times per size, so that
                // the index formula holds for all kinds.
                if (kind == 6) {
                    // A black ring with a white band inside, the same in every state.
                    const int32_t E = size == gsSmall ? 4 : size == gsMiddle ? 5 : 6;
                    auto img = std::make_unique<TMemoryGraphic>(D, D, kTransparent);
                    img->DrawCircle(sPos{0, 0}, D, E, kBlack, BlendKeep, BlendNormal);
                    // The band is E - 2 wide, that is 2, 3 or 4 pixels, and leaves one black pixel
                    // outside and inside it.
                    img->DrawCircle(sPos{1, 1}, D - 2, E - 2, kWhite, BlendNormal, BlendKeep);
                    FGrabberImages.push_back(std::move(img));
                    continue;
                }
                auto img = std::make_unique<TMemoryGraphic>(D, D, WithAlpha(GlyphRingColor(s), 0));
                TColor32 face = GlyphFaceColor(s);
                // Kind 0 has a fixed face colour that does not follow the system colours; its ring
                // still does.
                if (kind == 0) face.bgra = s == gsActive ? 0xFFFF4444u : 0xFFFF8888u;
                RoundButton(*img, 0, 0, D, GlyphRingColor(s), face);
                // The dot's diameter is about a quarter of the button, made odd so that it can be
                // centred on the middle pixel. All three sizes end at 3: 11 gives 2.75 and so 3,
                // 13 gives 3.25 and so 3, and 15 gives 3.75, so 4, which is lowered to 3.
                int32_t d = int32_t(std::nearbyint(float(D) / 4.0f));
                if (d % 2 == 0) --d;
                // For D = 11 this gives a stroke f = 1, an end margin g = 3, a dot margin h = 2
                // and mid = 5. Integer division keeps f at 1 for 13 and 15 too, so there only mid
                // changes.
                const int32_t f = D / 10, g = 3 * f, h = f + 1, mid = D / 2;
                // Kinds 0 to 3 put the dot at the top, right, bottom and left, kind 4 is a
                // horizontal bar and the rest is a plus. With D = 11 the top dot covers x 4 to 6
                // and y 2 to 4, and the bar covers x 3 to 7 in row 5, as right and bottom edges
                // are exclusive.
                switch (kind) {
                    case 0: img->FillCircle(sPos{mid - d / 2, h}, d, kBlack, BlendNormal, BlendKeep); break;
                    case 1: img->FillCircle(sPos{D - h - d, mid - d / 2}, d, kBlack, BlendNormal, BlendKeep); break;
                    case 2: img->FillCircle(sPos{mid - d / 2, D - h - d}, d, kBlack, BlendNormal, BlendKeep); break;
                    case 3: img->FillCircle(sPos{h, mid - d / 2}, d, kBlack, BlendNormal, BlendKeep); break;
                    case 4: img->FillRectangle(RectOf(g, mid, D - g, mid + f), kBlack, BlendNormal, BlendKeep); break;
                    default:
                        img->FillRectangle(RectOf(g, mid - f / 2, D - g, mid - f / 2 + f), kBlack, BlendNormal,
                                           BlendKeep);
                        img->FillRectangle(RectOf(mid - f / 2, g, mid - f / 2 + f, D - g), kBlack, BlendNormal,
                                           BlendKeep);
                        break;
                }
                FGrabberImages.push_back(std::move(img));
            }
        }

    const SLetterMask check = Mask7(kCheckMark);
    for (int kind = 0; kind < 2; ++kind)
        for (TGlyphState s : kStates) {
            // Square images start opaque, since they have no soft corners and DrawMask would not
            // add any alpha.
            auto img = std::make_unique<TMemoryGraphic>(11, 11, WithAlpha(GlyphRingColor(s), 255));
            img->DrawRectangle(BoundsOf(0, 0, 11, 11), 1, GlyphRingColor(s), BlendReplace, BlendNormal);
            // Only the normal state has the window colour as its face; the active and disabled
            // boxes use the button face for their state.
            const TColor32 face = s == gsNone ? SysColor32Window : GlyphFaceColor(s);
            img->FillRectangle(BoundsOf(1, 1, 9, 9), face, BlendNormal, BlendKeep);
            if (kind == 1) DrawMask(*img, 2, 2, check.m, 7, 7, GlyphInkColor(s));
            FCheckBoxImages.push_back(std::move(img));
        }

    for (int kind = 0; kind < 2; ++kind)
        for (TGlyphState s : kStates) {
            const TColor32 face = GlyphFaceColor(s);
            auto img = std::make_unique<TMemoryGraphic>(13, 13, WithAlpha(face, 255));
            if (s == gsActive)
                FramedBox(*img, SysColor32Highlight, SysColor32Highlight, face);
            else
                FramedBox(*img, SysColor32BtnShadow, SysColor32BtnHighlight, face);
            // The 9 x 7 mask is centred in the 13 x 13 box by offsets 2 and 3. A disabled eye is
            // also faded to 60 percent, on top of its grey ink.
            DrawMask(*img, 2, 3, kEyeMasks[kind], 9, 7, GlyphInkColor(s), s == gsDisabled ? 0.6f : 1.0f);
            FEyeImages.push_back(std::move(img));
        }

    for (int kind = 0; kind < 2; ++kind) {
        auto img = std::make_unique<TMemoryGraphic>(13, 13, WithAlpha(SysColor32BtnFace, 255));
        FramedBox(*img, SysColor32BtnShadow, SysColor32BtnHighlight, SysColor32BtnFace);
        // Kind 0 stays an empty box, and kind 1 adds the symbol. There is no state here, so the
        // list holds just two images.
        if (kind == 1) DrawMask(*img, 2, 1, kLinkMask, 9, 11, SysColor32WindowText);
        FLinkImages.push_back(std::move(img));
    }

    FActiveImage = std::make_unique<TMemoryGraphic>(13, 13, WithAlpha(SysColor32BtnFace, 255));
    FramedBox(*FActiveImage, SysColor32BtnShadow, SysColor32BtnHighlight, SysColor32BtnFace);
    DrawMask(*FActiveImage, 1, 1, kActiveMask, 11, 11, SysColor32WindowText);

    FClippingImage = std::make_unique<TMemoryGraphic>(9, 9, kTransparent);
    for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            const uint8_t m = kClippingMask[y * 9 + x];
            if (m == 0) continue;
            // This image has no box, so DrawMask, which keeps alpha, would leave the mark
            // invisible on the clear ground. Each marked pixel is instead mixed by hand on an
            // opaque face colour: a mask value of 204 gives 80 percent text colour over 20 percent
            // face.
            TColor32 c = WithAlpha(SysColor32BtnFace, 255);
            BlendPixelFactor(&c, SysColor32WindowText, float(m) / 255.0f, 1.0f, BlendNormal, BlendKeep);
            FClippingImage->SetPixel(x, y, c);
        }
}

const TMemoryGraphic& TAppearanceManager::GetPosImage(int index) const
{
    // An index out of range gives the nearest image, so -1 shows the ring of entry 0.
    return *FPosImages[size_t(std::clamp(index, 0, kPosImages - 1))];
}

const TMemoryGraphic& TAppearanceManager::GetTabImage(TTabState state) const
{
    return *FTabImages[state == tsActive ? 1 : 0];
}

const TMemoryGraphic& TAppearanceManager::GetMenuImage(TGlyphState state) const { return *FMenuImages[state % 3]; }

const TMemoryGraphic& TAppearanceManager::GetArrowImage(int kind, TGlyphState state) const
{
    // Kind 4 in state 2 is image 4 * 3 + 2 = 14. The kind is clamped and the state wrapped, so
    // both stay inside the list.
    return *FArrowImages[size_t(std::clamp(kind, 0, kArrowKinds - 1) * 3 + state % 3)];
}

const TMemoryGraphic& TAppearanceManager::GetGrabberImage(int kind, TGrabberSize size, TGlyphState state) const
{
    // Kind 4, size 1 and state 2 give 36 + 3 + 2 = 41.
    return *FGrabberImages[size_t(std::clamp(kind, 0, kGrabberKinds - 1) * 9 + (size % 3) * 3 + state % 3)];
}

// Also sets the size of the images the constructor draws. The sides are odd, which gives each
// button a true middle pixel.
int32_t TAppearanceManager::GetGrabberSize(TGrabberSize size)
{
    switch (size) {
        case gsSmall: return 11;
        case gsMiddle: return 13;
        default: return 15;
    }
}

const TMemoryGraphic& TAppearanceManager::GetCheckBoxImage(int kind, TGlyphState state) const
{
    // Any kind other than 0 counts as 1, the box with the check mark.
    return *FCheckBoxImages[size_t((kind ? 1 : 0) * 3 + state % 3)];
}

const TMemoryGraphic& TAppearanceManager::GetEyeImage(int kind, TGlyphState state) const
{
    return *FEyeImages[size_t((kind ? 1 : 0) * 3 + state % 3)];
}

const TMemoryGraphic& TAppearanceManager::GetLinkImage(int kind) const { return *FLinkImages[kind ? 1 : 0]; }

TAppearanceManager& AppearanceManager()
{
    // Built on the first call, which fixes the colours of all its images from then on.
    static TAppearanceManager manager;
    return manager;
}

// The tab's sloped caps come from the appearance manager; its middle is filled here with the
// strip's colours and the caption.
int32_t TMemoryGraphic::DrawTabImage(const std::string& str, TRect& r, uint32_t format, TTabState active)
{
    const TUIFont font = DefaultUIFont();
    // Measuring only, nothing is painted. The 21 extra pixels are the left cap of 9, the text
    // inset of 2, and 10 that keep the text one pixel clear of the right cap: a text 40 wide gives
    // a tab of 61, with the text from 11 to 51 and the cap from 52.
    if (format & kDT_CALCRECT) {
        r = {0, 0, 1, 1};
        DrawText(str, r, font, SysColor32WindowText, format);
        r.Bottom = 18;
        r.Right += 21;
        return r.Bottom - r.Top;
    }
    TRect clipped;
    // With nothing to draw, r is left as it was. Otherwise r becomes the clipped rectangle with a
    // fixed height of 18, and the caps are placed at the clipped edges.
    if (!CalcDrawRect(clipped, r)) return 0;
    r = clipped;
    r.Bottom = r.Top + 18;
    // Reaches under the right cap, which is painted later and covers the overlap.
    const TRect mid = {r.Left + 9, r.Top, r.Right - 1, r.Bottom};
    auto row = [&](int32_t y, TColor32 c) {
        FillRectangle(RectOf(mid.Left, r.Top + y, mid.Right, r.Top + y + 1), c, BlendReplace, BlendReplace);
    };
    row(0, SysColor32WindowFrame);
    row(1, active == tsActive ? SysColor32BtnHighlight : SysColor32BtnFace);
    FillRectangle(RectOf(mid.Left, r.Top + 2, mid.Right, r.Top + 18), SysColor32BtnFace, BlendReplace, BlendReplace);
    TRect text = {mid.Left + 2, r.Top + 2, mid.Right, r.Bottom};
    const int32_t result = DrawText(str, text, font, SysColor32WindowText, format);
    const TMemoryGraphic& cap = AppearanceManager().GetTabImage(active);
    // The caps come after the middle and the text and replace colour and alpha alike, so their
    // clear corners also cut away what was painted beneath them.
    BlendImage(r.Left, r.Top, 9, 18, cap, 0, 0, BlendReplace, BlendReplace);
    BlendImage(r.Right - 9, r.Top, 9, 18, cap, 9, 0, BlendReplace, BlendReplace);
    // An inactive tab is closed below by the two rows that also end its cap map, drawn last so
    // that they run over the text. An active tab skips this and stays open, its face reaching down
    // to row 17.
    if (active != tsActive) {
        row(17, SysColor32BtnHighlight);
        row(16, SysColor32WindowFrame);
    }
    return result;
}
