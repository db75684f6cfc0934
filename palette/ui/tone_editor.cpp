/*
 * Edits one screen tone at a time against the list of a tone set. A selection in the list fills
 * the controls, and a control change runs ValueChange, which builds a new tone from the pattern
 * controls or from the kept channel and hands it to the preview. Only ButtonOKClick writes to the
 * set, and it writes a copy, so editing can go on afterwards. FIsPat8Tone says which of the two
 * sources is in use. FValueUpdate keeps the handlers quiet while code fills controls, so a routine
 * that sets several of them raises it first.
 */
#include "palette/ui/tone_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/profile.h"
#include "brush/pattern.h"
#include "brush/tone_mngr.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/preset_previews.h"
#include "image/tmtc.h"
#include "palette/ui/brush_type_frame.h"
#include "palette/ui/editor_value_row.h"
#include "palette/ui/preset_list_views.h"

namespace {

// The combo index is used directly as the type number, by values() on the way out and by
// ListViewChange on the way in, so an entry moved here changes the tone that is built.
constexpr const char* kTypeItems[] = {"円(網点)", "円(単純)", "円(コサイン)", "線",           "線(X)",
                                      "線(Y)",    "スクエア", "クロス",       "ダイヤモンド", "菱形"};

// The field's limits and its wrap limits are the same pair here, and both are in place before the
// default and the value are set.
void SetupNum(TNumMngr& n, float min, float max, float value)
{
    n.setValueMin(min);
    n.setValueMax(max);
    n.setWrapMin(min);
    n.setWrapMax(max);
    n.setValueDefault(value);
    n.setValue(value);
}

// Lays out caption, field and unit from x: the caption is 64 wide, the field starts at x + 66 and
// the unit at x + 118, so x = 196 puts them at 196, 262 and 314. The buddy link makes the
// caption's & letter move the focus to the field.
TNumEdit* NumField(QWidget* parent, TNumMngr& n, const char* caption, const char* unit, int x, int y)
{
    auto* l = new QLabel(QString::fromUtf8(caption), parent);
    l->setGeometry(x, y, 64, 20);
    auto* e = new TNumEdit(parent);
    e->setAssociate(&n);
    e->setGeometry(x + 66, y, 48, 20);
    l->setBuddy(e);
    auto* u = new QLabel(QString::fromUtf8(unit), parent);
    u->setGeometry(x + 118, y, 20, 20);
    return e;
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
int RoundHalfUp(float v) { return int(std::floor(v + 0.5f)); }

}  // namespace

// Each target pixel is the mean of 16 channel samples, turned over so that coverage becomes
// darkness. Coordinates are 64-bit because the products of sizes and 1024 would leave the 32-bit
// range for large pictures.
void DrawToneThumbnail(TMTC& work, const TChannel& ch)
{
    const int64_t cw = ch.Width(), chh = ch.Height(), W = work.Width(), H = work.Height();
    // Past this test no size is zero, which the divisions below rely on.
    if (cw <= 0 || chh <= 0 || W <= 0 || H <= 0) return;
    int64_t ow = cw, oh = chh;
    if (cw > W || chh > H) {
        // Compares the two aspects by cross products, without a fraction. A 300 x 100 channel in a
        // 36 x 36 box has 10800 >= 3600, so the width limits: ow is 36 and oh is 100 * 36 / 300 =
        // 12.
        if (cw * H >= chh * W) {
            ow = W;
            // A very flat picture would round to no rows at all: 1000 x 10 into 36 gives 360 /
            // 1000 = 0. One row is kept, so that stepY never divides by zero.
            oh = std::max<int64_t>(1, chh * W / cw);
        } else {
            oh = H;
            ow = std::max<int64_t>(1, cw * H / chh);
        }
    }
    // When the space left over is odd, the extra pixel falls on the right or at the bottom.
    const int64_t x0 = (W - ow) / 2, y0 = (H - oh) / 2;
    // 4 x 4 samples a pixel on a 1/1024 grid: cheap, and smooth enough for a box this small.
    const int64_t stepX = cw * 1024 / ow, stepY = chh * 1024 / oh;
    // For 300 columns shown in 36, stepX is 8533, about 8.33 channel columns a pixel, and subX is
    // 2133. The first pixel then samples columns 0, 2, 4 and 6.
    const int64_t subX = stepX / 4, subY = stepY / 4;
    for (int64_t oy = 0; oy < oh; ++oy) {
        for (int64_t ox = 0; ox < ow; ++ox) {
            uint32_t sum = 0;
            for (int64_t j = 0; j < 4; ++j) {
                // At the channel's own size stepY is 1024 and subY 256, so the four samples fall
                // in one row and the picture comes through unsmoothed.
                const int32_t sy = int32_t(std::min(chh - 1, (oy * stepY + j * subY) >> 10));
                for (int64_t i = 0; i < 4; ++i) {
                    const int32_t sx = int32_t(std::min(cw - 1, (ox * stepX + i * subX) >> 10));
                    sum += *ch.seek(sx, sy);
                }
            }
            // The sum is at most 16 * 255 = 4080, so the mean stays within 0 to 255 and the
            // subtraction cannot wrap. The multiplication below copies v into the three colour
            // bytes: 0x80 gives an opaque 0xFF808080.
            const uint32_t v = 255u - sum / 16u;
            work.pixelAt(int32_t(x0 + ox), int32_t(y0 + oy))->all = 0xFF000000u | v * 0x010101u;
        }
    }
}

// Controls get their first values before their signals are connected, so building the form starts
// no rebuild. The list comes last, because its handler writes to the controls made above it.
// Without a context that has presets, FToneMngr and FToneList stay null and the methods that need
// them return early.
TFormToneEditor::TFormToneEditor(QWidget* parent)
    : TFormPresetEditor(parent),
      FNumScale(std::make_unique<TNumMngr>()),
      FNumLeft(std::make_unique<TNumMngr>()),
      FNumTop(std::make_unique<TNumMngr>())
{
    setWindowTitle(QString::fromUtf8("トーンエディタ"));
    const SPresetEditorContext* ctx = PresetEditorContext();
    if (ctx && ctx->presets) FToneMngr = &ctx->presets->ToneMngr();

    auto* area = new QWidget(this);
    area->setGeometry(BoxEdit);
    auto* general = new QGroupBox(QString::fromUtf8("一般"), area);
    general->setGeometry(0, 0, BoxEdit.width(), 96);
    auto* staticName = new QLabel(QString::fromUtf8("名前(&N)"), general);
    staticName->setGeometry(8, 18, 64, 20);
    FEdtName = new QLineEdit(general);
    FEdtName->setMaxLength(100);
    FEdtName->setGeometry(74, 18, BoxEdit.width() - 84, 22);
    staticName->setBuddy(FEdtName);
    SetupNum(*FNumScale, 1, 200, 100);
    SetupNum(*FNumLeft, 0, 99, 0);
    SetupNum(*FNumTop, 0, 99, 0);
    NumField(general, *FNumScale, "拡大(&S)", "%", 8, 44);
    NumField(general, *FNumLeft, "左(&L)", "px", 8, 68);
    NumField(general, *FNumTop, "上(&T)", "px", 196, 68);
    FChkInvert = new QCheckBox(QString::fromUtf8("色調反転(&I)"), general);
    FChkInvert->setGeometry(196, 44, 180, 20);

    auto* pattern = new QGroupBox(QString::fromUtf8("パターン"), area);
    pattern->setGeometry(0, 100, BoxEdit.width(), 158);
    FStaticType = new QLabel(QString::fromUtf8("種類(&Y)"), pattern);
    FStaticType->setGeometry(8, 18, 64, 20);
    FCmbType = new QComboBox(pattern);
    for (const char* t : kTypeItems) FCmbType->addItem(QString::fromUtf8(t));
    FCmbType->setGeometry(90, 18, 150, 22);
    FStaticType->setBuddy(FCmbType);
    FDensity = std::make_unique<TEditorValueRow>(pattern, "濃度(&D)", 255, 1, 99, 10, "%1.0f", "%");
    FDegree = std::make_unique<TEditorValueRow>(pattern, "角度(&G)", 255, 0, 90, 0, "%1.0f", "°");
    FBlur = std::make_unique<TEditorValueRow>(pattern, "ぼかし(&B)", 255, 0, 40, 10, "%1.0f", "%");
    FLineWidth = std::make_unique<TEditorValueRow>(pattern, "線間隔(&W)", 255, 4, 128, 8, "%1.4g", "px");
    int y = 44;
    // The four rows stand at y = 44, 67, 90 and 113, which leaves y at 136 and the check box at
    // 138, inside the group's 158.
    for (TEditorValueRow* r : {FDensity.get(), FDegree.get(), FBlur.get(), FLineWidth.get()}) {
        r->place(6, y, BoxEdit.width() - 12);
        r->OnChange = [this] { ValueChange(); };
        y += 23;
    }
    FChkAutoName = new QCheckBox(QString::fromUtf8("名前の自動生成(&U)"), pattern);
    FChkAutoName->setGeometry(8, y + 2, 200, 20);

    auto* bitmap = new QGroupBox(QString::fromUtf8("ビットマップ"), area);
    // Starts 4 below the pattern group, which ends at 258, and takes the height left over. The
    // minimum of 50 keeps room for the 36 high picture box at 14.
    bitmap->setGeometry(0, 262, BoxEdit.width(), std::max(BoxEdit.height() - 262, 50));
    FBoxShape = new TEditorImageBox(bitmap);
    FBoxShape->setGeometry(8, 14, 36, 36);
    FBtnShapeLoad = new QPushButton(QString::fromUtf8("読み込み(&I)..."), bitmap);
    FBtnShapeLoad->setGeometry(50, 20, 106, 24);
    FBtnShapeCreate = new QPushButton(QString::fromUtf8("画像から作成(&E)"), bitmap);
    FBtnShapeCreate->setGeometry(160, 20, 106, 24);
    FBtnShapeRemove = new QPushButton(QString::fromUtf8("取り込み解除(&R)"), bitmap);
    FBtnShapeRemove->setGeometry(270, 20, 106, 24);
    // Decided once, when the form is made. The click handler asks for the document image again and
    // does nothing if there is none by then.
    FBtnShapeCreate->setEnabled(ctx && ctx->documentImage && ctx->documentImage() != nullptr);
    FBtnShapeRemove->setEnabled(false);

    FTonePreview = new TTonePreview(this);
    FTonePreview->setGeometry(BoxPreview);

    connect(FCmbType, &QComboBox::currentIndexChanged, this, [this] { ValueChange(); });
    // textEdited comes only from the user's typing, not from setText, so a generated name written
    // by ValueChange does not end automatic naming.
    connect(FEdtName, &QLineEdit::textEdited, this, [this] { ValueChange(true); });
    connect(FChkInvert, &QCheckBox::toggled, this, [this] { ValueChange(); });
    connect(FChkAutoName, &QCheckBox::toggled, this, [this] { ValueChange(); });
    for (TNumMngr* n : {FNumScale.get(), FNumLeft.get(), FNumTop.get()}) n->setOnChange([this] { ValueChange(); });
    connect(FBtnShapeLoad, &QPushButton::clicked, this, [this] {
        const SPresetEditorContext* c = PresetEditorContext();
        std::string path;
        if (c && c->askImageFile && c->askImageFile(path)) LoadBitmap(path);
    });
    connect(FBtnShapeCreate, &QPushButton::clicked, this, [this] {
        const SPresetEditorContext* c = PresetEditorContext();
        const TMTC* doc = c && c->documentImage ? c->documentImage() : nullptr;
        if (doc) CreateBitmapTone(doc, c->documentName ? c->documentName() : std::string());
    });
    connect(FBtnShapeRemove, &QPushButton::clicked, this, [this] { BtnShapeRemoveClick(); });

    if (FToneMngr) {
        FToneList = new TToneListView(this);
        FToneList->setListType(lvListS);
        FToneList->setSupportCommand(lvcSelect | lvcDrag | lvcDrop);
        FToneList->setGeometry(BoxListView);
        FToneList->Attach(FToneMngr);
        FToneList->OnChange = [this] { ListViewChange(); };
        FToneList->SelectItem(FToneList->SelectIndex(), true);
    }
    UpdatePathLabel();
}

// The members, FToneObj among them, are destroyed before the QWidget base deletes the child
// widgets. The handlers are therefore taken off, the list detached and the preview emptied here,
// while everything they refer to still exists.
TFormToneEditor::~TFormToneEditor()
{
    for (TNumMngr* n : {FNumScale.get(), FNumLeft.get(), FNumTop.get()}) n->setOnChange(nullptr);
    FValueUpdate = true;
    if (FToneList) {
        FToneList->OnChange = nullptr;
        FToneList->Detach();
    }
    FTonePreview->SetTone(nullptr);
}

TkVListView* TFormToneEditor::ListView() const { return FToneList; }

// Scale, offset and inversion are left out: ValueChange sets them on the finished tone, so they
// work for bitmap tones too.
SToneEditorValues TFormToneEditor::values() const
{
    SToneEditorValues v;
    v.type = FCmbType->currentIndex();
    v.lineWidth = FLineWidth->value();
    v.density = FDensity->value();
    v.degree = FDegree->value();
    v.blur = FBlur->value();
    v.autoName = FChkAutoName->isChecked();
    v.name = FEdtName->text().toStdString();
    return v;
}

// Fits the scale and offset fields to what the tone allows. The scale range takes in 100 whatever
// the tone reports, and ends at 200 at the latest: 50 to 400 becomes 50 to 200, and 120 to 150
// becomes 100 to 150.
void TFormToneEditor::setRanges(const CPat8& tone)
{
    const SPatZoomRange z = tone.getZoomRange();
    const float lo = z.min < 100 ? float(z.min) : 100.0f;
    const float hi = float(std::clamp(z.max, 100, 200));
    FNumScale->SetValues(nullptr, FNumScale->Value(), lo, hi);
    FNumScale->SetWraps(nullptr, false, lo, hi);
    const sSize o = tone.getOfsSize();
    // A negative offset size counts as 0, which leaves the field the single value 0.
    FNumLeft->SetValues(nullptr, FNumLeft->Value(), 0, float(std::max(o.x, 0)));
    FNumTop->SetValues(nullptr, FNumTop->Value(), 0, float(std::max(o.y, 0)));
}

// Unchecking the automatic name, writing the name and setRanges all touch controls whose handlers
// lead back here, so the flag is up for the whole rebuild. It is lowered only on the last line, so
// any new exit in between has to lower it too.
void TFormToneEditor::ValueChange(bool nameTyped)
{
    if (FValueUpdate || FToneMngr == nullptr) return;
    FValueUpdate = true;
    // Typing a name ends automatic naming.
    if (nameTyped) FChkAutoName->setChecked(false);
    SToneEditorValues v = values();
    // v was read before the name field changes, so the generated name has to go into v as well as
    // into the field.
    if (FIsPat8Tone && v.autoName) {
        const QString name = QString::fromUtf8(ToneAutoName(v).c_str());
        if (FEdtName->text() != name) FEdtName->setText(name);
        v.name = name.toStdString();
    }
    std::unique_ptr<CPat8> tone;
    if (FIsPat8Tone) {
        tone = BuildEditorTone(*FToneMngr, v);
    } else if (FToneCh) {
        // A bitmap tone is made again from the kept channel on each change. With neither a pattern
        // nor a channel, tone stays null and nothing is replaced.
        tone = FToneMngr->createPattern(*FToneCh, 100, nullptr);
        if (tone) tone->setName(v.name);
    }
    // A tone that cannot be built leaves the previous one in place (the builder has warned).
    if (tone) {
        // This can destroy the tone the preview was last given, so SetTone below must follow in
        // the same pass.
        FToneObj = std::move(tone);
        // The limits are fitted to the new tone before the scale and offset fields are read into
        // it.
        setRanges(*FToneObj);
        FToneObj->setNega(FChkInvert->isChecked());
        FToneObj->setOffset(sPos{RoundHalfUp(FNumLeft->Value()), RoundHalfUp(FNumTop->Value())});
        FToneObj->setZoom(RoundHalfUp(FNumScale->Value()));
        FTonePreview->SetTone(FToneObj.get());
        setApplyEnabled(true);
    }
    FValueUpdate = false;
}

// Works from FIsPat8Tone, so callers set that first. The remove button is the opposite of the
// rest: it is enabled for a bitmap tone only.
void TFormToneEditor::UpdatePatternControls()
{
    const bool on = FIsPat8Tone;
    FStaticType->setEnabled(on);
    FCmbType->setEnabled(on);
    for (TEditorValueRow* r : {FDensity.get(), FDegree.get(), FBlur.get(), FLineWidth.get()}) r->setEnabled(on);
    FChkAutoName->setEnabled(on);
    FBtnShapeRemove->setEnabled(!on);
}

void TFormToneEditor::showThumbnail()
{
    if (FIsPat8Tone || !FToneCh) {
        FBoxShape->setImage(nullptr);
        return;
    }
    // The box redraws at every size it takes, so it keeps its own copy of the picture.
    auto ch = std::make_shared<const TChannel>(*FToneCh);
    // Copies of the drawer share this one channel, which lives on after FToneCh is reset or
    // replaced.
    FBoxShape->setDrawer([ch](TMTC& work) { DrawToneThumbnail(work, *ch); });
}

// Fills the controls under the flag, then rebuilds once, so that FToneObj becomes a separate tone
// and the one in the set is not edited. A row that yields no CPat8 changes nothing.
void TFormToneEditor::ListViewChange()
{
    if (FValueUpdate || FToneList == nullptr) return;
    const auto* t = dynamic_cast<const CPat8*>(FToneMngr->getPattern(FToneList->SelectIndex()));
    if (t == nullptr) return;
    FValueUpdate = true;
    // The set's own tone is shown until the rebuild at the end. If that build fails, this is what
    // stays on view.
    FTonePreview->SetTone(t);
    const auto* gen = dynamic_cast<const CPat8Tone*>(t);
    FIsPat8Tone = gen != nullptr;
    UpdatePatternControls();
    if (gen) {
        const SToneEditorValues v = EditorValuesFromTone(gen->Tone());
        FCmbType->setCurrentIndex(v.type);
        FLineWidth->setValue(v.lineWidth);
        FDensity->setValue(v.density);
        FDegree->setValue(v.degree);
        FBlur->setValue(v.blur);
        FEdtName->setText(QString::fromUtf8(gen->Tone().name.c_str()));
        FChkAutoName->setChecked(v.autoName);
        FToneCh.reset();
    } else {
        // Kept as the source for later rebuilds. The pattern controls, disabled for this tone, get
        // plain values that BtnShapeRemoveClick can build from.
        FToneCh = std::make_unique<TChannel>(t->Image());
        FEdtName->setText(QString::fromUtf8(t->Name().c_str()));
        FCmbType->setCurrentIndex(0);
        FLineWidth->setValue(8);
        FDensity->setValue(10);
        FDegree->setValue(0);
        FBlur->setValue(10);
        FChkAutoName->setChecked(false);
    }
    showThumbnail();
    FChkInvert->setChecked(t->Nega());
    FNumScale->setValue(float(t->Zoom()));
    setRanges(*t);
    // The scale is set before setRanges, which passes the field's current value on with the new
    // limits, and again here, when the limits are those of this tone.
    FNumScale->setValue(float(t->Zoom()));
    FNumLeft->setValue(float(t->Offset().x));
    FNumTop->setValue(float(t->Offset().y));
    FValueUpdate = false;
    ValueChange();
    // The rebuild has enabled Apply, but selecting a tone is not an edit.
    setApplyEnabled(false);
}

// The steps that can fail work on locals, and members and controls are touched only after the tone
// exists.
bool TFormToneEditor::CreateBitmapTone(const TMTC* image, const std::string& name)
{
    if (image == nullptr || FToneMngr == nullptr) return false;
    auto ch = std::make_unique<TChannel>(image->Width(), image->Height());
    if (!ch->isEnable()) return false;
    image->grayToChannel(*ch);
    // Dark parts of the picture are where the tone puts ink.
    for (int32_t y = 0; y < ch->Height(); ++y)
        for (int32_t x = 0; x < ch->Width(); ++x) *ch->seek(x, y) = uint8_t(255 - *ch->seek(x, y));
    std::unique_ptr<CPat8> tone = FToneMngr->createPattern(*ch, 100, nullptr);
    if (!tone) return false;
    FValueUpdate = true;
    tone->setName(name);
    FToneObj = std::move(tone);
    FEdtName->setText(QString::fromUtf8(name.c_str()));
    FToneCh = std::move(ch);
    FIsPat8Tone = false;
    showThumbnail();
    FTonePreview->SetTone(FToneObj.get());
    UpdatePatternControls();
    FValueUpdate = false;
    setApplyEnabled(true);
    return true;
}

// The tone is named after the file without its last extension: dots.fine.png gives dots.fine.
bool TFormToneEditor::LoadBitmap(const std::string& path)
{
    std::unique_ptr<TMTC> image = LoadEditorImage(path);
    if (!image) return false;
    return CreateBitmapTone(image.get(), std::filesystem::path(path).stem().string());
}

// Goes back to a pattern tone with exactly one rebuild. Checking an unchecked box emits toggled,
// which runs ValueChange. A box already checked would emit nothing, so ValueChange is then called
// directly.
void TFormToneEditor::BtnShapeRemoveClick()
{
    if (FIsPat8Tone) return;
    FIsPat8Tone = true;
    FToneCh.reset();
    showThumbnail();
    UpdatePatternControls();
    // The pattern controls make the tone again, named from their values.
    if (FChkAutoName->isChecked()) ValueChange();
    else FChkAutoName->setChecked(true);
}

void TFormToneEditor::ButtonOKClick()
{
    if (FToneList == nullptr || FToneObj == nullptr) return;
    TFormPresetEditor::ButtonOKClick();
    std::unique_ptr<CPat8> copy;
    // Copying as CPat8Tone keeps the pattern's parameters. A plain CPat8 copy would lose them, and
    // ListViewChange would then take the tone for a bitmap.
    if (const auto* gen = dynamic_cast<const CPat8Tone*>(FToneObj.get())) copy = std::make_unique<CPat8Tone>(*gen);
    else copy = std::make_unique<CPat8>(*FToneObj);
    copy->setNewID();
    copy->setZoom(FToneObj->Zoom());
    copy->setOffset(FToneObj->Offset());
    copy->setNega(FToneObj->Nega());
    copy->setName(FToneObj->Name());
    const int32_t row = FToneList->SelectIndex();
    // Should the replacement make the list report a change, ListViewChange returns at once instead
    // of reloading the controls.
    FValueUpdate = true;
    FToneMngr->replacePattern(row, std::move(copy));
    FToneMngr->makeModifiedTone();
    FValueUpdate = false;
    FToneList->UpdateDisplayPosition(true);
    FToneList->DrawItems();
    setApplyEnabled(false);
    UpdatePathLabel();
    const SPresetEditorContext* ctx = PresetEditorContext();
    if (ctx && ctx->afterApply) ctx->afterApply(psTones);
}

// The profile holds a plain integer, so it is checked against the range and then against the
// list's supported types before it is used. Otherwise the list keeps lvListS.
void TFormToneEditor::BeforeShowModal()
{
    const int32_t t = AppProfile().EdtToneListType;
    if (FToneList && t >= 0 && t < kListViewTypeCount && (FToneList->SupportType() & LvTypeBit(TListViewType(t))) != 0)
        FToneList->setListType(TListViewType(t));
}

void TFormToneEditor::AfterShowModal()
{
    if (FToneList) AppProfile().EdtToneListType = FToneList->ListType();
}

// The context is tested first because the editor's constructor takes its tone set from there.
bool EditToneItem()
{
    if (PresetEditorContext() == nullptr) return false;
    TFormToneEditor ed;
    return ed.ShowModal() == kModalOk;
}

// The selected tone is duplicated at the end of the list before the editor opens. The result tells
// only how the editor was closed.
bool CreateToneItem(TToneListView& list)
{
    list.DuplicateItem(&list, list.ItemCount(), list.SelectIndex(), true);
    return EditToneItem();
}
