// The lighting dialog: one lamp (a point, warm or spot light) with its colour, place, height,
// reach and strength, the ambient colour and lightness, shown in a top view and a side view that
// edit the lamp with the mouse and follow the numbers.
#include <algorithm>

#include "document/layer_data.h"
#include "filters/ui/filter_dialog_units.h"
#include "filters/ui/lighting_controls.h"

namespace {

// The values Remember stored last, from which GetLightingLastParams builds its record. They start
// as the default point light, equal to the first entry of LightDefaults. Angles are whole degrees,
// and heading has the sign of the record's theta.
struct SLightingMemory {
    uint32_t ambient = kDefaultAmbient;
    int32_t lightness = 0, kind = lkPoint;
    int32_t power = 300;
    uint32_t color = 0xFFFCF9E9u;
    int32_t range = 100;
    float posx = 0.5f, posy = 0.5f;
    int32_t posz = 50;
    int32_t heading = 0, pitch = 0, spread = 0;
    bool preview = true;
};

SLightingMemory& Mem()
{
    static SLightingMemory m;
    return m;
}

// The number fields are the meeting point of the two views. ControlChanged passes a changed field
// on to the views. A drag in a view hands ValueChange the id Preview or Light, for which
// ControlChanged first copies that view's values into the fields and then sets the other view from
// them. UpdateCurParam gathers the fields into FCurData and encodes it into FCurParam.
class TFormLighting4 final : public CFilterDialogModel {
public:
    // Its two views side by side are wider than the common column: the buttons stand beside them.
    SFilterLayout Layout() const override
    {
        SFilterLayout l;
        l.buttonX = -1;
        l.regions = {{16, 8, 0, 0}};
        return l;
    }
    TFormLighting4() : CFilterDialogModel("照明", false)
    {
        Preview = AddCustom("_Preview");
        Light = AddCustom("_Light");
        NumL = AddTriple("L", "明度(&L)", "%", -100, 100, 0, 0, 1, ftkBar, true);
        FCell2 = AddColor("FCell2", "環境色", kDefaultAmbient);
        // X and Y have an empty range until InitControls knows the image size.
        NumX = AddNum("EditX", "&X", "", 0, 0, 0, 0);
        NumY = AddNum("EditY", "&Y", "", 0, 0, 0, 0);
        NumH = AddNum("EditH", "角度(&H)", "°", -999, 999, 0, 0);
        Wrap(NumH, -180, 180);
        CmbK = AddCombo("CmbK", "種類(&K)", {"点光源", "ウォーム", "スポット"});
        NumF = AddNum("EditF", "拡散(&F)", "°", 0, 180, 0, 0);
        NumP = AddNum("EditP", "傾斜(&T)", "°", 0, 90, 0, 0);
        FCell1 = AddColor("FCell1", "光源色");
        NumD = AddNum("EditD", "&Z", "", 0, 300, 0, 0);
        NumR = AddTriple("R", "範囲(&R)", "", 1, 500, 1, 1);
        NumI = AddTriple("I", "強さ(&I)", "%", 1, 500, 1, 1);
        ButtonD = AddButton("ButtonD", "初期値(&D)");
        FPreview.SetBounds(208, 208);
        FLight.SetBounds(88, 208);
        FPreview.OnChange = [this] { ValueChange(Preview); };
        FLight.OnChange = [this] { ValueChange(Light); };
        InitFltObjComplex(FCurParam, 1, kFltLightSize);
    }
    CLightPreview* LightPreviewCtl(int id) override { return id == Preview ? &FPreview : nullptr; }
    CLightControl* LightControlCtl(int id) override { return id == Light ? &FLight : nullptr; }

    const void* GetCurParam() const override { return &FCurParam; }
    int32_t GetParamSize() const override { return kFltObjComplexSize; }
    void SetPreParam() override
    {
        FPreData = FCurData;
        FPreParam.data = FCurParam.data;
    }
    bool IsParamChanged() const override
    {
        // The light is compared as a decoded record and not as the encoded block, so SetPreParam
        // needs to copy only FCurData and the data words.
        return CFilterDialogModel::IsParamChanged() || FCurParam.data[0] != FPreParam.data[0] ||
               FCurParam.data[1] != FPreParam.data[1] || !FltLightEqual(FCurData, FPreData);
    }
    void CopyResult(SFilterParams& out) const override { out.complex = FCurParam; }

    bool Attach(CFlt4Core* core) override
    {
        // The picture is scaled first; with no core or an empty area the base class is not
        // attached.
        if (!core || !FPreview.Attach(*core)) return false;
        return CFilterDialogModel::Attach(core);
    }

    void UpdateCurParam() override
    {
        // Starting from a fresh record leaves a point light's theta, phi and wide at their initial
        // values, whatever the fields hold.
        InitFltLight(FCurData);
        const int kind = std::clamp(Index(CmbK), 0, 2);
        FCurData.kind = kind;
        FCurData.power = RoundHalfAway(Value(NumI));
        FCurData.color = Color(FCell1) | 0xFF000000u;
        FCurData.range = RoundHalfAway(Value(NumR));
        // The field runs one image size to either side of the centre, so its position 0 to 1 maps
        // to -0.5 to 1.5. Half a width to the right is position 0.75 and posx 1, the right edge.
        FCurData.posx = 2.0f * Num(NumX).Position() - 0.5f;
        FCurData.posy = 2.0f * Num(NumY).Position() - 0.5f;
        FCurData.posz = RoundHalfAway(Value(NumD));
        if (kind != lkPoint) {
            // Heading runs anticlockwise and theta the other way; the top view's SetParams turns
            // the sign back.
            FCurData.theta = DegToRadSingle(-double(Value(NumH)));
            FCurData.phi = DegToRadSingle(Value(NumP));
            FCurData.wide = RoundHalfAway(Value(NumF));
        }
        FCurParam.data[0] = Color(FCell2) | 0xFF000000u;
        // A negative lightness wraps in the unsigned word, -10 becoming 0xFFFFFFF6, and Remember
        // reads it back through WordInt.
        FCurParam.data[1] = uint32_t(RoundHalfAway(Value(NumL)));
        FCurParam.block = EncodeFltLight(FCurData);
    }
    void InitControls() override
    {
        const CLayerData& ld = *FltMngr()->LayerData();
        const float w = float(ld.Image()->Width()), h = float(ld.Image()->Height());
        Num(NumX).SetValues(nullptr, 0, -w, w);
        Num(NumY).SetValues(nullptr, 0, -h, h);
        Ctl(FCell2).color = kDefaultAmbient;
        Put(NumL, 0);
        Ctl(CmbK).index = lkPoint;
        // With update false the top view only stores the defaults; its SetParams below then raises
        // OnChange and draws. The combo index has to be set before this call, because
        // UpdateCurParam reads the kind from it.
        ApplyKindDefaults(lkPoint, false);
        UpdateCurParam();
        FPreview.SetParams(FCurData, Color(FCell2), 0, true);
        Follow(NumL);
        SetPreviewChecked(Mem().preview);
    }
    // Returns 0 for a control it does not handle, 1 for the kind, a colour or the defaults button,
    // and 2 for the rest.
    int ControlChanged(int s) override
    {
        if (s == Preview) {
            // The top view counts in picture sizes from the centre: 0.25 becomes position 0.625,
            // which is 200 for an image 800 wide.
            Num(NumX).setPosition(FPreview.X() * 0.5f + 0.5f);
            Num(NumY).setPosition(FPreview.Y() * 0.5f + 0.5f);
            Put(NumH, FPreview.Heading());
            Put(NumP, FPreview.Pitch());
            Put(NumF, FPreview.Diffuse());
            // The height goes back unchanged, since the top view cannot drag it. Strength and
            // reach go as fractions, 180 as 1.8.
            FLight.SetParams(FLight.Distance(), Value(NumI) / 100.0f, Value(NumR) / 100.0f, Value(NumP), Value(NumF));
            return 2;
        }
        if (s == NumX) FPreview.SetX((Num(NumX).Position() - 0.5f) * 2.0f);
        else if (s == NumY) FPreview.SetY((Num(NumY).Position() - 0.5f) * 2.0f);
        else if (s == NumH) FPreview.SetHeading(Value(NumH));
        else if (s == NumL) {
            FPreview.SetLightness(RoundHalfAway(Value(NumL)));
            Follow(NumL);
        } else if (s == NumD) {
            FPreview.SetZ(RoundHalfAway(Value(NumD)));
            FLight.SetDistance(Num(NumD).Position());
        } else if (s == NumI) {
            FPreview.SetIntensity(RoundHalfAway(Value(NumI)));
            FLight.SetIntensity(Value(NumI) / 100.0f);
            Follow(NumI);
        } else if (s == NumR) {
            FPreview.SetRange(RoundHalfAway(Value(NumR)));
            FLight.SetRange(Value(NumR) / 100.0f);
            Follow(NumR);
        } else if (s == NumP) {
            FPreview.SetPitch(Value(NumP));
            FLight.SetPitch(Value(NumP));
        } else if (s == NumF) {
            FPreview.SetDiffuse(Value(NumF));
            FLight.SetDiffuse(Value(NumF));
        } else if (s == Light) {
            Num(NumD).setPosition(FLight.Distance());
            Put(NumP, FLight.Pitch());
            Put(NumF, FLight.Diffuse());
            Follow(NumI);
            Follow(NumR);
            // The top view is set from FCurData, so the record has to be rebuilt from the new
            // fields first.
            UpdateCurParam();
            FPreview.SetParams(FCurData, Color(FCell2), RoundHalfAway(Value(NumL)), true);
        } else if (s == NumI + 1 || s == NumR + 1) {
            // The slider's id follows its number's. Its position goes to the number first, and the
            // views then take the number's value, so they agree with the field.
            const int n = s - 1;
            Num(n).setPosition(Ctl(s).position);
            if (n == NumI) {
                FPreview.SetIntensity(RoundHalfAway(Value(NumI)));
                FLight.SetIntensity(Value(NumI) / 100.0f);
            } else {
                FPreview.SetRange(RoundHalfAway(Value(NumR)));
                FLight.SetRange(Value(NumR) / 100.0f);
            }
        } else if (s == NumL + 1) {
            Num(NumL).setPosition(Ctl(s).position);
            FPreview.SetLightness(RoundHalfAway(Value(NumL)));
        } else if (s == CmbK) {
            ApplyKindDefaults(std::clamp(Index(CmbK), 0, 2), true);
            return 1;
        } else if (s == FCell1) {
            FPreview.SetSourceColor(Color(FCell1));
            return 1;
        } else if (s == FCell2) {
            FPreview.SetAmbientColor(Color(FCell2));
            return 1;
        } else if (s == ButtonD) {
            // The defaults of the kind shown: a warm or spot light keeps a cone that lights.
            ApplyKindDefaults(std::clamp(Index(CmbK), 0, 2), true);
            return 1;
        } else {
            return 0;
        }
        return 2;
    }
    void Remember() override
    {
        SLightingMemory& m = Mem();
        m.ambient = FCurParam.data[0];
        m.lightness = WordInt(FCurParam.data[1]);
        m.kind = FCurData.kind;
        m.power = FCurData.power;
        m.color = FCurData.color;
        m.range = FCurData.range;
        m.posx = FCurData.posx;
        m.posy = FCurData.posy;
        m.posz = FCurData.posz;
        const bool cone = FCurData.kind != lkPoint;
        // Negated as in UpdateCurParam, so GetLightingLastParams can use it as theta without
        // turning the sign again.
        m.heading = cone ? RoundHalfAway(-Value(NumH)) : 0;
        m.pitch = cone ? RoundHalfAway(Value(NumP)) : 0;
        m.spread = cone ? FCurData.wide : 0;
        m.preview = PreviewChecked();
    }

private:
    // Resets the lamp's colour, height, strength, reach and angles but leaves its place and the
    // ambient light. The spread's lower limit is set before its value, because a cone has at least
    // 3 degrees and a point light 0.
    void ApplyKindDefaults(int kind, bool update)
    {
        const SLightDefaults& d = LightDefaults(kind);
        const bool cone = kind != lkPoint;
        Num(NumF).SetValues(nullptr, Value(NumF), cone ? 3.0f : 0.0f, 180.0f);
        Ctl(FCell1).color = d.color;
        Put(NumD, float(d.z));
        Put(NumI, float(d.intensity));
        Put(NumR, float(d.range));
        Put(NumH, float(d.heading));
        Put(NumP, float(d.pitch));
        Put(NumF, float(d.spread));
        UpdateCurParam();
        FPreview.SetParams(FCurData, Color(FCell2), RoundHalfAway(Value(NumL)), update);
        // The kind has to come first: while the side view still holds a point light, its SetParams
        // would force the new pitch and spread to 0.
        FLight.SetKind(TLightKind(kind));
        FLight.SetParams(Num(NumD).Position(), Value(NumI) / 100.0f, Value(NumR) / 100.0f, Value(NumP), Value(NumF));
        Follow(NumI);
        Follow(NumR);
        for (int n : {NumH, NumP, NumF}) SetEnabled(n, cone);
    }

    int Preview, Light, NumL, FCell2, NumX, NumY, NumH, CmbK, NumF, NumP, FCell1, NumD, NumR, NumI, ButtonD;
    CLightPreview FPreview;
    CLightControl FLight;
    sFltObjComplex FCurParam, FPreParam;
    SFltLight FCurData, FPreData;
};

}  // namespace

std::unique_ptr<CFilterDialogModel> CreateLightingDialog() { return std::make_unique<TFormLighting4>(); }

// Works without a dialog having been open: before the first Remember it gives the default point
// light. The result is always true and does not depend on the core.
bool GetLightingLastParams(CFlt4Core&, SFilterParams& out)
{
    const SLightingMemory& m = Mem();
    SFltLight l;
    InitFltLight(l);
    l.kind = m.kind;
    l.power = m.power;
    l.color = m.color;
    l.range = m.range;
    l.posx = m.posx;
    l.posy = m.posy;
    l.posz = m.posz;
    if (m.kind != lkPoint) {
        l.phi = DegToRadSingle(m.pitch);
        l.theta = DegToRadSingle(m.heading);
        l.wide = m.spread;
    }
    InitFltObjComplex(out.complex, 1, kFltLightSize);
    out.complex.data[0] = m.ambient;
    out.complex.data[1] = uint32_t(m.lightness);
    out.complex.block = EncodeFltLight(l);
    return true;
}

void ResetLightingDialogMemory() { Mem() = SLightingMemory{}; }
