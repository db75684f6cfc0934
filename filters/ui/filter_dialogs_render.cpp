// The dialogs whose controls depend on the filtered area or carry colours and textures: radial
// blur with its centre pad, floor with its two textures, plasma, scale with its linked sizes,
// tiles and clouds-and-rocks.
#include <algorithm>
#include <cstring>

#include "base/resource_strings.h"
#include "brush/paint_mode_tables.h"
#include "document/chunk_io.h"
#include "document/flow_image.h"
#include "document/image_import.h"
#include "document/layer_blend_table.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "filters/core/filter_replay.h"
#include "filters/ui/filter_dialog_units.h"
#include "filters/ui/track_area.h"
#include "platform/clock.h"

namespace {

// Side of the square, zero-filled textures that the floor dialog's constructor puts in both of its
// records before any picture is set.
constexpr int32_t kTex = kFloorTextureSide;

// The floor's settings in the dialog's own units: whole numbers, degrees and percentages. The
// dialog and the repeat without a dialog both build their record from this struct through
// FloorParamOf, so the conversion rules stand in one place.
struct SFloorValues {
    float x = 0, y = 0, z = 0, h = 0, p = 0, s = 100, e = 100;
    bool clear = true;
    uint32_t farcol = 0;
    float o = 100, d = 50;
    bool drawfar = true, keep = true;
    bool roof = true, roofTex = false, floor = true, floorTex = false;
};

// What each dialog last ended with, one block per filter. A dialog's Remember writes its block,
// and InitControls or the repeat functions at the end read it back. The initial values here
// therefore also serve a repeat asked for before any dialog has been used.
struct SRenderMemory {
    struct {
        // w and h are the size of the rectangle that x and y were measured in, so RadialBlurLast
        // can rescale the centre. They must never be read apart from x and y.
        int32_t x = 0, y = 0, w = 256, h = 256, amount = 1;
        bool preview = false;
    } radial;
    struct {
        SFloorValues v;
        // The textures that came from image files, with the sizes of their sources.
        std::array<std::unique_ptr<TMTC>, 2> tex;
        std::array<sSize, 2> size{sSize{256, 256}, sSize{256, 256}};
        bool preview = true;
    } floor;
    struct {
        bool mono = false;
        int32_t contrast = 100, mode = bmStandard, opacity = 100;
        bool preview = true;
    } plasma;
    struct {
        // Percentages of the rectangle's sides. A negative value means that the side is mirrored:
        // -50 is half the size and flipped.
        float w = 100, h = 100;
        bool preview = true;
    } scale;
    struct {
        bool square = true, color3 = false;
        int32_t width = 32;
        std::array<uint32_t, 3> colors{0, 0, 0};
        std::array<uint8_t, 3> opacity{255, 255, 255};
        bool preview = true;
    } tiles;
    struct {
        uint32_t color2 = 0, color1 = 0x00FFFFFFu;
        bool rocks = false;
        int32_t w = 256, h = 256;
        // Indexed by kind, 0 for clouds and 1 for rocks, so that switching between them brings
        // back each one's own contrast.
        std::array<int32_t, 2> contrast{100, 100};
        bool wrap = true;
        int32_t softness = 50;
        bool preview = true;
    } clouds;
};

// Built on the first call and kept until the program ends. Callers get a reference to the one
// instance, so a write through it is seen by the next dialog at once.
SRenderMemory& Mem()
{
    static SRenderMemory m;
    return m;
}

// Gives 0 when there is no layer data, so a missing layer counts as unprotected instead of being
// dereferenced.
uint8_t LockOf(const CFlt4Core& core) { return core.LayerData() && core.LayerData()->MaskProtected() ? 1 : 0; }
// x1 and y1 lie one past the last pixel, so a plain difference is the size: 10 to 30 gives 20.
sSize RectSize(const sRect& r) { return {r.x1 - r.x0, r.y1 - r.y0}; }
// Clamps instead of letting the cast wrap: 70000 becomes 65535, where a bare cast would give 4464,
// and a negative side becomes 0.
uint16_t Side16(int32_t v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); }

// Whatever the colour carried in its top byte is replaced, not blended: 0xFF102030 with alpha 128
// gives 0x80102030.
uint32_t ColorWithAlpha(uint32_t c, uint8_t a) { return (c & 0x00FFFFFFu) | uint32_t(a) << 24; }

// ---- radial blur ----

class TFormRadialBlur4 final : public TWordsDialog<2> {
public:
    // The centre's pad under the pane with its offsets beside it, the amount under both.
    SFilterLayout Layout() const override
    {
        SFilterLayout l = LayoutOfHeight(*this, 388);
        // These places go with the pad's place in the constructor. The pad ends at x 141 and y
        // 337, so the offsets start at x 152 beside it and the amount at y 345 below it. Moving
        // one means moving the others.
        l.regions = {{16, 345, 304, 0}, {152, 248, 168, 0}};
        return l;
    }
    TFormRadialBlur4() : TWordsDialog("ぼかし(ズーム)", true)
    {
        NumA = AddTriple("A", "量(&A)", "px", 1, 100, 1, 1);
        TrackLT = AddCustom("TrackLT");
        Ctl(TrackLT).caption = "中心";
        Ctl(TrackLT).place = {52, 248, 89, 89};
        Ctl(TrackLT).labelPlace = {16, 248, 0, 0};
        Ctl(TrackLT).labelName = "LabelC";
        BeginRegion(1);
        // The ranges are empty here because they depend on the filtered rectangle, which
        // InitControls reads when the dialog opens.
        NumL = AddNum("EditL", "&X", "px", 0, 0, 0, 0);
        NumT = AddNum("EditT", "&Y", "px", 0, 0, 0, 0);
        BeginRegion(0);
        FPad.SetBounds(89, 89);
        // A drag on the pad enters the same path as an edited number, with TrackLT as the control
        // that changed. ControlChanged then copies the pad's position into the two offsets.
        FPad.OnChange = [this] { ValueChange(TrackLT); };
    }
    CTrackArea* TrackAreaCtl(int id) override { return id == TrackLT ? &FPad : nullptr; }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // Each offset is narrowed to 16 bits and made unsigned before it is widened. Without that
        // step, a negative X would extend its sign over the upper half and wipe out Y: -1 must
        // enter as 0x0000FFFF, not 0xFFFFFFFF.
        FCurParam.data[0] = uint32_t(uint16_t(int16_t(RoundHalfAway(Value(NumL))))) |
                            uint32_t(uint16_t(int16_t(RoundHalfAway(Value(NumT))))) << 16;
        FCurParam.data[1] = PackBytes(uint8_t(RoundHalfAway(Value(NumA))), Lock(), 1, 0);
    }
    void InitControls() override
    {
        auto& m = Mem().radial;
        Put(NumA, float(m.amount));
        Follow(NumA);
        SetPreviewChecked(m.preview);
        const sSize s = RectSize(FltMngr()->MaskRect());
        m.w = s.x;
        m.h = s.y;
        // Offsets count from the middle of the rectangle, so a width of 400 gives -200 to 200 with
        // 0 at the centre. The dialog opens centred whatever was remembered; the stored centre
        // serves the repeat.
        Num(NumL).SetValues(nullptr, 0, -float(s.x) / 2, float(s.x) / 2);
        Num(NumT).SetValues(nullptr, 0, -float(s.y) / 2, float(s.y) / 2);
        // The flag is raised while the pad is centred, because the pad's OnChange leads back into
        // ValueChange. Restoring the former value instead of false leaves an outer caller's
        // setting intact.
        const bool was = UpdateNow;
        UpdateNow = true;
        FPad.SetPosition(0.5f, 0.5f);
        UpdateNow = was;
    }
    // The pad and the two numbers mirror each other as fractions of their range, so neither side
    // needs the rectangle's size. With a range of -200 to 200, a pad position of 0.75 puts 100 in
    // X, and typing 100 moves the pad back to 0.75.
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == TrackLT) {
            Num(NumL).setPosition(FPad.HorzPos());
            Num(NumT).setPosition(FPad.VertPos());
            return 2;
        }
        if (s == NumL || s == NumT) {
            FPad.SetPosition(Num(NumL).Position(), Num(NumT).Position());
            return 2;
        }
        return 0;
    }
    // Reads the packed record, not the controls, so UpdateCurParam must have run on the final
    // values first. WordShort brings back the sign of the offsets that were packed as 16 bits.
    void Remember() override
    {
        auto& m = Mem().radial;
        m.x = WordShort(FCurParam.data[0], 0);
        m.y = WordShort(FCurParam.data[0], 1);
        m.amount = WordByte(FCurParam.data[1], 0);
        m.preview = PreviewChecked();
    }

private:
    int NumA, TrackLT, NumL, NumT;
    CTrackArea FPad;
};

// Builds the record for a repeat without the dialog, in the same word layout as the dialog's
// UpdateCurParam.
bool RadialBlurLast(CFlt4Core& core, sFltObj2& r)
{
    auto& m = Mem().radial;
    // Both sizes are divisors below, so a remembered rectangle without area ends the repeat here.
    if (m.w <= 0 || m.h <= 0) return false;
    // The centre keeps its place relative to a rectangle of another size.
    const sSize s = RectSize(core.MaskRect());
    // A centre 100 px right of the middle in a rectangle 400 wide lands 50 px right of it in one
    // 200 wide. The product is taken in double before dividing, so rounding happens once, at the
    // end.
    r = {};
    r.data[0] = uint32_t(uint16_t(int16_t(RoundHalfAway(double(s.x) * m.x / m.w)))) |
                uint32_t(uint16_t(int16_t(RoundHalfAway(double(s.y) * m.y / m.h)))) << 16;
    r.data[1] = PackBytes(uint8_t(m.amount), LockOf(core), 1, 0);
    m.w = s.x;
    m.h = s.y;
    return true;
}

// ---- floor ----

SFltFloorParam FloorParamOf(const SFloorValues& v)
{
    SFltFloorParam p;
    InitFltFloorParam(p);
    // The height is rounded first and this whole number feeds both y and skyheight, so the two
    // cannot disagree by a fraction.
    const int32_t e = RoundHalfAway(v.e);
    // Moves the dialog's zero to 50, as for z below: -50 to 50 becomes 0 to 100.
    p.x = RoundHalfAway(v.x) + 50;
    // One rounding to Single, of the whole expression.
    p.y = float(double(RoundHalfAway(v.y) + 100) * (double(e) / 200.0));
    p.z = RoundHalfAway(v.z) + 50;
    p.head = DegToRadSingle(v.h);
    p.pitch = DegToRadSingle(v.p);
    p.bank = 0;
    p.eye2scr = RoundHalfAway(v.s);
    p.skyheight = e;
    p.alpha = RoundHalfAway(v.o);
    // The fog colour is stored opaque; its strength travels separately in alpha, as a percentage
    // from 0 to 100.
    p.farcol = v.farcol | 0xFF000000u;
    p.useOrgPic = v.keep;
    p.clear = v.clear;
    // Bit 0 is the ceiling and bit 1 the floor, here and in texTypeFlag, matching texture indexes
    // 0 and 1. Both planes on gives 3, the floor alone gives 2.
    p.texEnbFlag = uint8_t((v.roof ? 1 : 0) | (v.floor ? 2 : 0));
    p.texTypeFlag = uint8_t((v.roofTex ? 1 : 0) | (v.floorTex ? 2 : 0));
    p.drawfar = v.drawfar;
    p.version = 3;
    p.maxfar = uint8_t(RoundHalfAway(v.d));
    return p;
}

// Makes a deep copy, so the two records never share pixels and either can be changed or destroyed
// alone. An existing destination picture is resized and reused; a source without a picture clears
// the destination's.
void CopyTexture(SFltTexture& dst, const SFltTexture& src)
{
    dst.dpi = src.dpi;
    dst.path = src.path;
    if (!src.tc) {
        dst.tc.reset();
        return;
    }
    if (!dst.tc) dst.tc = std::make_unique<TMTC>();
    // Resizing must come before the copy, since the byte count below is taken from the source and
    // the destination has to hold as much. The copy runs in one block, so it relies on rows
    // without gaps and four bytes per pixel.
    dst.tc->Resize(src.tc->Width(), src.tc->Height());
    if (dst.tc->isEnable() && src.tc->isEnable())
        std::memcpy(dst.tc->pixelAt(0, 0), src.tc->pixelAt(0, 0), size_t(src.tc->Width()) * size_t(src.tc->Height()) * 4);
}

// Does not use the word-array base of the other dialogs, because its record owns two pictures. It
// therefore supplies its own versions of the parameter functions, and copies the pictures through
// CopyTexture where a plain assignment would not do.
class TFormFloor4 final : public CFilterDialogModel {
public:
    // Wide and low: the numbers and the fog beside the pane, the textures under it, the buttons
    // at x 464.
    SFilterLayout Layout() const override
    {
        return DesignedLayout(568, 392, 464, {{232, 8, 224, 0}, {16, 248, 208, 0}});
    }
    TFormFloor4() : CFilterDialogModel("床", true)
    {
        NumX = AddTriple("X", "&X", "", -999, 999, 0, 0);
        Wrap(NumX, -50, 50);
        Center(NumX, 0);
        NumY = AddTriple("Y", "&Y", "", -100, 100, 0, 0);
        Center(NumY, 0);
        NumZ = AddTriple("Z", "&Z", "", -999, 999, 0, 0);
        Wrap(NumZ, -50, 50);
        NumH = AddTriple("H", "角度(&H)", "°", -999, 999, 0, 0);
        Wrap(NumH, -180, 180);
        Center(NumH, 0);
        NumP = AddTriple("P", "傾斜(&I)", "°", -999, 999, 0, 0);
        Wrap(NumP, -90, 90);
        Center(NumP, 0);
        NumS = AddTriple("S", "投影距離(&S)", "", 0, 400, 100, 200);
        NumE = AddTriple("E", "天井高(&E)", "", 0, 400, 100, 100);
        ChkL = AddCheck("ChkL", "現在のレイヤ画像を残す(&L)", true);
        BeginGroup("フォグ");
        RadC = AddRadio("RadC", "", {"色(&C)", "透明(&T)"});
        FCell = AddColor("FCell", "");
        Ctl(FCell).besideRadio = RadC;
        NumO = AddTriple("O", "不透明度(&O)", "%", 0, 100, 100, 100);
        NumD = AddTriple("D", "距離(&D)", "", 0, 100, 50, 50);
        ChkI = AddCheck("ChkI", "無限遠(&N)", true);
        BeginRegion(1);
        BeginGroup("テクスチャ");
        ChkR = AddCheck("ChkR", "天井(&R)", true);
        Btn1 = AddButton("Btn1", "参照(&B)...");
        Btn2 = AddButton("Btn2", "解除(&M)");
        ChkF = AddCheck("ChkF", "床(&F)", true);
        Btn3 = AddButton("Btn3", "参照(&W)...");
        Btn4 = AddButton("Btn4", "解除(&V)");
        BeginGroup("");
        BeginRegion(0);
        // Both textures start out as the layer's own picture, so there is no loaded image to
        // release until LoadTexture succeeds.
        SetEnabled(Btn2, false);
        SetEnabled(Btn4, false);
        // Both records get pictures of their own at once, so later copies find a buffer to reuse
        // and the first preview never meets a null one.
        for (SFltFloor* f : {&FCurParam, &FPreParam}) {
            InitFltFloor(*f);
            for (SFltTexture& t : f->stex) {
                t.tc = std::make_unique<TMTC>(kTex, kTex);
                t.tc->fillAll(0);
            }
        }
    }
    const void* GetCurParam() const override { return &FCurParam; }
    int32_t GetParamSize() const override { return kFltFloorSize; }
    // Takes the scalar part by assignment and the textures by deep copy, so loading a new texture
    // into FCurParam leaves the previous record as it was.
    void SetPreParam() override
    {
        FPreParam.sfloor = FCurParam.sfloor;
        for (size_t i = 0; i < 2; ++i) CopyTexture(FPreParam.stex[i], FCurParam.stex[i]);
    }
    // The textures are not compared: every change previews.
    bool IsParamChanged() const override { return true; }
    void CopyResult(SFilterParams& out) const override
    {
        out.floor.sfloor = FCurParam.sfloor;
        for (size_t i = 0; i < 2; ++i) CopyTexture(out.floor.stex[i], FCurParam.stex[i]);
    }

    // Rebuilds the scalar part from the controls each time. The controls know nothing of the
    // texture sizes, so these are carried across the assignment; otherwise every change of a
    // number would put back the sizes from InitFltFloorParam.
    void UpdateCurParam() override
    {
        const SFltFloorParam p = FloorParamOf(Values());
        SFltFloorParam& d = FCurParam.sfloor;
        // The sizes of the texture sources stay as the textures set them.
        const uint16_t w0 = d.tex0w, h0 = d.tex0h, w1 = d.tex1w, h1 = d.tex1h;
        d = p;
        d.tex0w = w0, d.tex0h = h0, d.tex1w = w1, d.tex1h = h1;
    }
    void InitControls() override
    {
        const CFlt4Core& core = *FltMngr();
        const int32_t dpi = core.Paper()->PaperDPI();
        // An empty path and the paper's resolution mark a texture taken from the layer's filtered
        // rectangle, not from an image file.
        for (int i = 0; i < 2; ++i) SetTexture(i, core.FlowImage()->Image(), u"", dpi, RectToBox(core.MaskRect()));
        // The switch keeps the form's state; the dialog always opens at the form's values.
        PrePreview = Mem().floor.preview;
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == RadC) {
            SetEnabled(FCell, Index(RadC) == 0);
            return 1;
        }
        if (s == FCell || s == ChkI || s == ChkL) return 1;
        // Switching the ceiling off also greys out the floor's box, and the floor's branch does
        // the same in return. So the user cannot clear both, and at least one plane is left to
        // draw.
        if (s == ChkR) {
            SetEnabled(Btn1, Checked(ChkR));
            SetEnabled(Btn2, Checked(ChkR) && FRoofTex);
            SetEnabled(ChkF, Checked(ChkR));
            return 1;
        }
        if (s == ChkF) {
            SetEnabled(Btn3, Checked(ChkF));
            SetEnabled(Btn4, Checked(ChkF) && FFloorTex);
            SetEnabled(ChkR, Checked(ChkF));
            return 1;
        }
        if (s == Btn1 || s == Btn3) {
            const int i = s == Btn1 ? 0 : 1;
            // A cancelled or failed load leaves before the flag and the release button change, so
            // they keep describing the texture still in use.
            if (!LoadTexture(i)) return 0;
            (i == 0 ? FRoofTex : FFloorTex) = true;
            SetEnabled(i == 0 ? Btn2 : Btn4, true);
            return 1;
        }
        if (s == Btn2 || s == Btn4) {
            const int i = s == Btn2 ? 0 : 1;
            if (!ResetTexture(i)) return 0;
            (i == 0 ? FRoofTex : FFloorTex) = false;
            SetEnabled(i == 0 ? Btn2 : Btn4, false);
            return 1;
        }
        return 0;
    }
    // Stores the values as whole numbers, so a repeat works from whole degrees even where a
    // control held a fraction.
    void Remember() override
    {
        auto& m = Mem().floor;
        m.v = Values();
        for (float* f : {&m.v.x, &m.v.y, &m.v.z, &m.v.h, &m.v.p, &m.v.s, &m.v.e, &m.v.o, &m.v.d})
            *f = float(RoundHalfAway(*f));
        const uint16_t sizes[2][2] = {{FCurParam.sfloor.tex0w, FCurParam.sfloor.tex0h},
                                      {FCurParam.sfloor.tex1w, FCurParam.sfloor.tex1h}};
        const bool fromImage[2] = {FRoofTex, FFloorTex};
        for (size_t i = 0; i < 2; ++i) {
            // A texture taken from the layer is not kept: FloorLast samples the layer afresh at
            // each repeat. A picture already in memory may stay behind, but the remembered roofTex
            // and floorTex decide whether it is read.
            if (!fromImage[i]) continue;
            SFltTexture copy;
            // Copied first and then moved into the memory, because the record in the dialog must
            // keep its own pixels for whoever still reads it.
            CopyTexture(copy, FCurParam.stex[i]);
            m.tex[i] = std::move(copy.tc);
            m.size[i] = {sizes[i][0], sizes[i][1]};
        }
        m.preview = PreviewChecked();
    }

private:
    SFloorValues Values() const
    {
        SFloorValues v;
        v.x = Value(NumX), v.y = Value(NumY), v.z = Value(NumZ), v.h = Value(NumH), v.p = Value(NumP);
        v.s = Value(NumS), v.e = Value(NumE);
        v.clear = Index(RadC) == 1;
        v.farcol = Color(FCell);
        v.o = Value(NumO), v.d = Value(NumD);
        v.drawfar = Checked(ChkI);
        v.keep = Checked(ChkL);
        v.roof = Checked(ChkR), v.roofTex = FRoofTex, v.floor = Checked(ChkF), v.floorTex = FFloorTex;
        return v;
    }
    // Replaces texture i as a whole or not at all: the resampled picture is made first, and if
    // that fails nothing in the record has changed. The stored size is that of the source box, not
    // of the resampled picture, and is limited to 65535 a side.
    bool SetTexture(int i, const TMTC& src, const std::u16string& path, int32_t dpi, const sBox& box)
    {
        std::unique_ptr<TMTC> tex = ResampleTexture(src, box);
        if (!tex) return false;
        SFltTexture& t = FCurParam.stex[size_t(i)];
        t.tc = std::move(tex);
        t.dpi = dpi;
        t.path = path;
        (i == 0 ? FCurParam.sfloor.tex0w : FCurParam.sfloor.tex1w) = Side16(box.w);
        (i == 0 ? FCurParam.sfloor.tex0h : FCurParam.sfloor.tex1h) = Side16(box.h);
        return true;
    }
    // Returns false without a message when there is no file dialog or the user cancels. The
    // warning is for a file that was chosen but could not be read, came out empty or could not be
    // resampled. In each of these cases the former texture stays.
    bool LoadTexture(int i)
    {
        const SFilterDialogEnv& env = FilterDialogEnv();
        std::string path;
        if (!env.askImagePath || !env.askImagePath(path)) return false;
        int dpi = 0;
        std::unique_ptr<TMTC> img = LoadImageFile(path, &dpi);
        if (!img || !img->isEnable() || img->Width() <= 0 || img->Height() <= 0 ||
            !SetTexture(i, *img, Utf8ToUtf16(path), dpi, SizeToBox(*img->PSZ()))) {
            if (env.warn) env.warn(FormatResString(rsImageOpenFailedFmt, path.c_str()));
            return false;
        }
        return true;
    }
    bool ResetTexture(int i)
    {
        const CFlt4Core& core = *FltMngr();
        // An empty rectangle holds nothing to sample, so the loaded texture is kept and the caller
        // leaves its flag set.
        if (!core.FlowImage() || RectArea(core.MaskRect()) <= 0) return false;
        return SetTexture(i, core.FlowImage()->Image(), u"", core.Paper()->PaperDPI(), RectToBox(core.MaskRect()));
    }
    int NumX, NumY, NumZ, NumH, NumP, NumS, NumE, ChkL, RadC, FCell, NumO, NumD, ChkI, ChkR, Btn1, Btn2, ChkF, Btn3,
        Btn4;
    bool FRoofTex = false, FFloorTex = false;
    SFltFloor FCurParam, FPreParam;
};

// Prepares a repeat. The numbers come from memory, but a texture that was the layer's own picture
// is sampled again from the present layer and rectangle.
bool FloorLast(CFlt4Core& core, SFltFloor& f)
{
    const auto& m = Mem().floor;
    const int32_t dpi = core.Paper()->PaperDPI();
    f.sfloor = FloorParamOf(m.v);
    // FloorParamOf set both flags from the remembered switches. They are rebuilt in the loop so
    // that the image bit is set only where a kept picture really exists; otherwise that plane
    // falls back to the layer.
    f.sfloor.texEnbFlag = 0;
    f.sfloor.texTypeFlag = 0;
    const bool on[2] = {m.v.roof, m.v.floor}, fromImage[2] = {m.v.roofTex, m.v.floorTex};
    for (size_t i = 0; i < 2; ++i) {
        SFltTexture& t = f.stex[i];
        t.dpi = dpi;
        t.path.clear();
        uint16_t& w = i == 0 ? f.sfloor.tex0w : f.sfloor.tex1w;
        uint16_t& h = i == 0 ? f.sfloor.tex0h : f.sfloor.tex1h;
        if (on[i]) f.sfloor.texEnbFlag |= uint8_t(1u << i);
        if (fromImage[i] && m.tex[i]) {
            f.sfloor.texTypeFlag |= uint8_t(1u << i);
            SFltTexture src;
            src.tc.reset(new TMTC(*m.tex[i]));
            // The record gets its own pixels, so the remembered picture survives this repeat and
            // serves the next one.
            CopyTexture(t, src);
            // Set a second time because CopyTexture has just overwritten it with the resolution of
            // the temporary source.
            t.dpi = dpi;
            w = Side16(m.size[i].x);
            h = Side16(m.size[i].y);
        } else {
            t.tc = ResampleTexture(core.FlowImage()->Image(), RectToBox(core.MaskRect()));
            if (!t.tc) return false;
            const sSize s = RectSize(core.MaskRect());
            w = Side16(s.x);
            h = Side16(s.y);
        }
    }
    return true;
}

// ---- plasma ----

std::vector<std::string> BlendModeNames()
{
    std::vector<std::string> out;
    for (int i = 0; i < kBlendModeCount; ++i) out.push_back(GetLayerModeName(BlendModeToLayerMode(uint8_t(i))));
    return out;
}

// The one place that packs a plasma record, used by the dialog and by the repeat. Contrast becomes
// a factor in 256ths in the upper half of the word: 100 gives 256 and 1000 gives 2560. Opacity
// becomes a byte: 50 % is 127.5, rounded to 128.
sFltObj4 PlasmaRecord(uint32_t seed, bool mono, float contrast, int mode, float opacity)
{
    sFltObj4 r{};
    r.data[0] = seed;
    r.data[1] = (mono ? 1u : 0u) | uint32_t(uint16_t(RoundHalfAway(contrast * 256.0f / 100.0f))) << 16;
    r.data[2] = PackBytes(uint8_t(mode), uint8_t(RoundHalfAway(opacity * 255.0f / 100.0f)), 0, 0);
    return r;
}

class TFormPlasma4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 148); }
    TFormPlasma4() : TWordsDialog("プラズマ", false)
    {
        RadK = AddLabelledRadio("RadK", "種類", {"カラー(&C)", "モノクロ(&G)"});
        NumC = AddTriple("C", "コントラスト(&N)", "", 1, 1000, 1, 100);
        Center(NumC, 100);
        CmbM = AddCombo("CmbM", "演算モード(&M)", BlendModeNames());
        NumO = AddTriple("O", "不透明度(&O)", "%", 1, 100, 1, 10);
        BtnR = AddButton("BtnR", "再作成(&R)");
    }
    void UpdateCurParam() override
    {
        FCurParam = PlasmaRecord(FSeed, Index(RadK) == 1, Value(NumC), Index(CmbM), Value(NumO));
    }
    void InitControls() override
    {
        const auto& m = Mem().plasma;
        // The seed is drawn when the dialog opens and when the button asks for it, not in
        // UpdateCurParam. Changing contrast or opacity therefore keeps the same pattern.
        FSeed = Now();
        Ctl(RadK).index = m.mono ? 1 : 0;
        Put(NumC, float(m.contrast));
        Ctl(CmbM).index = m.mode;
        Put(NumO, float(m.opacity));
        Follow(NumC);
        Follow(NumO);
        SetPreviewChecked(m.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == RadK) return 1;
        if (s == CmbM) return 2;
        if (s == BtnR) {
            FSeed = Now();
            return 1;
        }
        return 0;
    }
    void Remember() override
    {
        // The values are listed in the order in which the memory's block declares its members, so
        // a new member there must be placed to match. The seed is left out, as a repeat draws its
        // own.
        Mem().plasma = {Index(RadK) == 1, RoundHalfAway(Value(NumC)), Index(CmbM), RoundHalfAway(Value(NumO)),
                        PreviewChecked()};
    }

private:
    int RadK, NumC, CmbM, NumO, BtnR;
    uint32_t FSeed = 0;
};

// ---- scale ----

class TFormScale4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 144); }
    TFormScale4() : TWordsDialog("拡大・縮小", false)
    {
        NumW = AddNum("EditW", "幅(&W)", "px", 0, 10000, 0, 0);
        NumWS = AddTriple("WS", "", "%", 0, 1600, 100, 100, 1, ftkBar, true, "%.6g");
        Center(NumWS, 100);
        NumH = AddNum("EditH", "高さ(&H)", "px", 0, 10000, 0, 0);
        NumHS = AddTriple("HS", "", "%", 0, 1600, 100, 100, 1, ftkBar, true, "%.6g");
        Center(NumHS, 100);
        ChkC = AddCheck("ChkC", "縦横比の固定(&C)", true);
        Ctl(ChkC).silent = true;
        ButtonR = AddButton("ButtonR", "リセット(&R)");
        ChkV = AddCheck("ChkV", "上下反転(&L)");
        ChkH = AddCheck("ChkH", "左右反転(&F)");
        Ctl(ChkH).sameRow = true;
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        const int32_t w = RoundHalfAway(Value(NumW)), h = RoundHalfAway(Value(NumH));
        // Mirroring has no flag of its own; it is the sign of the size. ChkH negates the width and
        // ChkV the height, so 300 flipped sideways is stored as the bits of -300.
        FCurParam.data = {uint32_t(Checked(ChkH) ? -w : w), uint32_t(Checked(ChkV) ? -h : h), PackBytes(Lock(), 1, 0, 0),
                          0};
    }
    void InitControls() override
    {
        const sSize s = RectSize(FltMngr()->MaskRect());
        Range(NumW, NumWS, s.x);
        Range(NumH, NumHS, s.y);
        // The ratio lock is on at every opening and the remembered percentages are not shown; they
        // serve ScaleLast alone.
        Ctl(ChkC).checked = true;
        Follow(NumWS);
        Follow(NumHS);
        SetPreviewChecked(Mem().scale.preview);
    }
    // Handles the percentages itself instead of going through CommonTriple, since each change has
    // to reach the other side. The control after a percentage's number is its slider, whose
    // position is put into the number before the pixels are worked out. Toggling the ratio lock
    // returns 0 and rescales nothing until the next edit.
    int ControlChanged(int s) override
    {
        // The defaults are the rectangle's own sides, set by Range, and so stand for 100 %. A
        // percentage of 50 on a default of 300 means 150 px.
        const float w1 = Num(NumW).ValueDefault(), h1 = Num(NumH).ValueDefault();
        if (s == NumW) SetWidth(Value(NumW));
        else if (s == NumH) SetHeight(Value(NumH));
        else if (s == NumWS) SetWidth(Value(NumWS) * w1 / 100.0f);
        else if (s == NumHS) SetHeight(Value(NumHS) * h1 / 100.0f);
        else if (s == NumWS + 1) {
            Num(NumWS).setPosition(Ctl(s).position);
            SetWidth(Value(NumWS) * w1 / 100.0f);
        } else if (s == NumHS + 1) {
            Num(NumHS).setPosition(Ctl(s).position);
            SetHeight(Value(NumHS) * h1 / 100.0f);
        } else if (s == ChkH || s == ChkV) {
            return 1;
        } else if (s == ButtonR) {
            // The lock comes on before the sides are set, so both calls run with linked sides and
            // both end at 100 %.
            Ctl(ChkC).checked = true;
            Ctl(ChkH).checked = false;
            Ctl(ChkV).checked = false;
            SetWidth(w1);
            SetHeight(h1);
            return 1;
        } else {
            return 0;
        }
        return 2;
    }
    void Remember() override
    {
        // Stored as signed percentages, so a repeat on another rectangle scales and mirrors in
        // proportion instead of reusing these pixels.
        Mem().scale = {Checked(ChkH) ? -Value(NumWS) : Value(NumWS), Checked(ChkV) ? -Value(NumHS) : Value(NumHS),
                       PreviewChecked()};
    }
private:
    void Range(int px, int pc, int32_t side)
    {
        // A rectangle wider than the largest enlargement keeps its own size as the largest, so
        // that 100 % is exactly the rectangle.
        const float max = std::max(float(side), std::min(16.0f * float(side), 10000.0f));
        Num(px).SetValues(nullptr, float(side), 0, max);
        Num(px).setValueDefault(float(side));
        // The percentage limit follows from the pixel limit, so neither number can ask for more
        // than the other allows. A side of 500 gives 8000 px and 1600 %, one of 2000 gives 10000
        // px and 500 %, and one of 12000 gives 12000 px and 100 %. A side of 0 skips the division.
        const float pmax = side > 0 ? std::max(100.0f, std::min(1600.0f, max * 100.0f / float(side))) : 100.0f;
        Num(pc).setValueMax(pmax);
        Num(pc).setValueDefault(100);
    }
    void SetWidth(float x) { SetSide(x, NumW, NumWS, NumH, NumHS); }
    void SetHeight(float y) { SetSide(y, NumH, NumHS, NumW, NumWS); }
    // Sets one side to x pixels, then its percentage, then with the lock on the other percentage
    // and the other side. On a 400 by 200 rectangle a width of 800 gives 200 %, which is copied to
    // the height and makes it 400. SetWidth and SetHeight differ just in the order of the ids they
    // pass.
    void SetSide(float x, int px, int pc, int opx, int opc)
    {
        const float d = Num(px).ValueDefault(), od = Num(opx).ValueDefault();
        // With the lock on, the other side's limit applies here too. On a 400 by 2000 rectangle
        // the height stops at 500 %, so a width of 3000 is cut to 2000; otherwise the ratio would
        // be lost when the height reached its limit.
        if (Checked(ChkC) && d > 0) x = std::min(x, d * Num(opc).ValueMax() / 100.0f);
        // Writing the number back only when it differs leaves the text alone while the user is
        // typing in this very field.
        if (x != Value(px)) Put(px, x);
        // The percentage being typed keeps its text while the pixels follow.
        if (FocusedEdit != pc && d > 0) Put(pc, x * 100.0f / d);
        Follow(pc);
        if (Checked(ChkC)) {
            // Takes the value back from the first percentage instead of computing it again, so
            // both sides share exactly the same figure.
            Put(opc, Value(pc));
            Follow(opc);
            Put(opx, Value(opc) * od / 100.0f);
        }
    }

    int NumW, NumWS, NumH, NumHS, ChkC, ButtonR, ChkV, ChkH;
};

bool ScaleLast(CFlt4Core& core, sFltObj4& r)
{
    const sSize s = RectSize(core.MaskRect());
    r = {};
    // A remembered negative percentage gives a negative size and so mirrors again: -50 on a side
    // of 300 is -150, the same form the dialog writes.
    r.data = {uint32_t(RoundHalfAway(double(s.x) * Mem().scale.w / 100.0)),
              uint32_t(RoundHalfAway(double(s.y) * Mem().scale.h / 100.0)), PackBytes(LockOf(core), 1, 0, 0), 0};
    return true;
}

// ---- tiles ----

sFltObj4 TilesRecord(bool square, bool color3, float width, const std::array<uint32_t, 3>& colors,
                     const std::array<uint8_t, 3>& opacity)
{
    sFltObj4 r{};
    r.data[0] = PackBytes(square ? 1 : 0, color3 ? 1 : 0, 0, 0) | uint32_t(uint16_t(RoundHalfAway(width))) << 16;
    for (size_t i = 0; i < 3; ++i) r.data[i + 1] = ColorWithAlpha(colors[i], opacity[i]);
    return r;
}

class TFormTiles4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 444); }
    TFormTiles4() : TWordsDialog("タイル", true)
    {
        NumW = AddTriple("W", "幅(&W)", "px", 8, 512, 8, 8);
        for (int i = 0; i < 3; ++i) {
            const std::string n = std::to_string(i + 1);
            if (i == 2) Chk3 = AddCheck("Chk3", "色3(&C)", true);
            Colors[size_t(i)] = AddColor("Color" + n, i < 2 ? "色" + n : "");
            // Each colour with its opacity on one row.
            if (i == 2) Ctl(Colors[size_t(i)]).sameRow = true;
            Opacity[size_t(i)] = AddTriple("O" + n, "不透明度&" + n, "%", 0, 100, 100, 100);
            Ctl(Opacity[size_t(i)]).sameRow = true;
        }
        RadS = AddLabelledRadio("RadS", "形状", {"正方形(&S)", "三角形(&T)"});
    }
    void UpdateCurParam() override
    {
        std::array<uint32_t, 3> c;
        std::array<uint8_t, 3> o;
        for (size_t i = 0; i < 3; ++i) {
            c[i] = Color(Colors[i]);
            // A percentage becomes a byte: 100 gives 255 and 50 gives 127.5, rounded to 128.
            o[i] = uint8_t(RoundHalfAway(Value(Opacity[i]) * 255.0f / 100.0f));
        }
        FCurParam = TilesRecord(Index(RadS) == 0, Checked(Chk3), Value(NumW), c, o);
    }
    void InitControls() override
    {
        const auto& m = Mem().tiles;
        const SFilterDialogEnv& env = FilterDialogEnv();
        Ctl(RadS).index = m.square ? 0 : 1;
        Put(NumW, float(m.width));
        Follow(NumW);
        for (size_t i = 0; i < 3; ++i) {
            // Undoes the conversion in UpdateCurParam: byte 128 becomes 50.196 %, which turns into
            // 128 again, so opening and accepting the dialog does not shift the opacity.
            Put(Opacity[i], float(m.opacity[i]) * 100.0f / 255.0f);
            Follow(Opacity[i]);
        }
        // Colours 1 and 2 are the colour pane's each time the dialog opens.
        Ctl(Colors[0]).color = (env.foreground ? env.foreground() : 0) | 0xFF000000u;
        Ctl(Colors[1]).color = (env.background ? env.background() : 0xFFFFFFu) | 0xFF000000u;
        Ctl(Colors[2]).color = m.colors[2] | 0xFF000000u;
        Ctl(Chk3).checked = m.color3;
        // Has to follow the line that restores the check box, because it reads the box to decide
        // what is enabled.
        UpdateColor3Controls();
        SetPreviewChecked(m.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == Chk3) {
            UpdateColor3Controls();
            return 1;
        }
        if (s == RadS || s == Colors[0] || s == Colors[1] || s == Colors[2]) return 1;
        return 0;
    }
    void Remember() override
    {
        auto& m = Mem().tiles;
        m.square = Index(RadS) == 0;
        m.color3 = Checked(Chk3);
        m.width = RoundHalfAway(Value(NumW));
        for (size_t i = 0; i < 3; ++i) {
            m.colors[i] = Color(Colors[i]) | 0xFF000000u;
            // The opacity comes from the packed record as the byte actually used, which needs
            // UpdateCurParam to have run last. The first two colours are stored too: a reopened
            // dialog ignores them, but a repeat uses them.
            m.opacity[i] = WordByte(FCurParam.data[i + 1], 3);
        }
        m.preview = PreviewChecked();
    }

private:
    void UpdateColor3Controls()
    {
        const bool on = Checked(Chk3);
        SetEnabled(Colors[2], on);
        SetEnabled(Opacity[2], on);
        // The id after the number belongs to its slider, which has to be switched along with it.
        SetEnabled(Opacity[2] + 1, on);
    }
    int NumW, Chk3 = -1, RadS;
    std::array<int, 3> Colors{}, Opacity{};
};

// ---- clouds and rocks ----

class TFormClouds4 final : public TWordsDialog<6> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 232); }
    TFormClouds4() : TWordsDialog("雲模様・岩模様", false)
    {
        RadK = AddLabelledRadio("RadK", "種類", {"雲模様(&C)", "岩模様(&O)"});
        NumC = AddTriple("C", "コントラスト(&N)", "", 1, 1000, 1, 100);
        Center(NumC, 100);
        NumS = AddTriple("S", "柔らかさ(&S)", "", 1, 100, 1, 10);
        FCell1 = AddColor("FCell1", "色1");
        FCell2 = AddColor("FCell2", "色2");
        Ctl(FCell2).sameRow = true;
        BeginPanel("GrpSize");
        NumW = AddTriple("W", "幅(&I)", "px", 20, 10000, 20, 256);
        NumH = AddTriple("H", "高さ(&H)", "px", 20, 10000, 20, 256);
        BeginGroup("");
        CheckA = AddCheck("CheckA", "ラップアラウンド(&W)");
        ButtonD = AddButton("ButtonD", "初期値(&D)");
        ButtonR = AddButton("ButtonR", "再作成(&R)");
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        const bool wrap = Checked(CheckA);
        // Without wrap-around the size fields are greyed and the tile is the whole layer, since
        // InitControls made the layer's sides the largest values of these numbers.
        const float w = wrap ? Value(NumW) : Num(NumW).ValueMax(), h = wrap ? Value(NumH) : Num(NumH).ValueMax();
        FCurParam.data = {Color(FCell2) | 0xFF000000u,
                          Color(FCell1) | 0xFF000000u,
                          FSeed,
                          uint32_t(uint16_t(RoundHalfAway(w))) | uint32_t(uint16_t(RoundHalfAway(h))) << 16,
                          uint32_t(uint16_t(RoundHalfAway(Value(NumC)))) |
                              (Rocks() ? uint32_t(uint16_t(RoundHalfAway(Value(NumS)))) << 16 : 0u),
                          0};
    }
    void InitControls() override
    {
        const auto& m = Mem().clouds;
        FSeed = Now();
        Ctl(RadK).index = m.rocks ? 1 : 0;
        // Needs the kind's index set just above, since it enables the softness according to it.
        KindControls();
        Put(NumC, float(m.contrast[m.rocks ? 1 : 0]));
        Put(NumS, float(m.softness));
        // The tile is at most the layer; a layer narrower than the least tile makes its own width
        // the least.
        const CBlockVMTC* img = FltMngr()->BkupTC();
        // Without a layer picture both limits become 20, which pins the size at 20. A layer 12 px
        // wide gives a range from 12 to 12, so the lower limit never passes the upper one.
        const int32_t lw = img ? std::max(1, img->Width()) : 20, lh = img ? std::max(1, img->Height()) : 20;
        Num(NumW).SetValues(nullptr, float(m.w), std::min(20.0f, float(lw)), float(lw));
        Num(NumH).SetValues(nullptr, float(m.h), std::min(20.0f, float(lh)), float(lh));
        for (int n : {NumC, NumS, NumW, NumH}) Follow(n);
        Ctl(CheckA).checked = m.wrap;
        UpdateSizeControls();
        PaletteColors();
        SetPreviewChecked(m.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == RadK) {
            // The kind just left keeps its contrast at once, whatever the dialog ends with.
            Mem().clouds.contrast[Rocks() ? 0 : 1] = RoundHalfAway(Value(NumC));
            KindControls();
            Put(NumC, float(Mem().clouds.contrast[Rocks() ? 1 : 0]));
            Follow(NumC);
            return 1;
        }
        if (s == CheckA) {
            UpdateSizeControls();
            return 1;
        }
        if (s == ButtonR) {
            FSeed = Now();
            return 1;
        }
        // Restores the colours, numbers and wrap-around but leaves the kind and the seed, so the
        // same pattern is seen with the initial settings. The size numbers are still subject to
        // the range given by the layer.
        if (s == ButtonD) {
            PaletteColors();
            Put(NumC, 100);
            Put(NumS, 50);
            Put(NumW, 256);
            Put(NumH, 256);
            for (int n : {NumC, NumS, NumW, NumH}) Follow(n);
            Ctl(CheckA).checked = true;
            UpdateSizeControls();
            return 1;
        }
        if (s == FCell1 || s == FCell2) return 1;
        return 0;
    }
    void Remember() override
    {
        auto& m = Mem().clouds;
        m.color2 = Color(FCell2) | 0xFF000000u;
        m.color1 = Color(FCell1) | 0xFF000000u;
        m.rocks = Rocks();
        m.w = RoundHalfAway(Value(NumW));
        m.h = RoundHalfAway(Value(NumH));
        m.contrast[m.rocks ? 1 : 0] = RoundHalfAway(Value(NumC));
        m.wrap = Checked(CheckA);
        // The softness field is disabled for clouds, so a run with clouds leaves the value last
        // used for rocks untouched.
        if (m.rocks) m.softness = RoundHalfAway(Value(NumS));
        m.preview = PreviewChecked();
    }

private:
    bool Rocks() const { return Index(RadK) == 1; }
    void KindControls()
    {
        SetEnabled(NumS, Rocks());
        SetEnabled(NumS + 1, Rocks());
    }
    void UpdateSizeControls()
    {
        // Each number is switched together with its slider, the id after it. Must be called after
        // every change of the check box made by code.
        for (int n : {NumW, NumW + 1, NumH, NumH + 1}) SetEnabled(n, Checked(CheckA));
    }
    void PaletteColors()
    {
        const SFilterDialogEnv& env = FilterDialogEnv();
        Ctl(FCell2).color = (env.background ? env.background() : 0xFFFFFFu) | 0xFF000000u;
        Ctl(FCell1).color = (env.foreground ? env.foreground() : 0) | 0xFF000000u;
    }
    int RadK, NumC, NumS, FCell1, FCell2, NumW, NumH, CheckA, ButtonD, ButtonR;
    uint32_t FSeed = 0;
};

// Packs the six words in the same order as the dialog. With wrap-around off, the tile takes the
// size of the present layer, not of the one the dialog saw, and falls back to the remembered size
// if there is no picture. The seed is new, so a repeat draws another pattern.
bool CloudsLast(CFlt4Core& core, sFltObj6& r)
{
    const auto& m = Mem().clouds;
    const CBlockVMTC* img = core.BkupTC();
    const int32_t w = m.wrap ? m.w : (img ? img->Width() : m.w);
    const int32_t h = m.wrap ? m.h : (img ? img->Height() : m.h);
    r = {};
    r.data = {m.color2,
              m.color1,
              platform::TimeGetTime(),
              uint32_t(uint16_t(w)) | uint32_t(uint16_t(h)) << 16,
              uint32_t(uint16_t(m.contrast[m.rocks ? 1 : 0])) | (m.rocks ? uint32_t(uint16_t(m.softness)) << 16 : 0u),
              0};
    return true;
}

}  // namespace

// The caller owns the dialog returned. A null result means that the command has no dialog among
// these, which lets a caller try elsewhere.
std::unique_ptr<CFilterDialogModel> CreateRenderDialog(EFilterCommand cmd)
{
    switch (cmd) {
        case fcRadialBlur: return std::make_unique<TFormRadialBlur4>();
        case fcFloor: return std::make_unique<TFormFloor4>();
        case fcPlasma: return std::make_unique<TFormPlasma4>();
        case fcScale: return std::make_unique<TFormScale4>();
        case fcTiles: return std::make_unique<TFormTiles4>();
        case fcCloudsRocks: return std::make_unique<TFormClouds4>();
        default: return nullptr;
    }
}

// Fills the member of out that belongs to the command: obj2, floor, obj4 or obj6. The result must
// be read together with handled: false with handled true means the command belongs here but no
// parameters could be made, while false with handled false means another function has to deal with
// it.
bool GetRenderLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled)
{
    handled = true;
    switch (cmd) {
        case fcRadialBlur: return RadialBlurLast(core, out.obj2);
        case fcFloor: return FloorLast(core, out.floor);
        case fcPlasma: {
            const auto& m = Mem().plasma;
            // A new seed is taken for each repeat, so the settings stay the same but the pattern
            // differs.
            out.obj4 = PlasmaRecord(platform::TimeGetTime(), m.mono, float(m.contrast), m.mode, float(m.opacity));
            return true;
        }
        case fcScale: return ScaleLast(core, out.obj4);
        case fcTiles: {
            const auto& m = Mem().tiles;
            out.obj4 = TilesRecord(m.square, m.color3, float(m.width), m.colors, m.opacity);
            return true;
        }
        case fcCloudsRocks: return CloudsLast(core, out.obj6);
        default: handled = false; return false;
    }
}

// Assigning a fresh value puts every block back to its initial settings and also frees the floor
// textures kept from image files. References obtained from Mem() stay valid, since the object
// itself is not replaced.
void ResetRenderDialogMemory() { Mem() = SRenderMemory{}; }
