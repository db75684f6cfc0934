/*
 * Runs a modal dialog that edits one colour through a picker, a swatch, nine number fields and a
 * hexadecimal text. The working colour lives in the picker's colour manager; an edit in a control
 * calls ColorChange with a number for its sender, which writes the colour there and then brings
 * the other controls into step. Those writes may raise change notices of their own, which
 * FColorUpdate shuts out. Value reads the swatch, so a branch that takes a new colour has to leave
 * it there before it ends.
 */
#include "controls/ui/color_picker_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controls/ui/area_check_box.h"
#include "controls/ui/qt_graphic.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Who changed the colour: the swatch, the picker, a number field (kFirstField + its index) or the
// hexadecimal text.
constexpr int kCell = 0, kPicker = 1, kFirstField = 2, kSharp = kFirstField + int(TColorPickerForm::kFieldCount);

TColorPickerExecutor& Executor()
{
    static TColorPickerExecutor exec;
    return exec;
}

QString HexOf(TColor32 c)
{
    // Six digits and the closing zero fit in eight bytes. The precision of 2 gives leading zeros,
    // so r 5, g 160, b 255 reads 05a0ff.
    char buf[8];
    std::snprintf(buf, sizeof buf, "%2.2x%2.2x%2.2x", c.r, c.g, c.b);
    return QString::fromLatin1(buf);
}

}  // namespace

void SetColorPickerExecutor(TColorPickerExecutor exec) { Executor() = std::move(exec); }

bool ExecuteColorPicker(TColorPickerValue& value)
{
    // An executor that was set gets the caller's colour itself and its answer is final. An empty
    // one leaves the work to the dialog, which edits a copy, so that Cancel leaves value as it
    // was.
    if (Executor()) return Executor()(value);
    TColorPickerForm dlg;
    dlg.setValue(value);
    if (dlg.showModal() != kModalOk) return false;
    value = dlg.Value();
    return true;
}

TColorPickerForm::TColorPickerForm(QWidget* parent) : TDialogBaseForm(parent)
{
    setWindowTitle(QString::fromUtf8("カラーピッカー"));
    setObjectName(QStringLiteral("ColorPickerForm"));
    setFixedSize(488, 300);
    ButtonOK()->move(384, ButtonOK()->y());
    ButtonCancel()->move(384, ButtonCancel()->y());

    FColorPicker = new TColorPickerView(this, 0);
    FColorPicker->setObjectName(QStringLiteral("FColorPicker"));
    FColorPicker->setGeometry(11, 5, 284, 266);
    FColorPicker->OnChange = [this] { ColorChange(kPicker); };
    FColorCell = new TPickerColorCell(this);
    FColorCell->setObjectName(QStringLiteral("FColorCell"));
    FColorCell->setGeometry(312, 8, 56, 56);
    FColorCell->setDrawInitialColor(true);
    // The swatch already sits in the picker dialog, so a click on it must not open a second one.
    FColorCell->CallPickerDialog = false;
    FColorCell->OnChange = [this] { ColorChange(kCell); };
    FColorCell->OnMouseDown = [this](QPoint p) { InitialColorDown(p); };

    auto* labelK = new QLabel(QString::fromUtf8("種類(&K)"), this);
    labelK->setObjectName(QStringLiteral("LabelK"));
    labelK->move(312, 84);
    FComboK = new QComboBox(this);
    FComboK->setObjectName(QStringLiteral("ComboBoxK"));
    FComboK->setGeometry(352, 80, 120, 20);
    // The order counts: ComboBoxKChange and RadioClick use the item's position as an index into
    // kKinds and FColorSpaces.
    FComboK->addItems({QString::fromUtf8("エリアとスライダ"), QString::fromUtf8("色相環とエリア"),
                       QString::fromUtf8("色相環とスライダ")});
    labelK->setBuddy(FComboK);
    QObject::connect(FComboK, &QComboBox::activated, this, [this](int) { ComboBoxKChange(); });

    struct SField {
        EField f;
        char letter;  // of the control's name
        const char* caption;
        int radioX, editX, y;
        float min, max;
        bool wrap;
    };
    const SField fields[] = {
        {fH, 'H', "&H", 312, 344, 118, -999, 999, true},  {fS, 'S', "&S", 312, 344, 142, 0, 100, false},
        {fV, 'V', "&V", 312, 344, 166, 0, 100, false},    {fU, 'U', "H(&U)", 392, 440, 118, -999, 999, true},
        {fA, 'A', "S(&A)", 392, 440, 142, 0, 100, false}, {fL, 'L', "&L", 392, 440, 166, 0, 100, false},
        {fR, 'R', "&R", 312, 344, 202, 0, 255, false},    {fG, 'G', "&G", 312, 344, 226, 0, 255, false},
        {fB, 'B', "&B", 312, 344, 250, 0, 255, false},
    };
    for (const SField& s : fields) {
        TNumMngr& m = FNums[s.f];
        m.SetValues(nullptr, 0, s.min, s.max);
        if (s.wrap) m.SetWraps(nullptr, true, 0, 360);
        FRadios[s.f] = new QRadioButton(QString::fromUtf8(s.caption), this);
        FRadios[s.f]->setObjectName(QStringLiteral("RadioButton") + QLatin1Char(s.letter));
        FRadios[s.f]->setGeometry(s.radioX, s.y + 2, s.editX - s.radioX, 18);
        // clicked, unlike toggled, stays silent when ComboBoxKChange checks a radio button by
        // code, so that does not come back as a choice of the user.
        QObject::connect(FRadios[s.f], &QRadioButton::clicked, this, [this, f = s.f] { RadioClick(f); });
        FEdits[s.f] = new TNumEdit(this);
        FEdits[s.f]->setObjectName(QStringLiteral("Edit") + QLatin1Char(s.letter));
        FEdits[s.f]->setGeometry(s.editX, s.y, 32, 20);
        FEdits[s.f]->setAssociate(&m);
        // Connected after the limits are set, so that nothing in the set-up can reach ColorChange
        // while FEditSharp and the later fields do not exist yet.
        m.setOnChange([this, f = s.f] { ColorChange(kFirstField + int(f)); });
    }
    FRadios[fH]->setChecked(true);

    auto* sharp = new QLabel("#", this);
    sharp->setObjectName(QStringLiteral("LabelSharp"));
    sharp->move(316, 276);
    FEditSharp = new QLineEdit("000000", this);
    FEditSharp->setObjectName(QStringLiteral("EditSharp"));
    FEditSharp->setGeometry(330, 274, 46, 20);
    FEditSharp->setMaxLength(6);
    FEditSharp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Only hexadecimal digits go into the text, whether typed, pasted or dropped; a validator sees
    // nothing but what would go in, so the dialog's keys (Enter, Esc, Tab) and the edit's own
    // (select all, copy, paste, undo, the cursor keys) pass by it.
    FEditSharp->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9a-fA-F]*")), FEditSharp));
    // A hexadecimal number: its letters and digits are typed as they are, as in the other fields.
    TakeNumberKeysAsTyped(FEditSharp);
    // textEdited is not raised by setText, so the text ColorChange writes here is not taken for
    // typing.
    QObject::connect(FEditSharp, &QLineEdit::textEdited, this, [this](const QString&) { ColorChange(kSharp); });

    FCheckC = new TAreaCheckBox(QString::fromUtf8("スライダの色を変える(&D)"), this);
    FCheckC->setObjectName(QStringLiteral("CheckBoxC"));
    FCheckC->setGeometry(16, 276, 153, 20);
    FCheckC->setChecked(true);
    QObject::connect(FCheckC, &QCheckBox::clicked, this,
                     [this](bool on) { FColorPicker->Picker().setSliderColorChange(on); });
    ComboBoxKChange();
}

void TColorPickerForm::setValue(const TColorPickerValue& v)
{
    // The swatch reports a new colour and ColorChange fills the rest; the picker is also set
    // directly, for the case where the swatch held v already and reported nothing.
    FColorCell->setInitialColor(v);
    FColorCell->setSelectColor(v);
    FColorPicker->setColors(v);
}

void TColorPickerForm::ComboBoxKChange()
{
    // Combo item to picker kind: item 1 is kind 2 and item 2 is kind 3; kind 1 is not offered
    // here.
    static const int kKinds[3] = {0, 2, 3};
    const int item = std::clamp(FComboK->currentIndex(), 0, 2);
    // Each item keeps its own space in FColorSpaces, so going to another kind and back asks for
    // the space last chosen there.
    FColorPicker->ChangeKind(kKinds[item], FColorSpaces[size_t(item)]);
    FColorPicker->OnChange = [this] { ColorChange(kPicker); };
    // A field's number is used directly as a TColorPickerSpace, here and in RadioClick, so EField
    // and that enumeration must keep the same order.
    const TColorPickerSpaces supported = FColorPicker->Picker().SupportSpaces();
    for (int f = 0; f < kFieldCount; ++f) FRadios[size_t(f)]->setEnabled(supported & SpaceBit(TColorPickerSpace(f)));
    // Read back from the picker, as it need not have taken the space asked for.
    FRadios[FColorPicker->ColorSpace()]->setChecked(true);
    FCheckC->setEnabled(kKinds[item] != 2);
}

void TColorPickerForm::RadioClick(EField f)
{
    const TColorPickerSpace space = TColorPickerSpace(f);
    if (!(FColorPicker->Picker().SupportSpaces() & SpaceBit(space))) return;
    const int item = FComboK->currentIndex();
    if (item < 0 || item > 2) return;
    FColorSpaces[size_t(item)] = space;
    FColorPicker->setColorSpace(space);
}

void TColorPickerForm::InitialColorDown(QPoint p)
{
    if (FColorCell->GetPartFromPoint(p) != pccInitialColor) return;
    const TColorPickerValue initial = FColorCell->InitialColor();
    // A nonzero result is taken as different, whatever the function's name suggests. Only the
    // picker is written; the swatch and the fields follow when it reports the change as kPicker.
    if (IsEqualPickerColor(FColorPicker->Colors(), initial) != 0) FColorPicker->setColors(initial);
}

void TColorPickerForm::FillFields(const TColorPickerValue& v)
{
    // Rounded to whole degrees, then brought into 0 to 359: -30.2 becomes -30 and then 330, while
    // 359.7 becomes 360 and then 0.
    int d = int(std::floor(v.hsv.h * 180.0f / kPi + 0.5f)) % 360;  // hues from RGB may be negative
    if (d < 0) d += 360;
    const TColor32 c = PickerValueToColor32(v, 255);
    FNums[fR].setValue(c.r);
    FNums[fG].setValue(c.g);
    FNums[fB].setValue(c.b);
    FNums[fH].setValue(float(d));
    FNums[fS].setValue(v.hsv.s * 100.0f);
    FNums[fV].setValue(v.hsv.v * 100.0f);
    FNums[fU].setValue(float(d));
    FNums[fA].setValue(v.hsl.s * 100.0f);
    FNums[fL].setValue(v.hsl.l * 100.0f);
    FEditSharp->setText(HexOf(c));
}

// The byte fields hold the manager's components scaled to 255 as they are, not rounded (their
// text rounds them for the eye); the models not written are refreshed from the manager.
void TColorPickerForm::FillFromManager(bool hsvFields, bool hslFields)
{
    TColorManager& m = FColorPicker->Picker().Manager();
    const TRGBSingle rgb = m.RGB();
    FNums[fR].setValue(rgb.r * 255.0f);
    FNums[fG].setValue(rgb.g * 255.0f);
    FNums[fB].setValue(rgb.b * 255.0f);
    // The hue is left out: the callers copy it between fH and fU, since both models share it, and
    // the degrees stay as typed.
    if (hsvFields) {
        FNums[fS].setValue(m.HSV().s * 100.0f);
        FNums[fV].setValue(m.HSV().v * 100.0f);
    }
    if (hslFields) {
        FNums[fA].setValue(m.HSL().s * 100.0f);
        FNums[fL].setValue(m.HSL().l * 100.0f);
    }
}

// The hexadecimal text after a field changed: the byte fields' values truncated, so that a
// component of 127.5 reads 7f while its field shows 128.
QString TColorPickerForm::HexOfFields() const
{
    // Clamped before the cast, or 256 would wrap to 0.
    const auto byte = [this](EField f) { return uint8_t(std::clamp(int(FNums[f].Value()), 0, 255)); };
    return HexOf(MakeColor32(byte(fB), byte(fG), byte(fR), 255));
}

void TColorPickerForm::Refresh()
{
    // The field branches write the manager directly, not through the picker's setColors, so the
    // image has to be rebuilt here.
    FColorPicker->Picker().UpdateImage();
    FColorCell->setSelectColor(FColorPicker->Colors());
}

void TColorPickerForm::ColorChange(int sender)
{
    if (FColorUpdate) return;
    FColorUpdate = true;
    // Clears the flag on every way out, the early return for bad hexadecimal text included; a flag
    // left set would make the dialog ignore all later edits.
    struct SClear {
        bool& f;
        ~SClear() { f = false; }
    } clear{FColorUpdate};
    TColorManager& m = FColorPicker->Picker().Manager();
    if (sender == kCell) {
        const TColorPickerValue v = FColorCell->SelectColor();
        if (IsEqualPickerColor(FColorPicker->Colors(), v) != 0) FColorPicker->setColors(v);
        FillFields(v);
    } else if (sender == kPicker) {
        const TColorPickerValue v = FColorPicker->Colors();
        if (IsEqualPickerColor(FColorCell->SelectColor(), v) != 0) FColorCell->setSelectColor(v);
        FillFields(v);
    } else if (sender == kFirstField + int(fH) || sender == kFirstField + int(fS) || sender == kFirstField + int(fV)) {
        // Degrees to radians and percent to fractions: 180, 50, 100 gives about 3.1416, 0.5, 1.
        m.setHSV({FNums[fH].Value() * kPi / 180.0f, FNums[fS].Value() / 100.0f, FNums[fV].Value() / 100.0f});
        FNums[fU].setValue(FNums[fH].Value());
        FillFromManager(false, true);
        FEditSharp->setText(HexOfFields());
        Refresh();
    } else if (sender == kFirstField + int(fU) || sender == kFirstField + int(fA) || sender == kFirstField + int(fL)) {
        m.setHSL({FNums[fU].Value() * kPi / 180.0f, FNums[fA].Value() / 100.0f, FNums[fL].Value() / 100.0f});
        FNums[fH].setValue(FNums[fU].Value());
        FillFromManager(true, false);
        FEditSharp->setText(HexOfFields());
        Refresh();
    } else if (sender == kFirstField + int(fR) || sender == kFirstField + int(fG) || sender == kFirstField + int(fB) || sender == kSharp) {
        if (sender == kSharp) {
            // Short text is filled with zeros on the left: ff becomes 0000ff, pure blue, and an
            // empty text black. The pairs go to fR, fG and fB in turn, which must stay neighbours
            // in EField.
            const QString t = FEditSharp->text().rightJustified(6, '0');
            bool ok = true;
            for (int i = 0; i < 3 && ok; ++i) {
                const int byte = t.mid(i * 2, 2).toInt(&ok, 16);
                if (ok) FNums[size_t(fR + i)].setValue(float(byte));
            }
            if (!ok) return;  // not hexadecimal (the validator lets none in): nothing changes
        }
        m.setRGB({FNums[fR].Value() / 255.0f, FNums[fG].Value() / 255.0f, FNums[fB].Value() / 255.0f});
        FNums[fH].setValue(m.HSV().h * 180.0f / kPi);
        FNums[fS].setValue(m.HSV().s * 100.0f);
        FNums[fV].setValue(m.HSV().v * 100.0f);
        FNums[fU].setValue(FNums[fH].Value());
        FNums[fA].setValue(m.HSL().s * 100.0f);
        FNums[fL].setValue(m.HSL().l * 100.0f);
        // Text being typed is left alone; rewriting it would turn ff into 0000ff under the cursor.
        if (sender != kSharp) FEditSharp->setText(HexOfFields());
        Refresh();
    }
    FColorPicker->update();
}
