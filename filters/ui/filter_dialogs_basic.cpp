// The dialogs of the tone adjustments, the blurs, sharpening, noise and stylise filters and the
// simple distortions: each a few numbers with their sliders, check boxes and buttons over a record
// of plain words, the values it remembers at OK and the loader that rebuilds its record from them.
#include <algorithm>
#include <numbers>

#include "document/layer_data.h"
#include "filters/ui/filter_dialog_units.h"
#include "filters/ui/preview_frame_model.h"
#include "platform/clock.h"

namespace {

// The values each dialog keeps from its last OK, as the program starts with them.
struct SBasicMemory {
    // Remember fills each of these structs with a braced list in declaration order, so the order
    // of the fields matters: swapping two of one type, such as b and c, would still compile and
    // exchange the remembered values.
    struct {
        int32_t b = 0, c = 0;
        bool linear = false, preview = true;
    } contrast;
    struct {
        int32_t d = 8, r = 18, g = 72, b = 0;
        bool preview = true;
    } halftone;
    struct {
        int32_t range = 1, mode = 0;
        bool radial = false, preview = true;
    } diffuse;
    struct {
        int32_t angle = 120, amount = 100;
        float height = 3.0f;
        bool preview = true;
    } emboss;
    struct {
        float r = 1, g = 1, b = 1;
        bool sync = false, preview = true;
    } gamma;
    struct {
        int32_t h = 0, s = 0, l = 0;
        bool mono = false, linear = false, preview = true;
    } hls;
    struct {
        int32_t size = 16;
        bool preview = true;
    } mosaic;
    struct {
        int32_t radius = 8;
        bool preview = true;
    } median;
    // Here the preview starts off, unlike in the other groups, until an OK stores another state.
    struct {
        int32_t angle = 0, distance = 1;
        bool preview = false;
    } motion;
    struct {
        int32_t amount = 1;
        bool grey = false, preview = true;
    } noise;
    struct {
        uint8_t mode = 0;
        bool preview = true;
    } polar;
    struct {
        int32_t levels = 4;
        bool preview = true;
    } posterize;
    // angle is the record's own word, a float with its sign already turned, and b2 and b3 are
    // bytes 2 and 3 of the second word, so the repeat copies all three back without converting
    // them.
    struct {
        uint32_t angle = FloatWord(0.0f);
        uint8_t b2 = 0, b3 = 0;
        bool preview = true;
    } rotate;
    struct {
        float amount = 0.3f;
        bool preview = true;
    } sharpen;
    // The counts and strengths are bytes because the record packs the four into one word; phase is
    // in radians, which InitControls turns back into degrees.
    struct {
        uint8_t vCount = 1, vStrength = 10, hCount = 1, hStrength = 10;
        float phase = 0;
        bool preview = true;
    } wave;
    struct {
        // The whole number nearest the radius of the last OK: the dialog reopens at it (at least its
        // minimum of 0.1) and a repeat runs it, 0 included.
        float radius = 1.0f;
        bool preview = true;
    } gauss;
    struct {
        int32_t angle = 50;
        bool preview = true;
    } twirl;
};

// The static is made on the first call and shared by the dialogs, the loader and the reset. Values
// that have to reach the next dialog or a repeat go through here, as the model they were set in is
// gone by then.
SBasicMemory& Mem()
{
    static SBasicMemory m;
    return m;
}

// ---- brightness and contrast ----

class TFormBrightnessContrast4 final : public TWordsDialog<4> {
public:
    // LayoutOfHeight names the base class's Layout explicitly, so calling it from this override
    // does not recurse.
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 132); }
    TFormBrightnessContrast4() : TWordsDialog("明るさ・コントラスト", false)
    {
        NumB = AddTriple("B", "明るさ(&B)", "", -100, 100, 0, 0, 1, ftkBar, true, "%1.0f", 5);
        NumC = AddTriple("C", "コントラスト(&C)", "", -100, 100, 0, 0, 1, ftkBar, true, "%1.0f", 5);
        ChkL = AddCheck("ChkL", "リニア(&L)");
        ButtonD = AddButton("ButtonD", "初期値(&R)");
    }
    // Word 3 stays 0 from the clearing, as in the record the repeat builds. A negative number goes
    // in as two's complement: -20 becomes 0xFFFFFFEC.
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data[0] = RoundWord(Value(NumB));
        FCurParam.data[1] = RoundWord(Value(NumC));
        FCurParam.data[2] = Checked(ChkL) ? 1 : 0;
    }
    void InitControls() override
    {
        // Always 0 and 0, whatever was applied last.
        Put(NumB, 0);
        Put(NumC, 0);
        Follow(NumB);
        Follow(NumC);
        Ctl(ChkL).checked = Mem().contrast.linear;
        SetPreviewChecked(Mem().contrast.preview);
    }
    int ControlChanged(int s) override
    {
        // CommonTriple answers 2 for a number or slider and -1 for other senders, so r >= 0 means
        // the pair is already in step and the preview waits for the debounce. Only the check box
        // and the button reach the tests below.
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == ChkL) return 1;
        // Follow has to come after Put, because the slider takes its place from the number's new
        // value. The single 1 then previews the whole reset at once.
        if (s == ButtonD) {
            Put(NumB, 0);
            Put(NumC, 0);
            Follow(NumB);
            Follow(NumC);
            Ctl(ChkL).checked = false;
            return 1;
        }
        return 0;
    }
    // b and c are stored for the repeat alone, since InitControls opens at 0; linear also sets the
    // check box of the next dialog.
    void Remember() override
    {
        Mem().contrast = {RoundHalfAway(Value(NumB)), RoundHalfAway(Value(NumC)), Checked(ChkL), PreviewChecked()};
    }

private:
    int NumB, NumC, ChkL, ButtonD;
};

// ---- colour halftone ----

class TFormColorHalftone4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 432); }
    TFormColorHalftone4() : TWordsDialog("カラーハーフトーン", true)
    {
        NumD = AddTriple("D", "直径(&D)", "px", 3, 255, 3, 8);
        BeginGroup("角度");
        NumR = AddTriple("R", "&R", "°", -999, 999, 0, 0, 1, ftkDial);
        NumG = AddTriple("G", "&G", "°", -999, 999, 0, 0, 1, ftkDial);
        NumB = AddTriple("B", "&B", "°", -999, 999, 0, 0, 1, ftkDial);
        BeginGroup("");
        // The limits of 999 let an angle beyond half a turn be typed, and Wrap brings it into
        // -180..180: 270 becomes -90.
        for (int n : {NumR, NumG, NumB}) Wrap(n, -180, 180);
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // The diameter comes first, then the angles of R, G and B; the loader writes the same
        // order.
        FCurParam.data = {RoundWord(Value(NumD)), RoundWord(Value(NumR)), RoundWord(Value(NumG)),
                          RoundWord(Value(NumB))};
    }
    void InitControls() override
    {
        const auto& m = Mem().halftone;
        Put(NumD, float(m.d));
        Put(NumR, float(m.r));
        Put(NumG, float(m.g));
        Put(NumB, float(m.b));
        for (int n : {NumD, NumR, NumG, NumB}) Follow(n);
        // The switch opens off; the remembered state only stands for the last preview.
        PrePreview = m.preview;
    }
    // A sender that is neither number nor slider gives -1, which max turns into 0, no preview; the
    // pairs keep their 2.
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    // This rounds with the same RoundHalfAway that RoundWord uses, so a repeat runs the whole
    // numbers the record held at OK: 17.5 is 18 in both.
    void Remember() override
    {
        Mem().halftone = {RoundHalfAway(Value(NumD)), RoundHalfAway(Value(NumR)), RoundHalfAway(Value(NumG)),
                          RoundHalfAway(Value(NumB)), PreviewChecked()};
    }

private:
    int NumD, NumR, NumG, NumB;
};

// ---- diffuse ----

class TFormDifuse4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 412); }
    TFormDifuse4() : TWordsDialog("拡散", true)
    {
        NumR = AddTriple("R", "範囲(&A)", "", 1, 255, 1, 1);
        RadM = AddRadio("RadM", "モード", {"通常(&N)", "比較(暗)(&D)", "比較(明)(&L)"});
        ChkS = AddCheck("ChkS", "放射線状(&S)");
        ButtonR = AddButton("ButtonR", "再作成(&R)");
    }
    // The seed is only copied here. Reading the clock at each rebuild would make the record differ
    // from the previewed one although no control had moved. Word 3 carries the radial flag in byte
    // 0 and the layer's lock in byte 2.
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data[0] = RoundWord(Value(NumR));
        FCurParam.data[1] = uint32_t(Index(RadM));
        FCurParam.data[2] = FSeed;
        FCurParam.data[3] = PackBytes(Checked(ChkS) ? 1 : 0, 0, Lock(), 0);
    }
    void InitControls() override
    {
        // One seed serves the dialog from its opening until ButtonR takes a new one.
        FSeed = Now();
        const auto& m = Mem().diffuse;
        Put(NumR, float(m.range));
        Follow(NumR);
        Ctl(RadM).index = m.mode;
        Ctl(ChkS).checked = m.radial;
        SetPreviewChecked(m.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == RadM || s == ChkS) return 1;
        if (s == ButtonR) {
            // The new clock value is the only change in the record, and it is what lets
            // IsParamChanged see a difference. Two clicks within the same millisecond give the
            // same seed.
            FSeed = Now();
            return 1;
        }
        return 0;
    }
    // The seed is not among the remembered values; the loader takes one from the clock at each
    // repeat.
    void Remember() override
    {
        Mem().diffuse = {RoundHalfAway(Value(NumR)), Index(RadM), Checked(ChkS), PreviewChecked()};
    }

private:
    int NumR, RadM, ChkS, ButtonR;
    uint32_t FSeed = 0;
};

// ---- emboss ----

class TFormEmboss4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 380); }
    TFormEmboss4() : TWordsDialog("エンボス", true)
    {
        NumA = AddTriple("A", "角度(&A)", "°", -999, 999, 0, 0, 1, ftkDial);
        Wrap(NumA, -180, 180);
        NumH = AddTriple("H", "高さ(&H)", "px", 0.1f, 100, 1, 1, 1, ftkBar, false, "%0.6g");
        NumM = AddTriple("M", "量(&M)", "%", 1, 500, 100, 100);
        // Center is given 100, the default amount, whereas the plain middle of 1..500 would be
        // 250.5.
        Center(NumM, 100);
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // The shown angle goes in with its sign turned: 120 becomes -120, stored as 0xFFFFFF88.
        // The height stays a float, so 0.1 px is not lost, while the amount is rounded to a whole
        // number.
        FCurParam.data[0] = RoundWord(-Value(NumA));
        FCurParam.data[1] = FloatWord(Value(NumH));
        FCurParam.data[2] = RoundWord(Value(NumM));
    }
    void InitControls() override
    {
        const auto& m = Mem().emboss;
        Put(NumA, float(m.angle));
        Put(NumH, m.height);
        Put(NumM, float(m.amount));
        for (int n : {NumA, NumH, NumM}) Follow(n);
        SetPreviewChecked(m.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    // Angle and amount come back out of the record, so this counts on UpdateCurParam having run
    // after the last change. The list follows the struct, with amount before height, not the order
    // of the record's words.
    void Remember() override
    {
        // The angle as shown: the record holds it negated.
        Mem().emboss = {-WordInt(FCurParam.data[0]), WordInt(FCurParam.data[2]), Value(NumH), PreviewChecked()};
    }

private:
    int NumA, NumH, NumM;
};

// ---- colour balance ----

class TFormGamma4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 160); }
    TFormGamma4() : TWordsDialog("カラーバランス", false)
    {
        // The three triples are made alike in range, step and centre, which is what lets
        // synchronised sliders share one position. Center is given 1, the value from which halving
        // to 0.5 and doubling to 2 are equal factors.
        for (const char* c : {"R", "G", "B"}) {
            const int n = AddTriple(c, std::string("&") + c, "", 0.5f, 2.0f, 1, 1, 0.01f, ftkBar, true, "%.6g", 6);
            Center(n, 1.0f);
            Nums.push_back(n);
        }
        ChkS = AddCheck("ChkS", "トラックバーの同期(&S)");
        // Ticking the box leaves the three values as they are; they come together at the next
        // change of a number or slider, so the tick itself needs no preview.
        Ctl(ChkS).silent = true;
        ButtonD = AddButton("ButtonD", "初期値(&E)");
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        for (size_t i = 0; i < 3; ++i) FCurParam.data[i] = FloatWord(Value(Nums[i]));
    }
    // Each colour opens at the neutral 1; the remembered r, g and b are read by the repeat only.
    void InitControls() override
    {
        for (int n : Nums) {
            Put(n, 1.0f);
            Follow(n);
        }
        Ctl(ChkS).checked = Mem().gamma.sync;
        SetPreviewChecked(Mem().gamma.preview);
    }
    int ControlChanged(int s) override
    {
        // This is tested before the synchronisation so that the button resets in either state of
        // the check box. Past it, a ticked box has its senders handled here without CommonTriple.
        if (s == ButtonD) {
            for (int n : Nums) {
                Put(n, 1.0f);
                Follow(n);
            }
            Ctl(ChkS).checked = false;
            return 1;
        }
        if (!Checked(ChkS)) return std::max(CommonTriple(s), 0);
        for (int n : Nums) {
            if (s == n) {
                // The other two take this value; every slider follows its number.
                for (int o : Nums)
                    if (o != n) Put(o, Value(n));
                // With G typed as 1.5, R and B are put to 1.5 first and then all three sliders are
                // placed. G's own slider is included because CommonTriple has not run for it.
                for (int o : Nums) Follow(o);
                return 2;
            }
            if (s == Ctl(n).pair) {
                // A dragged slider works the other way round: its position goes to all three
                // sliders and the numbers are read from it. No Follow comes after, so the sliders
                // stay exactly where the drag put them.
                const float p = Ctl(s).position;
                for (int o : Nums) Ctl(Ctl(o).pair).position = p;
                for (int o : Nums) Num(o).setPosition(p);
                return 2;
            }
        }
        return 0;
    }
    void Remember() override
    {
        Mem().gamma = {Value(Nums[0]), Value(Nums[1]), Value(Nums[2]), Checked(ChkS), PreviewChecked()};
    }

private:
    std::vector<int> Nums;
    int ChkS, ButtonD;
};

// ---- hue and saturation ----

class TFormHueSaturation4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 160); }
    TFormHueSaturation4() : TWordsDialog("色相・彩度", false)
    {
        NumH = AddTriple("H", "色相(&H)", "", -999, 999, 0, 0, 1, ftkBar, true, "%1.0f", 5);
        Wrap(NumH, -180, 180);
        NumS = AddTriple("S", "彩度(&S)", "", -100, 100, 0, 0, 1, ftkBar, true, "%1.0f", 4);
        NumL = AddTriple("L", "明度(&L)", "", -100, 100, 0, 0, 1, ftkBar, true, "%1.0f", 4);
        ChkM = AddCheck("ChkM", "モノトーン(&C)");
        ChkL = AddCheck("ChkL", "リニア(&I)");
        ButtonD = AddButton("ButtonD", "初期値(&R)");
    }
    // Both flags share word 3, mono in byte 0 and linear in byte 1.
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data = {RoundWord(Value(NumH)), RoundWord(Value(NumS)), RoundWord(Value(NumL)),
                          PackBytes(Checked(ChkM) ? 1 : 0, Checked(ChkL) ? 1 : 0, 0, 0)};
    }
    // The limits go back to -100..100 before the zeros are put, because the slider is placed by
    // the range in force: 0 is the middle of -100..100 but the lower end of 0..100. The remembered
    // mono, h, s and l feed the repeat only.
    void InitControls() override
    {
        Ctl(ChkM).checked = false;
        MonoRange(false);
        for (int n : {NumH, NumS, NumL}) {
            Put(n, 0);
            Follow(n);
        }
        Ctl(ChkL).checked = Mem().hls.linear;
        SetPreviewChecked(Mem().hls.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == ChkM) {
            // The saturation is read again from the unmoved slider in the new range.
            MonoRange(Checked(ChkM));
            // NumS + 1 is the slider made together with the number. As the same position stands
            // for another saturation in the new range, ticking the box can change the picture
            // twice over, by the flag and by the value.
            Num(NumS).setPosition(Ctl(NumS + 1).position);
            return 1;
        }
        if (s == ChkL) return 1;
        if (s == ButtonD) {
            Ctl(ChkM).checked = false;
            MonoRange(false);
            Num(NumS).setPosition(Ctl(NumS + 1).position);
            Ctl(ChkL).checked = false;
            // The zeros come last, once the limits are back, and replace the saturation just read
            // from the slider.
            for (int n : {NumH, NumS, NumL}) {
                Put(n, 0);
                Follow(n);
            }
            return 1;
        }
        return 0;
    }
    void Remember() override
    {
        Mem().hls = {RoundHalfAway(Value(NumH)), RoundHalfAway(Value(NumS)), RoundHalfAway(Value(NumL)),
                     Checked(ChkM), Checked(ChkL), PreviewChecked()};
    }

private:
    // Only the limits change: the present value is handed back in, and the lower limit becomes 0
    // with mono and -100 without. The callers set the saturation afterwards, by Put or from the
    // slider's position.
    void MonoRange(bool mono)
    {
        TNumMngr& s = Num(NumS);
        s.SetValues(nullptr, s.Value(), mono ? 0.0f : -100.0f, 100.0f);
    }
    int NumH, NumS, NumL, ChkM, ChkL, ButtonD;
};

// ---- one number over a record of two words: mosaic, median, posterize, twirl ----

class TFormMosaic4 final : public TWordsDialog<2> {
public:
    TFormMosaic4() : TWordsDialog("モザイク", true) { NumL = AddTriple("L", "サイズ(&C)", "px", 2, 255, 2, 2, 1, ftkBar, false, "%1.0f", 4); }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // Adding 0.5 and cutting off the fraction rounds to the nearest whole number, which works
        // because the range starts at 2: 16.4 gives 16 and 16.5 gives 17. A range with negative
        // values would need RoundHalfAway instead.
        FCurParam.data = {uint32_t(int32_t(Value(NumL) + 0.5f)), Lock()};
    }
    void InitControls() override
    {
        Put(NumL, float(Mem().mosaic.size));
        Follow(NumL);
        SetPreviewChecked(Mem().mosaic.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    // The size is taken from the record, already rounded, so the repeat gets the same word as the
    // run at OK.
    void Remember() override { Mem().mosaic = {WordInt(FCurParam.data[0]), PreviewChecked()}; }

private:
    int NumL;
};

// Packs its record into one word, the radius in byte 0 and the lock in byte 1, where the mosaic
// gives each a word of its own. The radius fits because its range ends at 100; a limit above 255
// would lose the upper bits in the cast.
class TFormMedian4 final : public TWordsDialog<2> {
public:
    TFormMedian4() : TWordsDialog("明るさの中間値", true) { NumL = AddTriple("L", "半径(&R)", "px", 1, 100, 1, 1, 1, ftkBar, false, "%1.0f", 4); }
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data[0] = PackBytes(uint8_t(int32_t(Value(NumL) + 0.5f)), Lock(), 0, 0);
    }
    void InitControls() override
    {
        Put(NumL, float(Mem().median.radius));
        Follow(NumL);
        SetPreviewChecked(Mem().median.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    void Remember() override { Mem().median = {WordByte(FCurParam.data[0], 0), PreviewChecked()}; }

private:
    int NumL;
};

// One rounded number fills word 0 and word 1 stays 0: unlike the mosaic and the median, this
// record does not carry the layer's lock.
class TFormPosterize4 final : public TWordsDialog<2> {
public:
    TFormPosterize4() : TWordsDialog("ポスタリゼーション", true) { NumL = AddTriple("L", "段階(&L)", "", 2, 254, 2, 2, 1, ftkBar, false, "%1.0f", 4); }
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data[0] = RoundWord(Value(NumL));
    }
    void InitControls() override
    {
        Put(NumL, float(Mem().posterize.levels));
        Follow(NumL);
        SetPreviewChecked(Mem().posterize.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    void Remember() override { Mem().posterize = {WordInt(FCurParam.data[0]), PreviewChecked()}; }

private:
    int NumL;
};

// The angle is not wrapped, so more than one turn is possible: 720 stays 720. The limits of 999
// fit the signed 16 bits that the record and Remember use for it.
class TFormTwirl4 final : public TWordsDialog<2> {
public:
    TFormTwirl4() : TWordsDialog("渦巻き", true) { NumA = AddTriple("A", "回転角(&A)", "°", -999, 999, 0, 0, 1, ftkBar, true); }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // The cast to uint16_t keeps a negative angle inside the low half: -50 is 0xFFCE and the
        // word 0x0001FFCE. Without it the sign bits would spread over the upper half and cover the
        // 1 in byte 2.
        FCurParam.data[0] = PackBytes(0, 0, 1, 0) | uint16_t(int16_t(RoundHalfAway(Value(NumA))));
    }
    void InitControls() override
    {
        Put(NumA, float(Mem().twirl.angle));
        Follow(NumA);
        SetPreviewChecked(Mem().twirl.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    void Remember() override { Mem().twirl = {WordShort(FCurParam.data[0], 0), PreviewChecked()}; }

private:
    int NumA;
};

// ---- motion blur ----

class TFormMotionBlur4 final : public TWordsDialog<2> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 340); }
    TFormMotionBlur4() : TWordsDialog("ぼかし(移動)", true)
    {
        NumA = AddTriple("A", "角度(&A)", "°", -999, 999, 0, 0, 1, ftkDial);
        Wrap(NumA, -180, 180);
        NumM = AddTriple("M", "量(&D)", "px", 1, 100, 1, 1);
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // The distance is byte 0, a fixed 2 is byte 1 and the angle fills the upper half: a
        // distance of 10 at -90 degrees gives 0xFFA6020A. The wrap and the limit of 100 keep both
        // numbers inside their fields.
        FCurParam.data[0] = PackBytes(uint8_t(RoundHalfAway(Value(NumM))), 2, 0, 0) |
                            uint32_t(uint16_t(int16_t(RoundHalfAway(Value(NumA))))) << 16;
    }
    void InitControls() override
    {
        Put(NumA, float(Mem().motion.angle));
        Put(NumM, float(Mem().motion.distance));
        Follow(NumA);
        Follow(NumM);
        SetPreviewChecked(Mem().motion.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    // WordShort with index 1 takes the upper half, the angle, and WordByte with index 0 the
    // distance. The fixed 2 is not remembered, as the loader writes it again.
    void Remember() override
    {
        Mem().motion = {WordShort(FCurParam.data[0], 1), WordByte(FCurParam.data[0], 0), PreviewChecked()};
    }

private:
    int NumA, NumM;
};

// ---- noise ----

class TFormNoise4 final : public TWordsDialog<4> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 320); }
    TFormNoise4() : TWordsDialog("ノイズ", true)
    {
        NumA = AddTriple("A", "量(&A)", "", 0, 512, 0, 1);
        Ctl(NumA).labelName = "Label1";
        // A press on the slider leaves the keyboard where it was.
        Ctl(NumA + 1).noFocusLink = true;
        ChkG = AddCheck("ChkG", "グレースケール(&M)");
        ButtonR = AddButton("ButtonR", "再作成(&R)");
    }
    // The seed sits in word 2 as in the diffuse record, but the check box has a word of its own
    // here and no layer lock is passed.
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data = {RoundWord(Value(NumA)), Checked(ChkG) ? 1u : 0u, FSeed, 0};
    }
    void InitControls() override
    {
        // Taken at the opening, so that changes of the amount or the check box rebuild the record
        // around the same seed.
        FSeed = Now();
        Put(NumA, float(Mem().noise.amount));
        Follow(NumA);
        Ctl(ChkG).checked = Mem().noise.grey;
        SetPreviewChecked(Mem().noise.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == ChkG) return 1;
        if (s == ButtonR) {
            FSeed = Now();
            return 1;
        }
        return 0;
    }
    void Remember() override { Mem().noise = {RoundHalfAway(Value(NumA)), Checked(ChkG), PreviewChecked()}; }

private:
    int NumA, ChkG, ButtonR;
    uint32_t FSeed = 0;
};

// ---- polar coordinates ----

class TFormPolarCoordinates4 final : public TWordsDialog<2> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 320); }
    TFormPolarCoordinates4() : TWordsDialog("極座標", true)
    {
        RadM = AddRadio("RadM", "モード", {"直交座標を極座標に(&R)", "極座標を直交座標に(&O)"});
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        const int i = Index(RadM);
        // A radio set with nothing chosen has index -1 and goes out as 255, which InitControls
        // turns back into -1. A remembered mode other than 0 and 1 thus reopens as no choice
        // instead of as one of the two items.
        FCurParam.data[0] = PackBytes(i == 0 ? 0 : i == 1 ? 1 : 255, Lock(), 0, 0);
    }
    void InitControls() override
    {
        const uint8_t m = Mem().polar.mode;
        Ctl(RadM).index = m == 0 ? 0 : m == 1 ? 1 : -1;
        SetPreviewChecked(Mem().polar.preview);
    }
    // The radio set is the one control in the list, so the sender needs no test, and a choice is
    // previewed without the debounce.
    int ControlChanged(int) override { return 1; }
    void Remember() override { Mem().polar = {WordByte(FCurParam.data[0], 0), PreviewChecked()}; }

private:
    int RadM;
};

// ---- rotate ----

class TFormRotate4 final : public TWordsDialog<2> {
public:
    // A narrow dialog: the buttons at x 196, the preview switch under the angle.
    SFilterLayout Layout() const override
    {
        // The column runs from 16 to 188, which leaves 8 px before the buttons at 196. The client
        // height of 0 leaves the height to the controls.
        SFilterLayout l = DesignedLayout(300, 0, 196, {{16, 8, 172, 0}});
        l.checkPreview = {16, 73, 0, 0};
        return l;
    }
    TFormRotate4() : TWordsDialog("回転", false)
    {
        NumA = AddTriple("A", "角度(&A)", "°", -999, 999, 0, 0, 1, ftkDial, false, "%.6g");
        // Its access key reaches nothing.
        Ctl(NumA).noFocusLink = true;
        Wrap(NumA, -180, 180);
        ButtonR = AddButton("ButtonR", "リセット(&R)");
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // The angle goes in as a float with its sign turned, so 12.5 is kept as -12.5 instead of
        // being rounded. The lock is byte 0 of word 1 here, not byte 1 as in the median, and byte
        // 1 is a fixed 1.
        FCurParam.data = {FloatWord(-Value(NumA)), PackBytes(Lock(), 1, 0, 0)};
    }
    // The dialog opens at 0 whatever was applied last; the remembered angle is for the repeat.
    void InitControls() override
    {
        Put(NumA, 0);
        Follow(NumA);
        SetPreviewChecked(Mem().rotate.preview);
    }
    int ControlChanged(int s) override
    {
        if (const int r = CommonTriple(s); r >= 0) return r;
        if (s == ButtonR) {
            // The default is the one given to AddTriple, so changing it there changes what the
            // button does, but not the 0 that InitControls puts.
            Put(NumA, Num(NumA).ValueDefault());
            Follow(NumA);
            return 1;
        }
        return 0;
    }
    // The angle's word is stored as it stands, sign already turned. The lock in byte 0 is left
    // out, because a repeat asks the layer it runs on.
    void Remember() override
    {
        Mem().rotate = {FCurParam.data[0], WordByte(FCurParam.data[1], 2), WordByte(FCurParam.data[1], 3),
                        PreviewChecked()};
    }

private:
    int NumA, ButtonR;
};

// ---- sharpen custom ----

class TFormSharpenCustom4 final : public TWordsDialog<2> {
public:
    TFormSharpenCustom4() : TWordsDialog("シャープ(カスタム)", true)
    {
        NumA = AddTriple("A", "量(&A)", "", 0, 1, 0.3f, 0.3f, 0.01f, ftkBar, false, "%.6g");
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data[0] = FloatWord(Value(NumA));
    }
    void InitControls() override
    {
        // The amount opens at the form's 0.3; the remembered one serves the repeat.
        Follow(NumA);
        SetPreviewChecked(Mem().sharpen.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    // The amount is stored as a float: rounded like the whole-number dialogs, its range of 0..1
    // would collapse to 0 or 1.
    void Remember() override { Mem().sharpen = {Value(NumA), PreviewChecked()}; }

private:
    int NumA;
};

// ---- wave ----

class TFormWave4 final : public TWordsDialog<2> {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 448); }
    TFormWave4() : TWordsDialog("波", true)
    {
        NumV = AddTriple("V", "縦波の数(&N)", "", 1, 50, 1, 1);
        NumH = AddTriple("H", "横波の数(&U)", "", 1, 50, 1, 1);
        NumE = AddTriple("E", "縦波の強さ(&S)", "", 0, 100, 1, 10);
        NumO = AddTriple("O", "横波の強さ(&T)", "", 0, 100, 1, 10);
        NumA = AddTriple("A", "位相(&H)", "°", -999, 999, 0, 0, 1, ftkDial, true);
        Wrap(NumA, -180, 180);
    }
    void UpdateCurParam() override
    {
        FCurParam = {};
        // The bytes run horizontal count, vertical count, horizontal strength, vertical strength,
        // an order that differs from both the controls and the remembered struct. Counts of 1 and
        // strengths of 10 give 0x0A0A0101.
        FCurParam.data = {PackBytes(uint8_t(RoundHalfAway(Value(NumH))), uint8_t(RoundHalfAway(Value(NumV))),
                                    uint8_t(RoundHalfAway(Value(NumO))), uint8_t(RoundHalfAway(Value(NumE)))),
                          FloatWord(DegToRadSingle(Value(NumA)))};
    }
    void InitControls() override
    {
        const auto& m = Mem().wave;
        Put(NumV, m.vCount);
        Put(NumE, m.vStrength);
        Put(NumH, m.hCount);
        Put(NumO, m.hStrength);
        // The way back to degrees is taken in double and rounded once to float, so whole degrees
        // are not disturbed: 90 is stored as about 1.5707964 and comes back as 90.
        Put(NumA, float(double(m.phase) * 180.0 / std::numbers::pi));
        for (int n : {NumV, NumH, NumE, NumO, NumA}) Follow(n);
        SetPreviewChecked(m.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    void Remember() override
    {
        // Bytes 1, 3, 0 and 2 pick the fields in the order of the struct: vertical count and
        // strength, then horizontal count and strength. Reading them in the order of the word
        // would exchange the two directions.
        const uint32_t w = FCurParam.data[0];
        Mem().wave = {WordByte(w, 1), WordByte(w, 3), WordByte(w, 0), WordByte(w, 2), WordFloat(FCurParam.data[1]),
                      PreviewChecked()};
    }

private:
    int NumV, NumH, NumE, NumO, NumA;
};

// ---- gaussian blur ----

class TFormGaussianBlur4 final : public TWordsDialog<2> {
public:
    TFormGaussianBlur4() : TWordsDialog("ぼかし(ガウス)", true)
    {
        NumA = AddTriple("A", "量(&A)", "", 0.1f, 10, 0.1f, 1, 0.1f, ftkBar, false, "%.4g");
    }
    // The record takes the radius unrounded, so the preview and the run at OK use tenths such as
    // 2.5.
    void UpdateCurParam() override
    {
        FCurParam = {};
        FCurParam.data[0] = FloatWord(Value(NumA));
    }
    void InitControls() override
    {
        Put(NumA, Mem().gauss.radius);
        Follow(NumA);
        SetPreviewChecked(Mem().gauss.preview);
    }
    int ControlChanged(int s) override { return std::max(CommonTriple(s), 0); }
    void Remember() override
    {
        // The rounding happens only on the way into the memory: 2.5 is remembered as 3 and 0.4 as
        // 0.
        Mem().gauss = {float(RoundHalfAway(double(WordFloat(FCurParam.data[0])))), PreviewChecked()};
    }

private:
    int NumA;
};

}  // namespace

std::unique_ptr<CFilterDialogModel> CreateBasicDialog(EFilterCommand cmd)
{
    // nullptr tells the registry to ask the next group. A filter added here needs its case in
    // GetBasicLastParams too, or handled comes back false from there for its repeat.
    switch (cmd) {
        case fcBrightnessContrast: return std::make_unique<TFormBrightnessContrast4>();
        case fcColorHalftone: return std::make_unique<TFormColorHalftone4>();
        case fcDiffuse: return std::make_unique<TFormDifuse4>();
        case fcEmboss: return std::make_unique<TFormEmboss4>();
        case fcColorBalance: return std::make_unique<TFormGamma4>();
        case fcHueSaturation: return std::make_unique<TFormHueSaturation4>();
        case fcMosaic: return std::make_unique<TFormMosaic4>();
        case fcMedian: return std::make_unique<TFormMedian4>();
        case fcMotionBlur: return std::make_unique<TFormMotionBlur4>();
        case fcNoise: return std::make_unique<TFormNoise4>();
        case fcPolarCoordinates: return std::make_unique<TFormPolarCoordinates4>();
        case fcPosterize: return std::make_unique<TFormPosterize4>();
        case fcRotate: return std::make_unique<TFormRotate4>();
        case fcSharpenCustom: return std::make_unique<TFormSharpenCustom4>();
        case fcWave: return std::make_unique<TFormWave4>();
        case fcGaussianBlur: return std::make_unique<TFormGaussianBlur4>();
        case fcTwirl: return std::make_unique<TFormTwirl4>();
        default: return nullptr;
    }
}

// Lays out each record as the dialog's UpdateCurParam does, from the memory instead of the
// controls, so a change to a packing has to be made in both places. handled says whether the
// command belongs to this group; out is left untouched when it does not. Before the first OK the
// starting values of the struct are used.
bool GetBasicLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled)
{
    const SBasicMemory& m = Mem();
    // A dialog gets this from Lock(). There is no model here, so the layer of the run is asked
    // directly, and a run without layer data counts as unlocked.
    const uint8_t lock = core.LayerData() && core.LayerData()->MaskProtected() ? 1 : 0;
    handled = true;
    switch (cmd) {
        case fcBrightnessContrast:
            out.obj4.data = {uint32_t(m.contrast.b), uint32_t(m.contrast.c), m.contrast.linear ? 1u : 0u, 0};
            return true;
        case fcColorHalftone:
            out.obj4.data = {uint32_t(m.halftone.d), uint32_t(m.halftone.r), uint32_t(m.halftone.g),
                             uint32_t(m.halftone.b)};
            return true;
        case fcDiffuse:
            // The clock is the seed here, as at the opening of the dialog, so repeats at different
            // milliseconds get different seeds; the noise below does the same.
            out.obj4.data = {uint32_t(m.diffuse.range), uint32_t(m.diffuse.mode), platform::TimeGetTime(),
                             PackBytes(m.diffuse.radial ? 1 : 0, 0, lock, 0)};
            return true;
        case fcEmboss:
            // The remembered angle is the shown one, so its sign is turned here again: 120 goes
            // out as -120, as from the dialog.
            out.obj4.data = {uint32_t(-m.emboss.angle), FloatWord(m.emboss.height), uint32_t(m.emboss.amount), 0};
            return true;
        case fcColorBalance:
            out.obj4.data = {FloatWord(m.gamma.r), FloatWord(m.gamma.g), FloatWord(m.gamma.b), 0};
            return true;
        case fcHueSaturation:
            out.obj4.data = {uint32_t(m.hls.h), uint32_t(m.hls.s), uint32_t(m.hls.l),
                             PackBytes(m.hls.mono ? 1 : 0, m.hls.linear ? 1 : 0, 0, 0)};
            return true;
        case fcMosaic: out.obj2.data = {uint32_t(m.mosaic.size), lock}; return true;
        case fcMedian: out.obj2.data = {PackBytes(uint8_t(m.median.radius), lock, 0, 0), 0}; return true;
        case fcMotionBlur:
            out.obj2.data = {PackBytes(uint8_t(m.motion.distance), 2, 0, 0) |
                                 uint32_t(uint16_t(int16_t(m.motion.angle))) << 16,
                             0};
            return true;
        case fcNoise:
            out.obj4.data = {uint32_t(m.noise.amount), m.noise.grey ? 1u : 0u, platform::TimeGetTime(), 0};
            return true;
        case fcPolarCoordinates: out.obj2.data = {PackBytes(m.polar.mode, lock, 0, 0), 0}; return true;
        case fcPosterize: out.obj2.data = {uint32_t(m.posterize.levels), 0}; return true;
        case fcRotate:
            // No sign is turned here, in contrast to the emboss, because the word was stored after
            // UpdateCurParam had done it. Negating it again would rotate the repeat the other way.
            out.obj2.data = {m.rotate.angle, PackBytes(lock, 1, m.rotate.b2, m.rotate.b3)};
            return true;
        case fcSharpenCustom: out.obj2.data = {FloatWord(m.sharpen.amount), 0}; return true;
        case fcWave:
            out.obj2.data = {PackBytes(m.wave.hCount, m.wave.vCount, m.wave.hStrength, m.wave.vStrength),
                             FloatWord(m.wave.phase)};
            return true;
        case fcGaussianBlur: out.obj2.data = {FloatWord(m.gauss.radius), 0}; return true;
        case fcTwirl:
            out.obj2.data = {PackBytes(0, 0, 1, 0) | uint16_t(int16_t(m.twirl.angle)), 0};
            return true;
        default: handled = false; return false;
    }
}

// Assigning a new struct brings back the initialisers of its fields, so a field added there is
// reset without a change here.
void ResetBasicDialogMemory() { Mem() = SBasicMemory{}; }
