/*
 * Presents one brush type record as editable controls and writes it back. SetPaintParam copies a
 * TPaintParam into the controls, GetPaintParam copies them into the record it is given, and the
 * frame keeps no pointer to either. User edits end in changed(), which raises OnChange;
 * FValueUpdate blocks that path while code fills the controls, because several of them also report
 * programmatic changes. The type combo steers the rest: UpdateForMode sets captions, enabled rows
 * and the built-in icon for the selected mode. The picture box renders its image or drawer into a
 * work bitmap whenever the source or the size changes, and painting only copies that bitmap.
 */
#include "palette/ui/brush_type_frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>


#include "brush/paint_param.h"
#include "brush/preset_preview.h"
#include "controls/appearance.h"
#include "controls/glyph_manager.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/pressure_gamma.h"
#include "controls/ui/qt_graphic.h"
#include "image/scale_helpers.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/preset_editor_base.h"

namespace {

// Forces the alpha byte to 255 whatever the system colour carries, so the backdrop is written as
// an opaque pixel.
uint32_t GreyText() { return 0xFF000000u | (SysColor32GrayText.bgra & 0xFFFFFFu); }

// The type list of each engine generation: the first mode and how many follow it, and which
// items carry the generation's suffix.
struct STypeList {
    // Items take consecutive modes from here, so item i stands for first + i; a gap in the mode
    // numbers would shift the names after it.
    uint8_t first;
    int count;
    // Counts from the start of the list: with 4 of 9, items 0 to 3 carry the suffix and items 4 to
    // 8 show the bare name.
    int suffixed;
    const char* suffix;
};
STypeList TypeListOf(TPaintLevel level)
{
    switch (level) {
        case pl1:
        case pl2: return {pmPencil3, 8, 8, " - 3互換"};
        case pl4: return {pmPencil4, 9, 4, " - 4互換"};
        default: return {pmPencil5, 4, 0, ""};
    }
}

// The item texts in the order of the modes of every generation; the level-4 list has "のばし"
// between the finger and the burn, the older one has not.
const char* TypeName(uint8_t mode)
{
    // An unlisted mode yields an empty string, so a mode added to a list in TypeListOf needs its
    // case here or its item has no name.
    switch (mode) {
        case pmPencil3: case pmPencil4: case pmPencil5: return "鉛筆";
        case pmEraser3: case pmEraser4: case pmEraser5: return "消しゴム";
        case pmWaterColor3: case pmWaterColor4: case pmWaterColor5: return "透明水彩";
        case pmAirBrush3: case pmAirBrush4: case pmAirBrush5: return "エアーブラシ";
        case pmBlur3: case pmBlur4: return "ぼかし";
        case pmFingerTip3: case pmFingerTip4: return "指先";
        case pmSpread4: return "のばし";
        case pmBurn3: case pmBurn4: return "焼き込み";
        case pmDodge3: case pmDodge4: return "覆い焼き";
        default: return "";
    }
}

const TMTC* BuiltInIcon(uint8_t mode) { return PaintModeIcon(mode); }

}  // namespace

// ============================================================== image box

TEditorImageBox::TEditorImageBox(QWidget* parent) : QWidget(parent) {}

// Image and drawer exclude each other, so setting one drops the other. The old image is released
// before the new one is copied, so the argument must not be the box's own FImage. An image that is
// not enabled counts as none.
void TEditorImageBox::setImage(const TMTC* image)
{
    FImage.reset();
    FDraw = nullptr;
    if (image != nullptr) {
        auto copy = std::make_unique<TMTC>(*image);
        if (copy->isEnable()) FImage = std::move(copy);
    }
    redraw();
}

void TEditorImageBox::setDrawer(std::function<void(TMTC& work)> draw)
{
    FImage.reset();
    FDraw = std::move(draw);
    redraw();
}

void TEditorImageBox::redraw()
{
    // Set even when the box is too small to render, so hasImage tells whether there is a source
    // and not whether anything is visible.
    FHas = FImage != nullptr || FDraw != nullptr;
    // Two pixels on each side belong to the sunken frame: a 48 by 48 box leaves a 44 by 44
    // picture, which paintEvent places at (2, 2).
    const int w = width() - 4, h = height() - 4;
    if (w > 0 && h > 0 && FWork.Resize(w, h)) {
        if (FImage) ScaleImageTo(FWork, *FImage, true, GreyText());
        else {
            // The fill serves both as the ground for the drawer and as the content of an empty
            // box, so nothing of an earlier picture stays in the bitmap.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) FWork.pixelAt(x, y)->all = GreyText();
            if (FDraw) FDraw(FWork);
        }
    }
    update();
}

// The bitmap has exactly the inner size of the box, so a new size means rendering from the source
// again and not stretching the old result.
void TEditorImageBox::resizeEvent(QResizeEvent*) { redraw(); }

void TEditorImageBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    DrawSunkenFrame(p, rect(), ToQColor(SysColor32GrayText));
    const int w = FWork.Width(), h = FWork.Height();
    // The frame has been drawn by now; an empty box stops here and shows the frame alone.
    if (!FHas || w <= 0 || h <= 0) return;
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) line[x] = FWork.getColor(x, y);
    }
    p.drawImage(2, 2, img);
}

// ============================================================== frame

TFramePenMtdEditor::TFramePenMtdEditor(QWidget* parent) : QWidget(parent), FNumGamma(std::make_unique<TNumMngr>())
{
    resize(384, 300);
    FGrpGeneral = new QGroupBox(QString::fromUtf8("一般"), this);
    FGrpGeneral->setGeometry(0, 0, 384, 88);
    auto* staticType = new QLabel(QString::fromUtf8("種類(&T)"), FGrpGeneral);
    staticType->setGeometry(8, 20, 60, 20);
    FCmbType = new QComboBox(FGrpGeneral);
    FCmbType->setGeometry(70, 20, 150, 22);
    FCmbType->setMaxVisibleItems(9);
    staticType->setBuddy(FCmbType);
    auto* staticName = new QLabel(QString::fromUtf8("名前(&N)"), FGrpGeneral);
    staticName->setGeometry(8, 52, 60, 20);
    FEdtName = new QLineEdit(FGrpGeneral);
    FEdtName->setGeometry(70, 52, 150, 22);
    staticName->setBuddy(FEdtName);
    auto* staticIcon = new QLabel(QString::fromUtf8("アイコン"), FGrpGeneral);
    staticIcon->setGeometry(230, 14, 60, 16);
    FBoxIcon = new TEditorImageBox(FGrpGeneral);
    FBoxIcon->setGeometry(230, 32, 48, 48);
    FBtnIconLoad = new QPushButton(QString::fromUtf8("読み込み(&I)..."), FGrpGeneral);
    FBtnIconLoad->setGeometry(284, 30, 94, 22);
    FBtnIconRemove = new QPushButton(QString::fromUtf8("取り込み解除(&R)"), FGrpGeneral);
    FBtnIconRemove->setGeometry(284, 56, 94, 22);
    FBtnIconRemove->setEnabled(false);

    FGrpBrush = new QGroupBox(QString::fromUtf8("ブラシ"), this);
    FGrpBrush->setGeometry(0, 92, 384, 136);
    FDensity = std::make_unique<TEditorValueRow>(FGrpBrush, "濃度(&O)", kgDensity, 1, 100, 100, "%1.0f", "%");
    FSpace = std::make_unique<TEditorValueRow>(FGrpBrush, "間隔(&S)", kgBrushSpace, 1, 200, 10, "%1.0f", "%");
    const char* effects[3] = {"効果1(&1)", "効果2(&2)", "効果3(&3)"};
    for (int i = 0; i < 3; ++i)
        FEffect[i] = std::make_unique<TEditorValueRow>(FGrpBrush, effects[i], kgPencil4, 0, 100, 50, "%1.0f", "");
    TEditorValueRow* rows[5] = {FDensity.get(), FSpace.get(), FEffect[0].get(), FEffect[1].get(), FEffect[2].get()};
    for (int i = 0; i < 5; ++i) {
        // Rows lie 23 pixels apart from 16 down, so the fifth starts at 16 + 4 * 23 = 108 inside
        // the 136 pixel group.
        rows[i]->place(6, 16 + i * 23, 372);
        rows[i]->OnChange = [this] { changed(); };
    }

    FGrpPressure = new QGroupBox(QString::fromUtf8("筆圧"), this);
    FGrpPressure->setGeometry(0, 232, 384, 68);
    auto* staticGamma = new QLabel(QString::fromUtf8("ガンマ(&G)"), FGrpPressure);
    staticGamma->setGeometry(8, 20, 60, 20);
    TNumMngr& g = *FNumGamma;
    g.setValueMin(0.05f);
    g.setValueMax(6.0f);
    g.setValueDefault(1.0f);
    g.setAmount(0.1f);
    g.setAmountLow(0.01f);
    g.setAmountHigh(0.05f);
    // The centre is given explicitly because 1.0 lies far from the arithmetic middle of the range,
    // (0.05 + 6.0) / 2 = 3.025.
    g.setValueCenter(1.0f);
    g.setUseCenter(true);
    g.setValue(1.0f);
    FEdtPrsGamma = new TNumEdit(FGrpPressure);
    FEdtPrsGamma->setFormatString("%1.2f");
    FEdtPrsGamma->setAssociate(&g);
    FEdtPrsGamma->setGeometry(70, 20, 48, 20);
    staticGamma->setBuddy(FEdtPrsGamma);
    FPrsGamma = new TPressureGamma(FGrpPressure);
    FPrsGamma->setGeometry(124, 16, 46, 46);
    // Each pressure switch carries the glyph the palette shows for the same setting.
    FLblPrsRadius = new TkVGlyphLabel(FGrpPressure);
    FLblPrsRadius->setGlyphType(kgPrsRadius);
    FLblPrsRadius->setGeometry(184, 18, 16, 16);
    FChkPrsRadius = new QCheckBox(QString::fromUtf8("サイズ変化有効(&Z)"), FGrpPressure);
    FChkPrsRadius->setGeometry(204, 16, 170, 20);
    FLblPrsDensity = new TkVGlyphLabel(FGrpPressure);
    FLblPrsDensity->setGlyphType(kgPrsDensity);
    FLblPrsDensity->setGeometry(184, 42, 16, 16);
    FChkPrsDensity = new QCheckBox(QString::fromUtf8("濃度変化有効(&P)"), FGrpPressure);
    FChkPrsDensity->setGeometry(204, 40, 170, 20);

    // Number to curve. The flag keeps the curve's own report from writing back into the number,
    // and it must be cleared before changed(), which does nothing while it is set.
    g.setOnChange([this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FPrsGamma->setGamma(FNumGamma->Value());
        FValueUpdate = false;
        changed();
    });
    // The opposite direction, curve to number, under the same flag and with the same order.
    FPrsGamma->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FNumGamma->setValue(FPrsGamma->Gamma());
        FValueUpdate = false;
        changed();
    };
    // currentIndexChanged also fires when the list is cleared, filled or set by code, hence the
    // test. The rows are adapted before the report, so a listener that calls GetPaintParam finds
    // them matching the new type.
    connect(FCmbType, &QComboBox::currentIndexChanged, this, [this] {
        if (FValueUpdate) return;
        UpdateForMode(GetSelectedMode());
        changed();
    });
    // textEdited and clicked come from the user only, so setText and setChecked during a load do
    // not arrive here.
    connect(FEdtName, &QLineEdit::textEdited, this, [this] { changed(); });
    connect(FChkPrsRadius, &QCheckBox::clicked, this, [this] { changed(); });
    connect(FChkPrsDensity, &QCheckBox::clicked, this, [this] { changed(); });
    connect(FBtnIconLoad, &QPushButton::clicked, this, [this] { BtnIconLoadClick(); });
    connect(FBtnIconRemove, &QPushButton::clicked, this, [this] { BtnIconRemoveClick(); });

    // The first fill selects an item and would raise the type handler; the flag holds it off, so
    // UpdateForMode is called by hand.
    FValueUpdate = true;
    FillTypeList(pl5);
    FCmbType->setCurrentIndex(0);
    UpdateForMode(GetSelectedMode());
    FValueUpdate = false;
}

TFramePenMtdEditor::~TFramePenMtdEditor()
{
    // The members are destroyed before the QWidget base deletes the child controls. Cutting the
    // callbacks first keeps a late notification from running on a half-destroyed frame.
    FNumGamma->setOnChange(nullptr);
    OnChange = nullptr;
}

QLabel* TFramePenMtdEditor::EffectLabel(int i) const { return FEffect[i]->label; }
TNumMngr& TFramePenMtdEditor::NumGamma() { return *FNumGamma; }

void TFramePenMtdEditor::changed()
{
    if (FValueUpdate) return;
    if (OnChange) OnChange();
}

void TFramePenMtdEditor::FillTypeList(TPaintLevel level)
{
    // Restores the earlier state instead of clearing it: SetPaintParam calls this with the flag
    // already set and needs it to stay set afterwards.
    const bool was = FValueUpdate;
    FValueUpdate = true;
    FCmbType->clear();
    // The oldest level shows the version-3 list with nothing chosen.
    const STypeList l = TypeListOf(level);
    for (int i = 0; i < l.count; ++i) {
        const uint8_t mode = uint8_t(l.first + i);
        std::string text = TypeName(mode);
        if (i < l.suffixed) text += l.suffix;
        // The mode travels as item data, so GetSelectedMode reads it back without knowing which
        // list is loaded.
        FCmbType->addItem(QString::fromUtf8(text.c_str()), int(mode));
    }
    FValueUpdate = was;
}

uint8_t TFramePenMtdEditor::GetSelectedMode() const
{
    const int i = FCmbType->currentIndex();
    // Index -1 also occurs at the other levels, when SetPaintParam met a mode outside the list.
    if (FPaintLevel == pl1 || i < 0) return pmPencil5;
    return uint8_t(FCmbType->itemData(i).toInt());
}

// Keeps a copy in FIconTC for GetPaintParam to hand out and shows it. FIconTC is released first,
// so the argument must not point to it.
void TFramePenMtdEditor::setIcon(const TMTC* icon)
{
    FIconTC.reset();
    if (icon != nullptr) {
        auto copy = std::make_unique<TMTC>(*icon);
        if (copy->isEnable()) FIconTC = std::move(copy);
    }
    FBoxIcon->setImage(FIconTC.get());
}

void TFramePenMtdEditor::UpdateForMode(uint8_t mode)
{
    // The built-in icon follows the type; an icon the user loaded survives a change of type.
    if (!FUserIcon) setIcon(BuiltInIcon(mode));
    const TPaintParamTypes sup = PaintModeSupportParams(mode);
    const char* keys[3] = {"(&1)", "(&2)", "(&3)"};
    for (int i = 0; i < 3; ++i) {
        std::string caption;
        GetPaintEffectCaption(mode, i, caption);
        FEffect[i]->label->setText(QString::fromUtf8((caption + keys[i]).c_str()));
        if (FEffect[i]->glyph) FEffect[i]->glyph->setGlyphType(PaintModeToGlyph(mode));
        // Counts on ppEffect1 and the two values after it being consecutive. A disabled row keeps
        // its number, but GetPaintParam does not write it for a type without that parameter.
        FEffect[i]->setEnabled(HasParam(sup, TPaintParamType(ppEffect1 + i)));
    }
    FSpace->setEnabled(HasParam(sup, ppSpace));
    FBtnIconRemove->setEnabled(FUserIcon);
}

bool TFramePenMtdEditor::SetPaintParam(const TPaintParam* p)
{
    if (p == nullptr) return false;
    // Held for the whole load, so filling the controls raises no OnChange and no handler reads a
    // half-loaded frame.
    FValueUpdate = true;
    FPaintLevel = p->PaintLevel();
    FillTypeList(FPaintLevel);
    // FUserIcon still belongs to the previous brush here; the icon and the remove button get their
    // final state further down, once the flag has been read from p.
    UpdateForMode(p->Mode());
    int index = -1;
    // The offsets must equal the first modes in TypeListOf. At level 4, mode 12 gives index 3, and
    // the item there was filled with the first mode + 3.
    switch (FPaintLevel) {
        case pl2: index = p->Mode() - 1; break;
        case pl4: index = p->Mode() - 9; break;
        case pl5: index = p->Mode() - 18; break;
        default: break;
    }
    // A mode outside the list leaves nothing selected instead of picking a wrong type.
    FCmbType->setCurrentIndex(index >= 0 && index < FCmbType->count() ? index : -1);
    FEdtName->setText(QString::fromUtf8(p->FItemName.c_str()));
    // The record holds density and spacing as fractions and the rows show percent: 0.35 is loaded
    // as 35 and GetPaintParam divides it by 100 again.
    FDensity->setValue(p->FDensity * 100.0f);
    FSpace->setValue(p->Space() * 100.0f);
    FEffect[0]->setValue(p->FEffect1);
    FEffect[1]->setValue(p->FEffect2);
    FEffect[2]->setValue(p->FEffect3);
    FNumGamma->setValue(p->FPrsGamma);
    // The number's handler returns early during a load, so the curve is set here, from the
    // number's value so that both agree.
    FPrsGamma->setGamma(FNumGamma->Value());
    FChkPrsDensity->setChecked(p->FPrsDensity);
    FChkPrsRadius->setChecked(p->FPrsRadius);
    FUserIcon = p->UserIcon();
    setIcon(FUserIcon ? p->IconImage() : BuiltInIcon(p->Mode()));
    FBtnIconRemove->setEnabled(FUserIcon);
    FValueUpdate = false;
    return true;
}

bool TFramePenMtdEditor::GetPaintParam(TPaintParam* p)
{
    if (p == nullptr) return false;
    const uint8_t mode = GetSelectedMode();
    if (p->Mode() != mode) {
        // Another type starts from its own defaults; what the person chose to paint through (a
        // gradient, a screen tone) stays where the new type can use it.
        const bool grad = p->FUseGradient, tone = p->FUseTone;
        p->SetDefaultParam(mode);
        const TPaintParamTypes sup = p->SupportParams();
        if (HasParam(sup, ppUseGradient)) p->FUseGradient = grad;
        if (HasParam(sup, ppUseTone)) p->FUseTone = tone;
    }
    // Asked again after a possible change of mode. What the type does not support keeps the value
    // already in p.
    const TPaintParamTypes sup = p->SupportParams();
    p->FItemName = FEdtName->text().toStdString();
    p->FDensity = FDensity->value() / 100.0f;
    if (HasParam(sup, ppSpace)) p->setSpace(FSpace->value() / 100.0f);
    if (HasParam(sup, ppEffect1)) p->FEffect1 = FEffect[0]->value();
    if (HasParam(sup, ppEffect2)) p->FEffect2 = FEffect[1]->value();
    if (HasParam(sup, ppEffect3)) p->FEffect3 = FEffect[2]->value();
    p->FPrsGamma = FNumGamma->Value();
    p->FPrsDensity = FChkPrsDensity->isChecked();
    p->FPrsRadius = FChkPrsRadius->isChecked();
    // A built-in icon is passed as nullptr, so it is not stored as if the user had supplied it.
    p->SetIconImage(FUserIcon ? FIconTC.get() : nullptr);
    return true;
}

bool TFramePenMtdEditor::LoadIcon(const std::string& path)
{
    std::unique_ptr<TMTC> image = LoadEditorImage(path);
    if (!image) return false;
    // Set before UpdateForMode, which would otherwise put the built-in icon back; that call also
    // enables the remove button.
    FUserIcon = true;
    setIcon(image.get());
    UpdateForMode(GetSelectedMode());
    changed();
    return true;
}

void TFramePenMtdEditor::BtnIconLoadClick()
{
    const SPresetEditorContext* ctx = PresetEditorContext();
    std::string path;
    // No context, no dialog callback or a cancelled dialog all end here with the brush unchanged.
    if (ctx == nullptr || !ctx->askImageFile || !ctx->askImageFile(path)) return;
    LoadIcon(path);
}

void TFramePenMtdEditor::BtnIconRemoveClick()
{
    // Cleared first, so that UpdateForMode disables the button and GetPaintParam passes no icon.
    FUserIcon = false;
    setIcon(BuiltInIcon(GetSelectedMode()));
    UpdateForMode(GetSelectedMode());
    changed();
}
