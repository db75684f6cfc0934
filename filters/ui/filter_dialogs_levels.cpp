// Levels and threshold: input and output levels per channel over a histogram of the area the
// filter will change, with the automatic adjustments read from that histogram.
#include <algorithm>
#include <array>

#include "document/flow_image.h"
#include "document/layer_data.h"
#include "filters/ui/filter_dialog_units.h"
#include "filters/ui/levels_controls.h"

namespace {

// The five quantities of a channel: input minimum, middle x 100, input maximum, output minimum,
// output maximum.
using TChannelLevels = std::array<uint8_t, 5>;
// The middle is stored times 100, so 100 stands for 1.00. The field's upper limit of 1.99 becomes
// 199 and still fits a byte.
constexpr TChannelLevels kDefaultLevels{0, 100, 255, 0, 255};

// Channels are indexed as in the combo box: 0 is RGB, then 1 to 3 are R, G and B. The same number
// picks the byte within each parameter word.
struct SLevelsMemory {
    struct {
        std::array<TChannelLevels, 4> channels{kDefaultLevels, kDefaultLevels, kDefaultLevels, kDefaultLevels};
        bool linear = true, preview = true;
    } levels;
    struct {
        uint8_t threshold = 128;
        bool preview = true;
    } threshold;
};

SLevelsMemory& Mem()
{
    static SLevelsMemory m;
    return m;
}

// The parameters are laid out by quantity, not by channel: word k holds quantity k, and byte c of
// it belongs to channel c. The middle of G (k = 1, c = 2) is thus byte 2 of data[1]. Word 5 is
// left alone, as it carries the linear flag.
void SetLevels(sFltObj6& r, int c, const TChannelLevels& v)
{
    for (int k = 0; k < 5; ++k) r.data[size_t(k)] = WithByte(r.data[size_t(k)], c, v[size_t(k)]);
}

// ---- levels ----

class TFormLevels4 final : public TWordsDialog<6> {
public:
    SFilterLayout Layout() const override { return DesignedLayout(424, 240, 320, {{15, 12, 290, 220}}); }
    TFormLevels4() : TWordsDialog("レベル補正", false)
    {
        BeginGroup(" ", "GroupBoxC");
        CmbC = AddCombo("CmbC", "チャンネル(&C)", {"RGB", "R", "G", "B"});
        NumIMin = AddNum("EditIMin", "入力レベル(&I)", "", 0, 255, 0, 0);
        NumIMid = AddNum("EditIMid", "", "", 0.01f, 1.99f, 1, 1, 0.01f, "%1.2f");
        NumIMax = AddNum("EditIMax", "", "", 0, 255, 255, 255);
        HistogramI = AddCustom("HistogramI");
        TrackI = AddCustom("TrackI");
        NumOMin = AddNum("EditOMin", "出力レベル(&O)", "", 0, 255, 0, 0);
        NumOMax = AddNum("EditOMax", "", "", 0, 255, 255, 255);
        TrackO = AddCustom("TrackO");
        BeginGroup("");
        ButtonD = AddButton("ButtonD", "初期値(&R)");
        ButtonA = AddButton("ButtonA", "自動調整(&A)");
        ChkL = AddCheck("ChkL", "リニア(&L)");
        Ctl(ChkL).place = {320, 216, 88, 20};
        // In the group box: the channel and the input levels above the histogram, the input
        // slider under it with its handles over the columns, the output levels and their slider.
        PlaceRow(CmbC, 4, 80);
        PlaceRow(NumIMin, 26);
        Ctl(NumIMid).place = {kLevelsFieldX + kLevelsFieldStep, 26, 0, kLevelsRowH};
        Ctl(NumIMax).place = {kLevelsFieldX + 2 * kLevelsFieldStep, 26, 0, kLevelsRowH};
        Ctl(HistogramI).place = {15, 48, 259, 102};
        Ctl(TrackI).place = {12, 152, 264, 12};
        PlaceRow(NumOMin, 170);
        Ctl(NumOMax).place = {kLevelsFieldX + kLevelsFieldStep, 170, 0, kLevelsRowH};
        Ctl(TrackO).place = {12, 196, 264, 12};
        FTrackO.SetTrackbarType(ltOutput);
        // The bounds repeat the 264 x 12 given to TrackI and TrackO above; change both together,
        // or the handles no longer match the space the sliders take up.
        FTrackI.SetBounds(264, 12);
        FTrackO.SetBounds(264, 12);
        // The callbacks capture this, and the sliders are members of the dialog, so the dialog
        // must stay at one address once built. A drag then arrives in ControlChanged as TrackI or
        // TrackO.
        FTrackI.OnChange = [this] { ValueChange(TrackI); };
        FTrackO.OnChange = [this] { ValueChange(TrackO); };
    }
    CHistogram* HistogramCtl(int id) override { return id == HistogramI ? &FHistogram : nullptr; }
    CLevelsTrackbar* LevelsCtl(int id) override
    {
        return id == TrackI ? &FTrackI : id == TrackO ? &FTrackO : nullptr;
    }

    void UpdateCurParam() override
    {
        // Only the shown channel is read from the controls; the others keep their values.
        SetLevels(FCurParam, Index(CmbC),
                  {uint8_t(RoundHalfAway(Value(NumIMin))), uint8_t(RoundHalfAway(Value(NumIMid) * 100.0f)),
                   uint8_t(RoundHalfAway(Value(NumIMax))), uint8_t(RoundHalfAway(Value(NumOMin))),
                   uint8_t(RoundHalfAway(Value(NumOMax)))});
        FCurParam.data[5] = Checked(ChkL) ? 1 : 0;
    }
    void InitControls() override
    {
        const CFlt4Core& core = *FltMngr();
        FHistogram.SetParams(&core.FlowImage()->Image(), core.LayerData()->viewPos, core.MaskRect(), core.MaskData());
        Ctl(CmbC).index = 0;
        FHistogram.SetHistogramType(HISTOGRAM_RGB);
        FTrackO.SetChannel(lcRGB);
        // The dialog opens on neutral levels: only the linear and preview settings come from
        // memory. The remembered channel levels serve GetLevelsLastParams.
        ResetLevels();
        SetPreviewChecked(Mem().levels.preview);
    }
    // Switching channels loads that channel's bytes from FCurParam into the shared fields.
    // UpdateNow is raised meanwhile, because UpdateCurParam reads all five fields into the
    // selected channel, and a half-loaded set would overwrite the new channel with numbers of the
    // old one. A single Changed follows once all fields agree.
    bool OwnEvent(int id) override
    {
        if (id != CmbC) return false;
        const bool was = UpdateNow;
        UpdateNow = true;
        // A combo box without a selection gives a negative index, which is taken as RGB here.
        const int c = std::clamp(Index(CmbC), 0, 3);
        Put(NumIMin, WordByte(FCurParam.data[0], c));
        Put(NumIMid, float(WordByte(FCurParam.data[1], c)) / 100.0f);
        Put(NumIMax, WordByte(FCurParam.data[2], c));
        Put(NumOMin, WordByte(FCurParam.data[3], c));
        Put(NumOMax, WordByte(FCurParam.data[4], c));
        // Both casts rely on the enumerations counting in the combo box's order, RGB, R, G, B.
        FHistogram.SetHistogramType(eHistogramType(c));
        FTrackO.SetChannel(TLevelsChannel(c));
        HandlesFollow();
        UpdateNow = was;
        Changed();
        return true;
    }
    int ControlChanged(int s) override
    {
        if (s == NumIMin) {
            // A typed minimum may pass the maximum for a while. With a maximum of 100, typing 120
            // leaves the slider where it is, and EditExit settles the pair. Correcting it here
            // would disturb numbers that are only half typed.
            if (Value(NumIMax) > Value(NumIMin)) {
                Put(NumIMin, std::min(Value(NumIMin), Value(NumIMax) - 1));
                FTrackI.SetPosition(ltpMin, Num(NumIMin).Position());
            }
            return 2;
        }
        if (s == NumIMid) {
            FTrackI.SetPosition(ltpMid, Num(NumIMid).Position());
            return 2;
        }
        if (s == NumIMax) {
            if (Value(NumIMax) > Value(NumIMin)) {
                Put(NumIMax, std::max(Value(NumIMax), Value(NumIMin) + 1));
                FTrackI.SetPosition(ltpMax, Num(NumIMax).Position());
            }
            return 2;
        }
        // Unlike the input pair, the two output ends are not compared with each other here, so a
        // minimum above the maximum is accepted.
        if (s == NumOMin || s == NumOMax) {
            FTrackO.SetPosition(s == NumOMin ? ltpMin : ltpMax, Num(s).Position());
            return 2;
        }
        if (s == TrackI) {
            switch (FTrackI.ChangePart()) {
                case ltpMin:
                    Num(NumIMin).setPosition(FTrackI.PositionMin());
                    // A dragged handle stops short of the other one: with the maximum at 100,
                    // pulling the minimum to 100 or beyond sets it to 99 and moves the handle
                    // back. This differs from EditExit, where the field just typed wins and the
                    // other gives way.
                    if (!(Value(NumIMax) > Value(NumIMin))) {
                        Put(NumIMin, Value(NumIMax) - 1);
                        FTrackI.SetPosition(ltpMin, Num(NumIMin).Position());
                    }
                    break;
                case ltpMax:
                    Num(NumIMax).setPosition(FTrackI.PositionMax());
                    if (!(Value(NumIMin) < Value(NumIMax))) {
                        Put(NumIMax, Value(NumIMin) + 1);
                        FTrackI.SetPosition(ltpMax, Num(NumIMax).Position());
                    }
                    break;
                case ltpMid: Num(NumIMid).setPosition(FTrackI.PositionMid()); break;
                default: break;
            }
            return 2;
        }
        if (s == TrackO) {
            if (FTrackO.ChangePart() == ltpMin) Num(NumOMin).setPosition(FTrackO.PositionMin());
            if (FTrackO.ChangePart() == ltpMax) Num(NumOMax).setPosition(FTrackO.PositionMax());
            return 2;
        }
        if (s == ChkL) return 1;
        if (s == ButtonD) {
            ResetLevels();
            return 1;
        }
        if (s == ButtonA) {
            // The reset comes first because it clears FCurParam. The loop then writes R, G and B
            // only, so the RGB channel keeps its neutral levels and the adjustment is not applied
            // twice.
            ResetLevels();
            const int32_t lo[] = {FHistogram.MinR(), FHistogram.MinG(), FHistogram.MinB()};
            const int32_t hi[] = {FHistogram.MaxR(), FHistogram.MaxG(), FHistogram.MaxB()};
            for (int c = 1; c <= 3; ++c) {
                const int32_t l = lo[c - 1], h = hi[c - 1];
                TChannelLevels v = kDefaultLevels;
                // Keeps the minimum below the maximum even when a channel holds a single value. A
                // range of 50 to 200 is used as it is; 128 alone gives 127 and 129, 0 alone gives
                // 0 and 1, and 255 alone gives 254 and 255.
                v[0] = uint8_t(std::max(0, std::min(l, (l + h - 1) / 2)));
                v[2] = uint8_t(std::min(255, std::max(l + 1, h)));
                SetLevels(FCurParam, c, v);
            }
            return 1;
        }
        return 0;
    }
    // Settles an input pair that typing left crossed or equal, by moving the field that was not
    // edited. A minimum of 120 typed against a maximum of 100 raises the maximum to 121; a maximum
    // of 100 typed against a minimum of 120 lowers the minimum to 99.
    void EditExit(int id) override
    {
        if (Value(NumIMax) > Value(NumIMin)) return;
        if (id == NumIMin) Num(NumIMax).setValue(std::max(Value(NumIMax), Value(NumIMin) + 1));
        if (id == NumIMax) Num(NumIMin).setValue(std::min(Value(NumIMin), Value(NumIMax) - 1));
        // Both handles move with events quiet, so the parameters are updated once, from the
        // settled pair.
        const bool was = UpdateNow;
        UpdateNow = true;
        FTrackI.SetPosition(ltpMin, Num(NumIMin).Position());
        FTrackI.SetPosition(ltpMax, Num(NumIMax).Position());
        UpdateNow = was;
        Changed();
    }
    // Reads FCurParam rather than the fields, because the fields show one channel and all four
    // have to be kept.
    void Remember() override
    {
        auto& m = Mem().levels;
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 5; ++k) m.channels[size_t(c)][size_t(k)] = WordByte(FCurParam.data[size_t(k)], c);
        m.linear = WordByte(FCurParam.data[5], 0) != 0;
        m.preview = PreviewChecked();
    }

private:
    static constexpr int kLevelsLabelX = 12, kLevelsFieldX = 88, kLevelsFieldStep = 54, kLevelsRowH = 20;
    // A control with its caption on a row of the group box, the caption left of it.
    void PlaceRow(int id, int y, int w = 0)
    {
        Ctl(id).place = {kLevelsFieldX, y, w, kLevelsRowH};
        Ctl(id).labelPlace = {kLevelsLabelX, y, kLevelsFieldX - kLevelsLabelX - 6, kLevelsRowH};
    }
    // Puts every channel back to neutral, not just the shown one, so the fields are right
    // whichever channel is selected. The linear box returns to its remembered state, and since
    // clearing FCurParam also zeroed word 5, the flag is only right again after UpdateCurParam has
    // read the box.
    void ResetLevels()
    {
        FCurParam = {};
        for (int c = 0; c < 4; ++c) SetLevels(FCurParam, c, kDefaultLevels);
        Put(NumIMin, 0);
        Put(NumIMid, 1.0f);
        Put(NumIMax, 255);
        Put(NumOMin, 0);
        Put(NumOMax, 255);
        HandlesFollow();
        Ctl(ChkL).checked = Mem().levels.linear;
    }
    // Positions are taken from the number fields, so those must be set before the call.
    void HandlesFollow()
    {
        // Set with the change events quiet: the handles show the numbers.
        const bool was = UpdateNow;
        UpdateNow = true;
        FTrackI.SetPosition(ltpMid, Num(NumIMid).Position());
        FTrackI.SetPosition(ltpMin, Num(NumIMin).Position());
        FTrackI.SetPosition(ltpMax, Num(NumIMax).Position());
        FTrackO.SetPosition(ltpMin, Num(NumOMin).Position());
        FTrackO.SetPosition(ltpMax, Num(NumOMax).Position());
        // Restores the earlier state instead of clearing the flag, since OwnEvent calls this with
        // events already quiet and needs them to stay so.
        UpdateNow = was;
    }

    int CmbC, NumIMin, NumIMid, NumIMax, HistogramI, TrackI, NumOMin, NumOMax, TrackO, ButtonD, ButtonA, ChkL;
    CHistogram FHistogram;
    CLevelsTrackbar FTrackI, FTrackO;
};

// ---- threshold ----

class TFormThreshold4 final : public TWordsDialog<2> {
public:
    // The histogram at 15, 36 with its slider at 12, 144.
    SFilterLayout Layout() const override { return DesignedLayout(392, 164, 288, {{12, 13, 268, 0}}); }
    TFormThreshold4() : TWordsDialog("モノクロ 2 階調", false)
    {
        NumT = AddNum("EditT", "しきい値(&T)", "", 1, 255, 128, 128);
        HistogramY = AddCustom("HistogramY");
        TrackT = AddTrack(NumT, "TrackT");
        Ctl(TrackT).under = HistogramY;
        Ctl(TrackT).underGap = 6;
        ButtonD = AddButton("ButtonD", "初期値(&D)");
        ButtonA = AddButton("ButtonA", "自動調整(&A)");
    }
    CHistogram* HistogramCtl(int id) override { return id == HistogramY ? &FHistogram : nullptr; }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // Byte 0 is the threshold, which Remember reads back from the same place. The second byte
        // is 1 here, while GetLevelsLastParams leaves it 0.
        FCurParam.data[0] = PackBytes(uint8_t(RoundHalfAway(Value(NumT))), 1, 0, 0);
    }
    void InitControls() override
    {
        Put(NumT, Mem().threshold.threshold);
        Follow(NumT);
        const CFlt4Core& core = *FltMngr();
        FHistogram.SetParams(&core.FlowImage()->Image(), core.LayerData()->viewPos, core.MaskRect(), core.MaskData());
        SetPreviewChecked(Mem().threshold.preview);
    }
    int ControlChanged(int s) override
    {
        // A negative result means that CommonTriple did not deal with this control, and the
        // buttons are tried next.
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == ButtonA || s == ButtonD) {
            // The middle of the luminance range.
            Put(NumT, s == ButtonD ? 128.0f : float((FHistogram.MinY() + FHistogram.MaxY() - 1) / 2 + 1));
            Follow(NumT);
            return 1;
        }
        return 0;
    }
    void Remember() override { Mem().threshold = {WordByte(FCurParam.data[0], 0), PreviewChecked()}; }

private:
    int NumT, HistogramY, TrackT, ButtonD, ButtonA;
    CHistogram FHistogram;
};

}  // namespace

std::unique_ptr<CFilterDialogModel> CreateLevelsDialog(EFilterCommand cmd)
{
    if (cmd == fcLevels) return std::make_unique<TFormLevels4>();
    if (cmd == fcThreshold) return std::make_unique<TFormThreshold4>();
    return nullptr;
}

// Both commands can be rebuilt from memory alone, without the core, so a handled command is also
// ready to run and one value serves for both answers.
bool GetLevelsLastParams(EFilterCommand cmd, CFlt4Core&, SFilterParams& out, bool& handled)
{
    handled = cmd == fcLevels || cmd == fcThreshold;
    if (cmd == fcLevels) {
        out.obj6 = {};
        // Packs the remembered levels through the same SetLevels as the dialog, which keeps the
        // byte layout identical for a repeated run.
        for (int c = 0; c < 4; ++c) SetLevels(out.obj6, c, Mem().levels.channels[size_t(c)]);
        out.obj6.data[5] = Mem().levels.linear ? 1 : 0;
    } else if (cmd == fcThreshold) {
        // The loader's second byte stays 0: the algorithm's other table loop, the same pixels.
        out.obj2 = {};
        out.obj2.data[0] = Mem().threshold.threshold;
    }
    return handled;
}

void ResetLevelsDialogMemory() { Mem() = SLevelsMemory{}; }
