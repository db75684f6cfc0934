// The gradient map, which maps brightness onto a gradient of the program's gradient set, and the
// custom filter, a 5 x 5 kernel with its divisor and offset.
#include <array>

#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "document/layer_data.h"
#include "filters/ui/filter_dialog_units.h"

namespace {

// Read five to a row, the weights rise from -2 and -3 at the upper left to 3 and 2 at the lower
// right, around 4 in the centre. They sum to 4, the same as kDefaultScale, so an evenly coloured
// area divides back to its own value; change one and the other has to follow.
constexpr std::array<int32_t, 25> kDefaultMatrix{0, 0,  0,  0, 0, 0, -2, -3, 0, 0, 0, -3, 4,
                                                 3, 0, 0,  0, 3, 2, 0, 0,  0,  0, 0, 0};
constexpr int32_t kDefaultScale = 4;

// Holds what Remember stored, for the next opening and for GetComplexLastParams. The initialisers
// double as the reset state, so a new field needs one here.
struct SComplexMemory {
    struct {
        bool reverse = false, preview = true;
    } gradient;
    struct {
        std::array<int32_t, 25> matrix = kDefaultMatrix;
        int32_t scale = kDefaultScale, offset = 0;
        bool preview = true;
    } custom;
};

SComplexMemory& Mem()
{
    static SComplexMemory m;
    return m;
}

// Null when the environment has no gradient provider, so each caller tests the result before using
// it.
CGradMngr* Gradients() { return FilterDialogEnv().gradients ? FilterDialogEnv().gradients() : nullptr; }

// Gives a pointer to the group that belongs to the gradient, not to a copy. It is good only as
// long as that gradient exists, and it is null when there is no set or no current gradient.
const CColorSlotGroup* CurrentStops(CGradMngr* g)
{
    CGradObj* cur = g ? g->getCurGrad() : nullptr;
    return cur ? &cur->getColorSlotGroup() : nullptr;
}

// ---- gradient map ----

class TFormGradientMap4 final : public CFilterDialogModel {
public:
    SFilterLayout Layout() const override { return LayoutOfHeight(*this, 396); }
    TFormGradientMap4() : CFilterDialogModel("グラデーションマップ", true)
    {
        ListG = AddCombo("ListG", "グラデーション", {});
        Ctl(ListG).place = {15, 268, 210, 99};
        Ctl(ListG).labelPlace = {16, 248, 0, 0};
        Ctl(ListG).labelName = "LabelG";
        ChkR = AddCheck("ChkR", "反転(&R)");
        Ctl(ChkR).place = {16, 372, 0, 0};
        // The set's selection goes back to what it was, after OK as after Cancel.
        if (CGradMngr* g = Gradients()) FOldIndex = g->getCurIndex();
    }
    ~TFormGradientMap4() override
    {
        // An index of -1 means there was no set or no selection at construction, and then nothing
        // is put back. Restoring the selection leaves an accepted result alone, because crsg
        // points at the chosen gradient's group and not at whatever is current.
        if (CGradMngr* g = Gradients(); g && FOldIndex >= 0) g->setCurGrad(FOldIndex);
    }
    const void* GetCurParam() const override { return &FCurParam; }
    int32_t GetParamSize() const override { return kFltObjGradientMapSize; }
    void SetPreParam() override { FPreParam = FCurParam; }
    bool IsParamChanged() const override
    {
        // crsg is compared by address, so choosing another gradient counts as a change even if its
        // colours are equal.
        return CFilterDialogModel::IsParamChanged() || FCurParam.crsg != FPreParam.crsg ||
               FCurParam.reverse != FPreParam.reverse;
    }
    // Without a current gradient UpdateCurParam leaves crsg null, and there is nothing to map
    // onto.
    bool CanOK() const override { return FCurParam.crsg != nullptr; }
    void CopyResult(SFilterParams& out) const override { out.gradMap = FCurParam; }

    void UpdateCurParam() override
    {
        // The stops come from the set's current gradient and not from the list row, so
        // ControlChanged has to make the chosen row current before this runs.
        FCurParam.crsg = CurrentStops(Gradients());
        FCurParam.reverse = Checked(ChkR);
        FCurParam.protect = Lock() != 0;
    }
    void InitControls() override
    {
        SFilterCtl& list = Ctl(ListG);
        list.items.clear();
        if (CGradMngr* g = Gradients()) {
            // Rows are added in the set's own order, which makes a row number a set index. Both
            // list.index below and setCurGrad in ControlChanged rely on that; sorting or filtering
            // the list would break them.
            for (int i = 0; i < g->Count(); ++i) list.items.push_back(g->getGrad(i)->getColorSlotGroup().getName());
            list.index = g->getCurIndex();
        } else {
            list.index = -1;
        }
        Ctl(ChkR).checked = Mem().gradient.reverse;
        SetPreviewChecked(Mem().gradient.preview);
    }
    int ControlChanged(int s) override
    {
        // Choosing a row makes that gradient the set's current one.
        if (s == ListG) {
            // The index test keeps an empty selection, such as the -1 set by InitControls, from
            // reaching the set.
            if (CGradMngr* g = Gradients(); g && g->isValidIndex(Index(ListG))) g->setCurGrad(Index(ListG));
        }
        return 1;
    }
    // The values go in by position: reverse, then preview. Both are bool, so reordering the fields
    // of SComplexMemory would swap them with no error.
    void Remember() override { Mem().gradient = {Checked(ChkR), PreviewChecked()}; }

private:
    int ListG, ChkR;
    int FOldIndex = -1;
    sFltObjGradientMap FCurParam, FPreParam;
};

// ---- custom kernel ----

class TFormCustom4 final : public CFilterDialogModel {
public:
    // The 25 cells under the pane, the divisor and offset beside them under the buttons.
    SFilterLayout Layout() const override
    {
        SFilterLayout l = LayoutOfHeight(*this, 420);
        l.regions = {{l.buttonX, 248, 88, 0}};
        return l;
    }
    TFormCustom4() : CFilterDialogModel("カスタム", true)
    {
        for (int i = 0; i < 25; ++i) {
            // Every cell is a number control of its own, kept hidden, so Value and Put work on it
            // as on any field, while MatrixM takes the grid's place in the window. Control i
            // belongs to matrix element i throughout the class.
            NumM[size_t(i)] = AddNum("EditM" + std::to_string(i), "", "", -999, 999, 0,
                                     float(kDefaultMatrix[size_t(i)]), 1, "%1.0f", 5);
            Ctl(NumM[size_t(i)]).visible = false;
        }
        MatrixM = AddCustom("MatrixM");
        Ctl(MatrixM).place = {16, 248, 0, 0};
        // The lower limit is 1 because this number is the divisor, and zero must not be enterable.
        NumS = AddNum("EditS", "×(&S)", "", 1, 9999, 1, 1, 1, "%1.0f", 6);
        NumO = AddNum("EditO", "±(&O)", "", -9999, 9999, 0, 0, 1, "%1.0f", 6);
        // The header is filled once here; UpdateCurParam afterwards replaces only the block.
        InitFltObjComplex(FCurParam, 1, kFltCustomSize);
    }
    const void* GetCurParam() const override { return &FCurParam; }
    int32_t GetParamSize() const override { return kFltObjComplexSize; }
    void SetPreParam() override { FPreData = FCurData; }
    // The kernel itself sits in the encoded block, so the plain values are compared as well as
    // what the base class checks. SetPreParam therefore saves FCurData and not FCurParam.
    bool IsParamChanged() const override { return CFilterDialogModel::IsParamChanged() || !(FCurData == FPreData); }
    void CopyResult(SFilterParams& out) const override { out.complex = FCurParam; }

    void UpdateCurParam() override
    {
        InitFltCustom(FCurData);
        for (size_t i = 0; i < 25; ++i) FCurData.matrix[i] = RoundHalfAway(Value(NumM[i]));
        FCurData.scale = RoundHalfAway(Value(NumS));
        FCurData.offset = RoundHalfAway(Value(NumO));
        // Encoding comes last, since the block takes in the matrix, scale and offset set above.
        FCurParam.block = EncodeFltCustom(FCurData);
    }
    void InitControls() override
    {
        const auto& m = Mem().custom;
        for (size_t i = 0; i < 25; ++i) Put(NumM[i], float(m.matrix[i]));
        Put(NumS, float(m.scale));
        Put(NumO, float(m.offset));
        SetPreviewChecked(m.preview);
    }
    // Every cell previews once the typing has rested.
    int ControlChanged(int) override { return 2; }
    // Takes the matrix, scale and offset from FCurData and not from the controls, so it stores
    // what the last UpdateCurParam read.
    void Remember() override { Mem().custom = {FCurData.matrix, FCurData.scale, FCurData.offset, PreviewChecked()}; }

private:
    std::array<int, 25> NumM{};
    int MatrixM, NumS, NumO;
    sFltObjComplex FCurParam;
    SFltCustom FCurData, FPreData;
};

}  // namespace

// A null result means that the command has no dialog here.
std::unique_ptr<CFilterDialogModel> CreateComplexDialog(EFilterCommand cmd)
{
    if (cmd == fcGradientMap) return std::make_unique<TFormGradientMap4>();
    if (cmd == fcCustom) return std::make_unique<TFormCustom4>();
    return nullptr;
}

// The two answers differ: handled says that the command belongs here, the return value that out is
// ready to run. A gradient map with no current gradient gives handled true and a result of false.
bool GetComplexLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out, bool& handled)
{
    handled = cmd == fcGradientMap || cmd == fcCustom;
    if (cmd == fcGradientMap) {
        // The gradient current in the set now; none (an empty set, no set) runs nothing.
        const CColorSlotGroup* stops = CurrentStops(Gradients());
        if (!stops) return false;
        InitFltObjGradientMap(out.gradMap);
        out.gradMap.crsg = stops;
        // No dialog is open to ask for the lock, so it is read from the layer, and a missing layer
        // counts as unprotected.
        out.gradMap.protect = core.LayerData() && core.LayerData()->MaskProtected();
        out.gradMap.reverse = Mem().gradient.reverse;
        return true;
    }
    if (cmd == fcCustom) {
        SFltCustom c;
        c.matrix = Mem().custom.matrix;
        c.scale = Mem().custom.scale;
        c.offset = Mem().custom.offset;
        InitFltObjComplex(out.complex, 1, kFltCustomSize);
        out.complex.block = EncodeFltCustom(c);
        return true;
    }
    return false;
}

// Overwrites the one static object in place, so the next dialog and the next repeat both start
// from the defaults.
void ResetComplexDialogMemory() { Mem() = SComplexMemory{}; }
