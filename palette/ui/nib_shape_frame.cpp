/*
 * Moves a brush's nib values into a set of controls and back. SetPaintParam fills the controls and
 * ends in UpdateControls, which fits buttons, ranges and enabled states to the brush;
 * GetPaintParam reads them out again. A user's edit runs from its control's callback to changed(),
 * which raises OnChange. FValueUpdate is the latch they share: while it is up, callbacks neither
 * copy values into one another nor report. FShapeCH decides what the radius slider and its field
 * mean: percent of an image nib while it holds a channel, pixels otherwise.
 */
#include "palette/ui/nib_shape_frame.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <cmath>

#include "base/warning.h"
#include "brush/paint_param.h"
#include "brush/shape_image_param.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_edits.h"
#include "image/tmtc.h"
#include "palette/brush_options.h"
#include "palette/ui/brush_type_frame.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/preset_editor_base.h"

namespace {

constexpr int kFrameW = 384;
// The frame as designed; the editors give it the height of their page.
constexpr int kFrameH = 312;
// The anti-alias switch and its glyph keep their distance to the frame's bottom edge, so that the
// nib editor, whose frame also takes the tab strip's place, shows them on its bottom row too.
constexpr int kAntiAliasFromBottom = 24;
constexpr int kAntiAliasGlyphFromBottom = 22;
constexpr int kButton = 28;

// The brush modes whose nibs reach 500 px; the blending modes stop at 200.
bool IsPaintingMode(uint8_t m)
{
    // The test goes by number, so a mode placed between a level's pencil and airbrush counts as
    // painting and gets the larger radius range.
    return (m >= pmPencil3 && m <= pmAirBrush3) || (m >= pmPencil4 && m <= pmAirBrush4) ||
           (m >= pmPencil5 && m <= pmAirBrush5);
}

// A channel's picture for the image box: full coverage shows black.
std::unique_ptr<TMTC> ChannelPicture(const TChannel& ch)
{
    auto tc = std::make_unique<TMTC>(ch.Width(), ch.Height());
    if (!tc->isEnable()) return nullptr;
    // Coverage is turned around into grey: 255 gives 0xFF000000, 0 gives 0xFFFFFFFF, and 55 gives
    // 200 in each colour byte, 0xFFC8C8C8.
    for (int32_t y = 0; y < ch.Height(); ++y)
        for (int32_t x = 0; x < ch.Width(); ++x) tc->pixelAt(x, y)->all = 0xFF000000u | (255u - *ch.seek(x, y)) * 0x010101u;
    return tc;
}

}  // namespace

TFramePenNibEditor::TFramePenNibEditor(QWidget* parent) : QWidget(parent), FNumScale(std::make_unique<TNumMngr>())
{
    // The widget is still hidden, so Qt holds the resize event back until it is shown; by then the
    // label and check box that resizeEvent moves exist.
    resize(kFrameW, kFrameH);
    FGrpShape = new QGroupBox(QString::fromUtf8("形状"), this);
    FGrpShape->setGeometry(0, 0, kFrameW, 112);
    FRadius = std::make_unique<TEditorValueRow>(FGrpShape, "半径(&R)", kgNibRadius, 0.1f, 500, 1, "%1.1f", "px");
    FRadius->num.setAmountLow(0.1f);
    FMinRad = std::make_unique<TEditorValueRow>(FGrpShape, "最小半径(&M)", kgNibMinRadius, 1, 100, 50, "%1.0f", "%");
    FAspect = std::make_unique<TEditorValueRow>(FGrpShape, "扁平率(&O)", 255, 0, 99, 0, "%1.0f", "%");
    FDegree = std::make_unique<TEditorValueRow>(FGrpShape, "角度(&N)", kgDegree, -360, 360, 0, "%1.0f", "°");
    FDegree->num.SetWraps(nullptr, true, -180, 180);
    FDegree->useDial();
    FRadius->place(6, 16, kFrameW - 12);
    FMinRad->place(6, 39, kFrameW - 12);
    FAspect->place(6, 62, kFrameW - 12);
    FDegree->place(6, 85, kFrameW - 12);
    TNumMngr& scale = *FNumScale;
    // These limits only serve until a nib image arrives: SetShapeTC, SetShapeData and
    // SetPaintParam replace them with the range that belongs to the image.
    scale.setValueMin(4);
    scale.setValueMax(500);
    scale.setWrapMin(4);
    scale.setWrapMax(500);
    scale.setValueDefault(100);
    scale.setValue(100);
    FEdtScale = new TNumEdit(FGrpShape);
    FEdtScale->setFormatString("%1.0f");
    FEdtScale->setAssociate(&scale);
    // The scale field lies exactly over the radius field, so place() must have run before;
    // showScale shows one of the two and hides the other.
    FEdtScale->setGeometry(FRadius->edit->geometry());
    FEdtScale->hide();

    // The radius slider serves whichever field shows: pixels through the palette's radius curve,
    // an image nib's scale straight.
    TGraphicTrackbar* bar = FRadius->bar;
    // The palette's curve applies only while the bar stands for pixels. isVisible() is false for
    // the scale field as long as the page itself is hidden, so the FShapeCH test is what keeps the
    // curve off an image nib loaded before the page shows.
    bar->OnInFilter = [this](float& p) {
        if (!FEdtScale->isVisible() && !FShapeCH) p = NibRadiusInFilter(p);
    };
    bar->OnOutFilter = [this](float& p) {
        if (!FEdtScale->isVisible() && !FShapeCH) p = NibRadiusOutFilter(p);
    };
    // Copies a new radius to the bar only while the bar stands for the radius. The latch keeps the
    // bar's own callback from writing the position back into the number that moved it.
    FRadius->num.setOnChange([this] {
        if (FValueUpdate) return;
        if (!FShapeCH) {
            FValueUpdate = true;
            FRadius->bar->setPosition(FRadius->num.Position());
            FValueUpdate = false;
        }
        changed();
    });
    scale.setOnChange([this] {
        if (FValueUpdate) return;
        if (FShapeCH) {
            FValueUpdate = true;
            FRadius->bar->setPosition(FNumScale->Position());
            FValueUpdate = false;
        }
        changed();
    });
    bar->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        if (FShapeCH) FNumScale->setPosition(FRadius->bar->Position());
        else FRadius->num.setPosition(FRadius->bar->Position());
        // The latch comes down before changed(), which would drop the report while it is up.
        FValueUpdate = false;
        changed();
    };
    for (TEditorValueRow* r : {FMinRad.get(), FAspect.get(), FDegree.get()}) r->OnChange = [this] { changed(); };

    FGrpAirMap = new QGroupBox(QString::fromUtf8("濃度分布"), this);
    FGrpAirMap->setGeometry(0, 114, kFrameW, 102);
    FAirMapControl = new TAirMapControl(FGrpAirMap);
    FAirMapControl->setGeometry(8, 16, 90, 80);
    FAirMapControl->AirMapType = pamt4;
    for (int m = 0; m < kPaintAirMapCount; ++m) {
        // The slot of pamNo stays null, which is why lookups by the curve's current map test the
        // pointer.
        if (m == pamNo) continue;
        auto* b = new TItemButton(FGrpAirMap);
        b->setGroupIndex(1);
        b->setProperty("airMap", m);
        b->OnOwnerDraw = [](TItemPicker* p, TMemoryGraphic& img) { DrawAirMapButton(p, img); };
        b->OnDown = [this, b] { shapeButtonDown(b); };
        b->resize(kButton, kButton);
        b->hide();
        FButtons[size_t(m)] = b;
    }
    // Flat and lift are dragged on the curve itself: their rows are fields only.
    FFlat = std::make_unique<TEditorValueRow>(FGrpAirMap, "平坦(&F)", kgFlat, 0, 100, 0, "%1.0f", "%", false);
    FAdd = std::make_unique<TEditorValueRow>(FGrpAirMap, "底上げ(&B)", kgAdd, 0, 100, 0, "%1.0f", "%", false);
    FFlat->place(104, 50, kFrameW - 110);
    FAdd->place(104, 74, kFrameW - 110);
    FFlat->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FAirMapControl->setFlat(FFlat->num.Position());
        FValueUpdate = false;
        changed();
    };
    FAdd->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FAirMapControl->setAdd(FAdd->num.Position());
        FValueUpdate = false;
        changed();
    };
    FAirMapControl->OnChange = [this] { curveChanged(); };

    FGrpBitmap = new QGroupBox(QString::fromUtf8("ビットマップ"), this);
    FGrpBitmap->setGeometry(0, 218, kFrameW, 62);
    FBoxShape = new TEditorImageBox(FGrpBitmap);
    FBoxShape->setGeometry(8, 14, 44, 44);
    FBtnShapeLoad = new QPushButton(QString::fromUtf8("読み込み(&I)..."), FGrpBitmap);
    FBtnShapeLoad->setGeometry(58, 24, 104, 24);
    FBtnShapeCreate = new QPushButton(QString::fromUtf8("画像から作成(&S)"), FGrpBitmap);
    FBtnShapeCreate->setGeometry(166, 24, 104, 24);
    FBtnShapeRemove = new QPushButton(QString::fromUtf8("取り込み解除(&E)"), FGrpBitmap);
    FBtnShapeRemove->setGeometry(274, 24, 104, 24);
    connect(FBtnShapeLoad, &QPushButton::clicked, this, [this] { BtnShapeLoadClick(); });
    connect(FBtnShapeCreate, &QPushButton::clicked, this, [this] { BtnShapeCreateClick(); });
    connect(FBtnShapeRemove, &QPushButton::clicked, this, [this] { BtnShapeRemoveClick(); });

    FLblAntiAlias = new TkVGlyphLabel(this);
    FLblAntiAlias->setGlyphType(kgAntiAlias);
    FLblAntiAlias->setGeometry(4, kFrameH - kAntiAliasGlyphFromBottom, 16, 16);
    FChkAntiAlias = new QCheckBox(QString::fromUtf8("アンチエイリアス有効(&T)"), this);
    FChkAntiAlias->setGeometry(24, kFrameH - kAntiAliasFromBottom, 220, 20);
    // setChecked, as called by SetPaintParam and UpdateControls, does not emit clicked, so loading
    // a brush reports nothing from here.
    connect(FChkAntiAlias, &QCheckBox::clicked, this, [this] { changed(); });

    const SPresetEditorContext* ctx = PresetEditorContext();
    FBtnShapeCreate->setEnabled(ctx && ctx->documentImage && ctx->documentImage() != nullptr);
    FBtnShapeRemove->setEnabled(false);
    FValueUpdate = true;
    FAirMapControl->SetParams(pamLinear, 0, 0);
    FButtons[pamLinear]->setDown(true);
    FValueUpdate = false;
}

TFramePenNibEditor::~TFramePenNibEditor()
{
    // The reports are cut first. The numbers go down with the members, and a change on the way out
    // must neither reach the owner nor move the bar.
    OnChange = nullptr;
    FNumScale->setOnChange(nullptr);
    FRadius->num.setOnChange(nullptr);
}

void TFramePenNibEditor::resizeEvent(QResizeEvent*)
{
    FLblAntiAlias->move(FLblAntiAlias->x(), height() - kAntiAliasGlyphFromBottom);
    FChkAntiAlias->move(FChkAntiAlias->x(), height() - kAntiAliasFromBottom);
}

TNumMngr& TFramePenNibEditor::NumScale() { return *FNumScale; }
QLabel* TFramePenNibEditor::RadiusUnit() const { return FRadius->unit; }

void TFramePenNibEditor::changed()
{
    if (FValueUpdate) return;
    if (OnChange) OnChange();
}

TPaintAirMap TFramePenNibEditor::currentMap() const { return FAirMapControl->AirMap(); }

void TFramePenNibEditor::shapeButtonDown(TItemButton* b)
{
    // Only a button that is down sets its map, so one coming up does nothing.
    if (FValueUpdate || !b->Down()) return;
    FValueUpdate = true;
    FAirMapControl->setAirMap(TPaintAirMap(b->property("airMap").toInt()));
    FValueUpdate = false;
    changed();
}

void TFramePenNibEditor::curveChanged()
{
    if (FValueUpdate) return;
    FValueUpdate = true;
    if (TItemButton* b = FButtons[currentMap()]) b->setDown(true);
    FFlat->num.setPosition(FAirMapControl->Flat());
    FAdd->num.setPosition(FAirMapControl->Add());
    FValueUpdate = false;
    changed();
}

void TFramePenNibEditor::showScale(bool scale)
{
    // Visibility changes before the bar moves, because the bar's filters test the scale field:
    // with the old field still showing, a pixel radius could pass without its curve.
    FEdtScale->setVisible(scale);
    FRadius->edit->setVisible(!scale);
    FRadius->unit->setText(QString::fromUtf8(scale ? "%" : "px"));
    FValueUpdate = true;
    FRadius->bar->setPosition(scale ? FNumScale->Position() : FRadius->num.Position());
    FValueUpdate = false;
}

void TFramePenNibEditor::showImage()
{
    std::unique_ptr<TMTC> pic = FShapeCH ? ChannelPicture(*FShapeCH) : nullptr;
    FBoxShape->setImage(pic.get());
}

// Swaps the nib and the field that goes with it; reporting the change is left to the callers.
// Removing the image puts the radius at 1 px, under the latch so that the number's callback stays
// quiet.
bool TFramePenNibEditor::SetShapeTC(const TMTC* image)
{
    if (image == nullptr) {
        FShapeCH.reset();
        FValueUpdate = true;
        FRadius->num.setValue(1);
        FValueUpdate = false;
        showScale(false);
        showImage();
        return true;
    }
    auto ch = std::make_unique<TChannel>(image->Width(), image->Height());
    // The current nib is replaced only once the new channel stands, so a failed one leaves nib,
    // field and picture as they were.
    if (!ch->isEnable()) return false;
    image->grayToChannel(*ch);
    FShapeCH = std::move(ch);
    float mn = 0, mx = 0;
    GetShapeImageScaleRange(FShapeCH->Width(), FShapeCH->Height(), mn, mx);
    FValueUpdate = true;
    FNumScale->SetValues(nullptr, 100, mn * 100.0f, mx * 100.0f);
    FNumScale->SetWraps(nullptr, false, mn * 100.0f, mx * 100.0f);
    FValueUpdate = false;
    showScale(true);
    showImage();
    return true;
}

bool TFramePenNibEditor::SetShapeData(const uint8_t* data, size_t size, int32_t width, int32_t height)
{
    // Sizes of zero or less count as no image. That has to be settled before the comparison, where
    // a negative size cast to uint64_t would turn into a huge number.
    if (data == nullptr || width <= 0 || height <= 0) return SetShapeTC(nullptr);
    // The size comes from a preset or an event file: only data that holds the whole image is used.
    if (uint64_t(size) != uint64_t(width) * uint64_t(height)) {
        // The product is taken in 64 bits: 65536 by 65536 would come out as 0 in 32. Both this
        // refusal and a failed channel end in a round nib and still return true, so
        // HasShapeImage() tells the outcome.
        ShowWarningMessage("ペン先の画像が壊れています");
        return SetShapeTC(nullptr);
    }
    auto ch = std::make_unique<TChannel>(width, height);
    if (!ch->isEnable()) return SetShapeTC(nullptr);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) *ch->seek(x, y) = uint8_t(255 - data[size_t(y) * size_t(width) + size_t(x)]);
    FShapeCH = std::move(ch);
    float mn = 0, mx = 0;
    GetShapeImageScaleRange(width, height, mn, mx);
    const float v = FNumScale->Value();
    FValueUpdate = true;
    // The limits are rounded inwards because the field shows whole percents: a range of 0.043 to
    // 4.567 becomes 5 to 456.
    FNumScale->SetValues(nullptr, v, std::ceil(mn * 100.0f), std::floor(mx * 100.0f));
    FNumScale->SetWraps(nullptr, false, std::ceil(mn * 100.0f), std::floor(mx * 100.0f));
    FValueUpdate = false;
    showScale(true);
    showImage();
    return true;
}

// Loads in a fixed order: the nib image, the values, then UpdateControls for what the brush
// offers. A row whose parameter the brush lacks keeps its earlier value, and a null brush changes
// nothing.
bool TFramePenNibEditor::SetPaintParam(const TPaintParam* p)
{
    if (p == nullptr) return false;
    const TPaintParamTypes sup = p->SupportParams();
    FValueUpdate = true;
    if (p->UseShapeImage())
        SetShapeData(p->ShapeImage().data(), p->ShapeImage().size(), p->ShapeImageWidth(), p->ShapeImageHeight());
    else
        SetShapeTC(nullptr);
    // Raised a second time because SetShapeTC and SetShapeData lower it on their way out; without
    // this the values below would be reported as edits.
    FValueUpdate = true;
    FRadius->num.setValue(p->FRadius);
    if (HasParam(sup, ppShapeImage) && p->UseShapeImage()) {
        const float lo = std::ceil(p->ScaleMin() * 100.0f), hi = std::floor(p->ScaleMax() * 100.0f);
        FNumScale->SetValues(nullptr, p->FShapeImageScale * 100.0f, lo, hi);
        FNumScale->SetWraps(nullptr, false, lo, hi);
    }
    FMinRad->setValue(p->FMinRadius * 100.0f);
    // The field counts the other way round: a stored aspect of 0.25 shows as 75 % flattening, and
    // GetPaintParam turns 75 back into 0.25.
    if (HasParam(sup, ppAspect)) FAspect->setValue(100.0f - p->FAspect * 100.0f);
    if (HasParam(sup, ppRotation)) FDegree->setValue(p->FRotation);
    if (HasParam(sup, ppFlat)) FFlat->setValue(p->FFlat * 100.0f);
    if (HasParam(sup, ppAdd)) FAdd->setValue(p->FAdd * 100.0f);
    // Comes after flat and lift because the curve takes them from those rows, as positions and not
    // as percents.
    if (HasParam(sup, ppAirMap)) FAirMapControl->SetParams(TPaintAirMap(p->FAirMap), FFlat->num.Position(), FAdd->num.Position());
    if (HasParam(sup, ppDigitize)) FChkAntiAlias->setChecked(!p->FDigitize);
    FValueUpdate = false;
    showScale(FShapeCH != nullptr);
    UpdateControls(p);
    return true;
}

bool TFramePenNibEditor::GetPaintParam(TPaintParam* p)
{
    if (p == nullptr) return false;
    const TPaintParamTypes sup = p->SupportParams();
    // An image nib is described by its scale, so the radius goes out as a fixed 1, and 150 in the
    // field becomes a scale of 1.5. Without an image, the other branch also clears any image p
    // still carries.
    if (HasParam(sup, ppShapeImage) && FShapeCH) {
        p->FRadius = 1.0f;
        p->FShapeImageScale = FNumScale->Value() / 100.0f;
        p->SetShapeImage(FShapeCH.get());
    } else {
        p->FRadius = FRadius->value();
        if (HasParam(sup, ppShapeImage)) {
            p->FShapeImageScale = 1.0f;
            p->SetShapeImage(static_cast<const TChannel*>(nullptr));
        }
    }
    p->FMinRadius = FMinRad->value() / 100.0f;
    if (HasParam(sup, ppAspect)) p->FAspect = (100.0f - FAspect->value()) / 100.0f;
    if (HasParam(sup, ppRotation)) p->FRotation = FDegree->value();
    if (HasParam(sup, ppAirMap)) p->FAirMap = currentMap();
    if (HasParam(sup, ppFlat)) p->FFlat = FFlat->value() / 100.0f;
    if (HasParam(sup, ppAdd)) p->FAdd = FAdd->value() / 100.0f;
    if (HasParam(sup, ppSmoothEdge)) p->FSmoothEdge = currentMap() != pamFlat;
    if (HasParam(sup, ppDigitize)) p->FDigitize = !FChkAntiAlias->isChecked();
    return true;
}

void TFramePenNibEditor::layoutButtons(const std::array<TPaintAirMap, 6>& order, int count)
{
    for (TItemButton* b : FButtons)
        if (b) b->hide();
    for (int i = 0; i < count; ++i) {
        const TPaintAirMap m = order[size_t(i)];
        // Needs no null test as long as no list names pamNo, the one slot without a button.
        TItemButton* b = FButtons[m];
        b->move(104 + i * (kButton + 2), 16);
        b->show();
    }
}

void TFramePenNibEditor::UpdateControls(const TPaintParam* p)
{
    if (p == nullptr) return;
    const TPaintParamTypes sup = p->SupportParams();
    FSupport = sup;
    FRadius->setEnabled(HasParam(sup, ppRadius));
    FEdtScale->setEnabled(HasParam(sup, ppRadius));
    FMinRad->setEnabled(HasParam(sup, ppMinRadius));
    FAspect->setEnabled(HasParam(sup, ppAspect));
    FDegree->setEnabled(HasParam(sup, ppRotation));
    FFlat->setEnabled(HasParam(sup, ppFlat));
    FAdd->setEnabled(HasParam(sup, ppAdd));

    // The latch covers everything up to the radius bar: map, fields and range may all shift here
    // to suit the brush, and none of that is an edit.
    FValueUpdate = true;
    TPaintAirMap map = currentMap();
    const TPaintLevel level = p->PaintLevel();
    if (HasParam(sup, ppSmoothEdge)) {
        layoutButtons({pamCircle, pamFlat}, 2);
        if (map != pamCircle) map = pamFlat;
        FAirMapControl->AirMapType = pamtNo;
    } else if (HasParam(sup, ppAirMap) && level == pl2) {
        layoutButtons({pamPinTop, pamRoundTop, pamLinear, pamCircle, pamFlat}, 5);
        FAirMapControl->AirMapType = pamt2;
        // This level has no gamma button, so gamma turns into pin top. With flat or lift at 100
        // the map becomes pamFlat whatever it was: linear with flat at 100 presses the flat
        // button.
        if (map == pamNo) map = pamRoundTop;
        else if (FAdd->value() != 100.0f && FFlat->value() != 100.0f) {
            if (map == pamGamma) map = pamPinTop;
        } else
            map = pamFlat;
    } else if (HasParam(sup, ppAirMap) && (level == pl4 || level == pl5)) {
        layoutButtons({pamPinTop, pamGamma, pamRoundTop, pamLinear, pamSquare, pamCircle}, 6);
        FAirMapControl->AirMapType = pamt4;
        if (map == pamNo) map = pamRoundTop;
        else if (map == pamFlat) {
            // The same profile without the flat button: a round top that is flat all the way.
            map = pamRoundTop;
            // The row's callback is held by the latch, so the curve learns of this through
            // SetParams below.
            FFlat->setValue(100);
        }
    } else if (HasParam(sup, ppAirMap)) {
        // The oldest level keeps the buttons as they are.
    } else {
        layoutButtons({}, 0);
        FAirMapControl->AirMapType = pamtNo;
        map = pamFlat;
    }
    FAirMapControl->SetParams(map, FFlat->num.Position(), FAdd->num.Position());
    if (TItemButton* b = FButtons[map]) b->setDown(true);
    FAirMapControl->update();

    const float max = IsPaintingMode(p->Mode()) ? 500.0f : 200.0f;
    FRadius->num.setValueMax(max);
    FRadius->num.setWrapMax(max);
    FRadius->num.setValueCenter(max == 500.0f ? 50.0f : 20.0f);
    FRadius->syncBar();

    const bool image = HasParam(sup, ppShapeImage);
    const SPresetEditorContext* ctx = PresetEditorContext();
    FBtnShapeLoad->setEnabled(image);
    FBtnShapeCreate->setEnabled(image && ctx && ctx->documentImage && ctx->documentImage() != nullptr);
    FBtnShapeRemove->setEnabled(image && FShapeCH != nullptr);
    // showScale has to follow syncBar, which has just set the bar by the radius; an image nib
    // needs it set by the scale.
    FValueUpdate = false;
    showScale(image && FShapeCH != nullptr);
    FChkAntiAlias->setEnabled(HasParam(sup, ppDigitize));
    FLblAntiAlias->setEnabled(HasParam(sup, ppDigitize));
    // A brush without this parameter shows the box ticked and greyed; GetPaintParam skips it, so
    // the tick stays out of the brush.
    if (!HasParam(sup, ppDigitize)) FChkAntiAlias->setChecked(true);
}

bool TFramePenNibEditor::LoadShape(const std::string& path)
{
    std::unique_ptr<TMTC> image = LoadEditorImage(path);
    if (!image) return false;
    if (!SetShapeTC(image.get())) {
        WarnImageNotOpened(path);
        return false;
    }
    FBtnShapeRemove->setEnabled(true);
    changed();
    return true;
}

void TFramePenNibEditor::BtnShapeLoadClick()
{
    const SPresetEditorContext* ctx = PresetEditorContext();
    std::string path;
    if (ctx == nullptr || !ctx->askImageFile || !ctx->askImageFile(path)) return;
    LoadShape(path);
}

void TFramePenNibEditor::BtnShapeCreateClick()
{
    const SPresetEditorContext* ctx = PresetEditorContext();
    const TMTC* doc = ctx && ctx->documentImage ? ctx->documentImage() : nullptr;
    // The document may have gone since the button was enabled, so null is still possible here.
    if (doc == nullptr || !SetShapeTC(doc)) return;
    FBtnShapeRemove->setEnabled(true);
    changed();
}

void TFramePenNibEditor::BtnShapeRemoveClick()
{
    SetShapeTC(nullptr);
    FBtnShapeRemove->setEnabled(false);
    changed();
}
