#include "palette/ui/frame_opt_event.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTimer>

#include <algorithm>

#include "brush/paint_param.h"
#include "brush/stroke.h"
#include "controls/color_model.h"
#include "controls/glyph_manager.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/graphic_progress_bar.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/pressure_gamma.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/qt_graphic.h"
#include "palette/ui/brush_image_frame.h"
#include "palette/ui/event_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/tool_form.h"
#include "platform/clock.h"

namespace {

// The frame's designed size (the option pane is held at it while a window plays) and rows. A mode
// with every row (a watercolour brush: seven values) fills the height exactly: a row is a line of
// the 12-pixel font, a group's first row sits under its title, and the groups follow one another
// a gap apart.
constexpr int kFrameW = 260, kFrameH = 420;
constexpr int kRowH = 16, kGroupTop = 16, kGroupBottom = 4, kGap = 2;
constexpr int kCaptionX = 8, kCaptionW = 100, kValueX = 110, kValueW = 60, kUnitX = 174;
constexpr int kGlyphW = 27, kGlyphH = 21;
constexpr int kCurve = 36;
constexpr int kStrokeShowMs = 100;

// The pace of each wait entry and the range of settings it stands for.
struct SWaitItem {
    const char* caption;
    int32_t ms, low, high;
};
constexpr SWaitItem kWaitItems[] = {
    {"ウェイトなし(&N)", 0, INT32_MIN, 0}, {"&1", 1, 1, 1},   {"&2", 4, 2, 4},
    {"&3", 8, 5, 8},                      {"&4", 16, 9, 16}, {"&5", 32, 17, INT32_MAX},
};

TColorPickerValue PickerValueOf(uint32_t rgb)
{
    TColorPickerValue v;
    Color32ToPickerValue(MakeColor32(uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16), 255), v);
    return v;
}

// A check box that shows a state and takes no input.
QCheckBox* ShowBox(QWidget* parent, const char* text, int x, int y, int w)
{
    auto* b = new QCheckBox(QString::fromUtf8(text), parent);
    b->setGeometry(x, y, w, kRowH);
    b->setAttribute(Qt::WA_TransparentForMouseEvents);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QLabel* Text(QWidget* parent, const char* text, int x, int y, int w, Qt::Alignment align = Qt::AlignLeft)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, kRowH);
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

TkVGlyphButton* Glyph(QWidget* parent, TkVGlyphType g, const char* hint, int x, int y)
{
    auto* b = new TkVGlyphButton(parent);
    b->setGlyphType(g);
    b->setGeometry(x, y, kGlyphW, kGlyphH);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

}  // namespace

TFrameOptEvent::TFrameOptEvent(QWidget* parent, SHooks hooks) : QWidget(parent), FHooks(std::move(hooks))
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());

    FColorCell = new TTwinColorCell(this);
    FColorCell->setGeometry(4, 4, 38, 38);
    FColorCell->setEnabled(false);
    FBtnPlayBrush = Glyph(this, kgPencil5, "", 48, 2);
    FBtnPlayBrush->setGroupIndex(1);
    FBtnPlayBrush->setDown(true);
    FBtnPlayBrush->setReadOnly(true);
    FBtnPlay = Glyph(this, kgPause, "一時停止", 82, 2);
    FBtnStep = Glyph(this, kgStep, "ステップ実行", 110, 2);
    FBtnStop = Glyph(this, kgStop, "再生中止", 138, 2);
    FBtnPlay->OnClick = [this] {
        if (FHooks.togglePause) FHooks.togglePause();
    };
    FBtnStep->OnClick = [this] {
        if (FHooks.step) FHooks.step();
    };
    FBtnStop->OnClick = [this] {
        if (FHooks.stop) FHooks.stop();
    };
    FPlayProgress = new TGraphicProgressBar(this);
    FPlayProgress->setGeometry(48, 26, kFrameW - 52, 16);
    // Each press shows the next text: the percentage, the position, the time played.
    FPlayProgress->OnMouseDown = [this] {
        switch (FPlayProgress->TextType()) {
            case gpbPercent: FPlayProgress->setTextType(gpbPosition); break;
            case gpbPosition: FPlayProgress->setTextType(gpbPastTime); break;
            default: FPlayProgress->setTextType(gpbPercent); break;
        }
    };

    // The played brush's nib and a sample stroke of it, as the brush options show them.
    FPlayParam = std::make_unique<TPaintParam>(pmPencil5);
    FBrushImage = new TFrameOptBrushImage(this);
    FBrushImage->setGeometry(4, 44, kFrameW - 8, TFrameOptBrushImage::kHeight);
    FBrushImage->setReadOnly(true);
    FStrokeTimer = new QTimer(this);
    FStrokeTimer->setSingleShot(true);
    FStrokeTimer->setInterval(kStrokeShowMs);
    QObject::connect(FStrokeTimer, &QTimer::timeout, this, [this] {
        FBrushImage->changePaintMode(FPlayParam->Mode());
        FBrushImage->changePaintParam(*FPlayParam);
        FBrushImage->setShapeImage(*FPlayParam, true);
    });

    // The groups are stacked by relayout: the brush group only as high as the rows its mode shows.
    FBrushGroup = new QGroupBox(QString::fromUtf8("ブラシ設定"), this);
    FRadius = makeRow(FBrushGroup, kGroupTop);
    FMinRadius = makeRow(FBrushGroup, kGroupTop + kRowH);
    FDensity = makeRow(FBrushGroup, kGroupTop + 2 * kRowH);
    FSpace = makeRow(FBrushGroup, kGroupTop + 3 * kRowH);
    for (int i = 0; i < 3; ++i) FEffects[size_t(i)] = makeRow(FBrushGroup, kGroupTop + (4 + i) * kRowH);

    FStrokeGroup = new QGroupBox(QString::fromUtf8("ストローク設定"), this);
    FStrokeGroup->resize(kFrameW - 8, kGroupTop + 2 * kRowH + kGroupBottom);
    FChkAntiAlias = ShowBox(FStrokeGroup, "アンチエイリアス有効", kCaptionX, kGroupTop, 200);
    FChkGradation = ShowBox(FStrokeGroup, "グラデーション有効", kCaptionX, kGroupTop + kRowH, 118);
    FChkTone = ShowBox(FStrokeGroup, "トーン有効", 130, kGroupTop + kRowH, 110);

    // The pressure curve and the density distribution are drawn as the brush options draw them,
    // read-only, their switches and values beside them.
    const int curveGroupH = kGroupTop + kCurve + 2;
    FPressureGroup = new QGroupBox(QString::fromUtf8("筆圧"), this);
    FPressureGroup->resize(kFrameW - 8, curveGroupH);
    FPrsGamma = new TPressureGamma(FPressureGroup);
    FPrsGamma->setGeometry(kCaptionX, kGroupTop, kCurve, kCurve);
    FPrsGamma->setReadOnly(true);
    FPrsGamma->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int vx = kCaptionX + kCurve + 8;
    FChkDens = ShowBox(FPressureGroup, "濃度変化有効", vx, kGroupTop + 1, 150);
    FChkSize = ShowBox(FPressureGroup, "サイズ変化有効", vx, kGroupTop + 1 + kRowH, 150);

    FFalloffGroup = new QGroupBox(QString::fromUtf8("濃度分布"), this);
    FFalloffGroup->resize(kFrameW - 8, curveGroupH);
    FAirMapControl = new TAirMapControl(FFalloffGroup);
    FAirMapControl->setGeometry(kCaptionX, kGroupTop, kCurve, kCurve);
    FAirMapControl->setReadOnly(true);
    FAirMapControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    Text(FFalloffGroup, "平坦", vx, kGroupTop + 1, 48);
    FLblFlatValue = Text(FFalloffGroup, "0", vx + 48, kGroupTop + 1, 40, Qt::AlignRight);
    Text(FFalloffGroup, "%", vx + 92, kGroupTop + 1, 16);
    Text(FFalloffGroup, "底上げ", vx, kGroupTop + 1 + kRowH, 48);
    FLblAddValue = Text(FFalloffGroup, "0", vx + 48, kGroupTop + 1 + kRowH, 40, Qt::AlignRight);
    Text(FFalloffGroup, "%", vx + 92, kGroupTop + 1 + kRowH, 16);
    resize(kFrameW, kFrameH);
    relayout();
    buildMenu();
}

TFrameOptEvent::~TFrameOptEvent() = default;

void TFrameOptEvent::relayout()
{
    // The shown rows close up under one another, so that the groups below follow the last value
    // the played mode has instead of standing under empty rows.
    int shown = 0;
    for (const SRow* r : {&FRadius, &FMinRadius, &FDensity, &FSpace, &FEffects[0], &FEffects[1], &FEffects[2]}) {
        if (r->caption->isHidden()) continue;
        const int y = kGroupTop + shown * kRowH;
        r->caption->move(r->caption->x(), y);
        r->value->move(r->value->x(), y);
        r->unit->move(r->unit->x(), y);
        ++shown;
    }
    const int top = FBrushImage->geometry().bottom() + 1 + kGap;
    FBrushGroup->setGeometry(4, top, kFrameW - 8, kGroupTop + std::max(1, shown) * kRowH + kGroupBottom);
    int y = FBrushGroup->geometry().bottom() + 1 + kGap;
    for (QGroupBox* g : {FStrokeGroup, FPressureGroup, FFalloffGroup}) {
        g->move(4, y);
        y = g->geometry().bottom() + 1 + kGap;
    }
}

TFrameOptEvent::SRow TFrameOptEvent::makeRow(QWidget* parent, int y)
{
    SRow r;
    r.caption = Text(parent, "", kCaptionX, y, kCaptionW);
    r.value = Text(parent, "", kValueX, y, kValueW, Qt::AlignRight);
    r.unit = Text(parent, "", kUnitX, y, 30);
    // Shown once a brush is played: a playback opened paused has none yet.
    for (QLabel* l : {r.caption, r.value, r.unit}) l->hide();
    return r;
}

void TFrameOptEvent::showRow(const SRow& row, bool shown, const SEventFrameRow& v)
{
    row.caption->setVisible(shown);
    row.value->setVisible(shown);
    row.unit->setVisible(shown);
    if (!shown) return;
    row.caption->setText(QString::fromStdString(v.caption));
    row.value->setText(QString::fromStdString(v.value));
    row.unit->setText(QString::fromStdString(v.unit));
}

QLabel* TFrameOptEvent::valueLabel(const char* caption) const
{
    const QString c = QString::fromUtf8(caption);
    for (const SRow* r : {&FRadius, &FMinRadius, &FDensity, &FSpace, &FEffects[0], &FEffects[1], &FEffects[2]})
        if (r->caption->isVisibleTo(this) && r->caption->text() == c) return r->value;
    if (c == QString::fromUtf8("平坦")) return FLblFlatValue;
    if (c == QString::fromUtf8("底上げ")) return FLblAddValue;
    return nullptr;
}

QCheckBox* TFrameOptEvent::checkBox(const char* caption) const
{
    const QString c = QString::fromUtf8(caption);
    for (QCheckBox* b : {FChkAntiAlias, FChkGradation, FChkTone, FChkDens, FChkSize})
        if (b->text() == c) return b;
    return nullptr;
}

void TFrameOptEvent::setPlayColor(uint32_t foreground, uint32_t background)
{
    FColorCell->setForegroundColor(PickerValueOf(foreground));
    FColorCell->setBackgroundColor(PickerValueOf(background));
    FColorCell->update();
}

void TFrameOptEvent::updateParam(const SEventFrameValues& v, bool useGradation, bool useTone)
{
    FBtnPlayBrush->setToolTip(QString::fromStdString(v.brushHint));
    showRow(FRadius, v.radiusShown, v.radius);
    showRow(FMinRadius, v.minRadiusShown, v.minRadius);
    showRow(FDensity, v.densityShown, v.density);
    showRow(FSpace, v.spaceShown, v.space);
    for (size_t i = 0; i < FEffects.size(); ++i)
        showRow(FEffects[i], i < v.effects.size(), i < v.effects.size() ? v.effects[i] : SEventFrameRow{});
    FChkAntiAlias->setVisible(v.antiAliasShown);
    FChkAntiAlias->setChecked(v.antiAlias);
    FChkDens->setVisible(v.prsDensityShown);
    FChkDens->setChecked(v.prsDensity);
    FChkSize->setVisible(v.prsSizeShown);
    FChkSize->setChecked(v.prsSize);
    FChkGradation->setChecked(useGradation);
    FChkTone->setChecked(useTone);
    FLblFlatValue->setText(QString::fromStdString(v.flat));
    FLblAddValue->setText(QString::fromStdString(v.add));
    FPrsGamma->setVisible(v.gammaShown);
    FPrsGamma->setGamma(v.gamma);
    FAirMapControl->AirMapType = TPaintAirMapType(v.airMapType);
    FAirMapControl->SetParams(TPaintAirMap(v.airMap), v.flatValue, v.addValue);
    FAirMapControl->setEnabled(v.airMapEnabled);
    FLblFlatValue->setEnabled(v.airMapEnabled);
    FLblAddValue->setEnabled(v.airMapEnabled);
    relayout();
}

void TFrameOptEvent::setPlayBrush(const TPaintParam& param)
{
    if (!FPlayParam->Read(&param)) return;
    // The nib is drawn and the sample stroke painted on a document of its own: a playback that
    // changes brush at every stroke would spend much of its time there, so the strip shows the
    // brush at most ten times a second, always the latest.
    if (!FStrokeTimer->isActive()) FStrokeTimer->start();
}

void TFrameOptEvent::setEventType(eEventType et)
{
    FBtnPlay->setEnabled(et == evtKES);
    FBtnStep->setEnabled(et == evtKES);
}

void TFrameOptEvent::setPaused(bool paused)
{
    FBtnPlay->setGlyphType(paused ? kgPlay : kgPause);
    FBtnPlay->setToolTip(QString::fromUtf8(paused ? "再生" : "一時停止"));
}

void TFrameOptEvent::buildMenu()
{
    FPopEvent = new QMenu(this);
    QAction* pause = FPopEvent->addAction(QString::fromUtf8("一時停止(&P)"));
    pause->setCheckable(true);
    QObject::connect(pause, &QAction::triggered, this, [this] {
        if (FHooks.togglePause) FHooks.togglePause();
    });
    QAction* step = FPopEvent->addAction(QString::fromUtf8("ステップ実行(&S)"));
    QObject::connect(step, &QAction::triggered, this, [this] {
        if (FHooks.step) FHooks.step();
    });
    FPopEvent->addSeparator();
    std::vector<QAction*> waits;
    for (const SWaitItem& item : kWaitItems) {
        QAction* a = FPopEvent->addAction(QString::fromUtf8(item.caption));
        a->setCheckable(true);
        const int32_t ms = item.ms;
        QObject::connect(a, &QAction::triggered, this, [this, ms] {
            if (FHooks.setWait) FHooks.setWait(ms);
        });
        waits.push_back(a);
    }
    FPopEvent->addSeparator();
    QAction* stop = FPopEvent->addAction(QString::fromUtf8("再生中止(&D)"));
    QObject::connect(stop, &QAction::triggered, this, [this] {
        if (FHooks.stop) FHooks.stop();
    });
    QObject::connect(FPopEvent, &QMenu::aboutToShow, this, [this, pause, step, stop, waits] {
        // Only an event file pauses; a step plays the next event of an older stream too.
        const bool canPause = FBtnPlay->isEnabled();
        const bool playing = !FHooks.playing || FHooks.playing();
        pause->setEnabled(canPause && playing);
        pause->setChecked(pause->isEnabled() && FHooks.paused && FHooks.paused());
        step->setEnabled(playing);
        stop->setEnabled(playing);
        const int32_t wait = FHooks.wait ? FHooks.wait() : 0;
        for (size_t i = 0; i < waits.size(); ++i)
            waits[i]->setChecked(wait >= kWaitItems[i].low && wait <= kWaitItems[i].high);
    });
}

void TFrameOptEvent::contextMenuEvent(QContextMenuEvent* e) { FPopEvent->popup(e->globalPos()); }

// ---- the palette in play mode ----

TPalettePlay::TPalettePlay(TToolForm& palette, TFrameOptEvent::SHooks hooks)
    : FPalette(palette),
      FFrame(new TFrameOptEvent(nullptr, std::move(hooks))),
      FEventPane(new TEventPane),
      FLastParam(std::make_unique<TPaintParam>(pmPencil5))
{
    TOptionView* v = FPalette.OptionView();
    if (v == nullptr) return;
    v->setEventFrame(FFrame);
    v->OnPlayLayoutChange = [this](bool useOld) { takeOver(useOld); };
    // The old layout's play buttons do what the frame's do.
    FOldControls = v->oldControls();
    TOldOptionControls& o = *v->oldControls();
    o.OnPlayClick = [this] {
        if (FFrame && FFrame->BtnPlay()->OnClick) FFrame->BtnPlay()->OnClick();
    };
    o.OnStepClick = [this] {
        if (FFrame && FFrame->BtnStep()->OnClick) FFrame->BtnStep()->OnClick();
    };
    o.OnStopClick = [this] {
        if (FFrame && FFrame->BtnStop()->OnClick) FFrame->BtnStop()->OnClick();
    };
}

TPalettePlay::~TPalettePlay()
{
    if (FOldControls) {
        FOldControls->OnPlayClick = nullptr;
        FOldControls->OnStepClick = nullptr;
        FOldControls->OnStopClick = nullptr;
    }
    if (TOptionView* v = FPalette.OptionView()) {
        v->OnPlayLayoutChange = nullptr;
        v->setEventFrame(nullptr);
    }
    // The option pane's stack lets go of its page as it goes.
    delete FFrame.data();
    // It leaves the pane window that holds it as it goes.
    delete FEventPane;
}

TDockFloatForm* TPalettePlay::EventWindow() const { return FEventPane->DockFloatForm(); }

void TPalettePlay::appendEventKind(TEventCode kind) { FEventPane->AppendEvent(kind); }

void TPalettePlay::setPlayMode(bool on, eEventType kind, bool protect)
{
    if (on == FPlay) return;
    FPlay = on;
    // The brush and nib sets are not edited while a window plays.
    FPalette.UpdatePenMtdView();
    FPalette.UpdatePenNibView();
    // Only the grabber and the zoom serve a playing window.
    for (int k = 0; k < kToolKindCount; ++k)
        if (TkVGlyphButton* b = FPalette.KindButton(TToolKind(k)))
            b->setEnabled(!on || k == tkGrabber || k == tkZoom);
    TOptionView* options = FPalette.OptionView();
    if (on) {
        FPaused = false;
        FFrame->setEventType(kind);
        FFrame->setPaused(false);
        // The time played counts from now until the window reports its own start with the first
        // step: a recording opened paused shows none yet.
        const uint32_t now = platform::TimeGetTime();
        FFrame->Progress()->SetPositions(0, 100, now);
        if (FOldControls) FOldControls->FPlayProgress->SetPositions(0, 100, now);
    }
    // The option pane shows the playback in the layout chosen: the frame, or the old controls.
    FOldLayout = on && options && options->UseOldOptionView();
    if (options) options->setPlayMode(on, kind == evtKES, kind == evtWPE || protect);
    if (!on) {
        putOptionsBack();
        return;
    }
    bringOptionsForward();
    // A log whose window is hidden comes up with the first playback; put away, it stays away.
    // Shown as a tab behind another, it stays there: the tab says where it is.
    if (TDockFloatForm* log = EventWindow(); log && !FEventShown) {
        FEventShown = true;
        if (!log->isVisible()) ShowDockView(FEventPane);
    }
}

void TPalettePlay::bringOptionsForward()
{
    TCustomDockView* host = FPalette.OptionDockView();
    TDockFloatForm* window = host ? host->DockFloatForm() : nullptr;
    TDockViewManager* pane = host ? host->DockViewManager() : nullptr;
    FOptionsWindowHidden = false;
    FOptionsCollapsed = false;
    FOptionsTab = -1;
    if (window == nullptr || pane == nullptr) return;
    // The playback's controls are the pane's while it plays: a pane put away or behind another
    // tab comes up for it.
    if (window->isVisible() && host->panelVisible()) return;
    FOptionsWindowHidden = !window->isVisible();
    FOptionsCollapsed = host->Collapsed();
    if (pane->ActiveIndex() != pane->IndexOf(host)) FOptionsTab = pane->ActiveIndex();
    ShowDockView(host);
}

void TPalettePlay::putOptionsBack()
{
    TCustomDockView* host = FPalette.OptionDockView();
    TDockFloatForm* window = host ? host->DockFloatForm() : nullptr;
    TDockViewManager* pane = host ? host->DockViewManager() : nullptr;
    if (window != nullptr && pane != nullptr) {
        if (FOptionsTab >= 0 && pane->IsValidIndex(FOptionsTab)) pane->setActiveIndex(FOptionsTab);
        if (FOptionsCollapsed) pane->setCollapsed(true);
        if (FOptionsWindowHidden) window->hide();
    }
    FOptionsWindowHidden = FOptionsCollapsed = false;
    FOptionsTab = -1;
}

void TPalettePlay::takeOver(bool useOld)
{
    FOldLayout = useOld;
    if (!FPlay || !FOldControls) return;
    TOldOptionControls& o = *FOldControls;
    // The frame follows every step in either layout; the old controls only while shown.
    TGraphicProgressBar& from = useOld ? *FFrame->Progress() : *o.FPlayProgress;
    TGraphicProgressBar& to = useOld ? *o.FPlayProgress : *FFrame->Progress();
    to.SetPositions(from.Position(), from.PositionMax(), from.StartTime());
    to.setTextType(from.TextType());
    if (!useOld) return;
    o.setPlayColor(FLastForeground, FLastBackground);
    if (FHaveParam) o.showPlayParam(*FLastParam, FLastGradation, FLastTone);
    o.setPlayPaused(FPaused);
}

void TPalettePlay::setPlayPaused(bool paused)
{
    FPaused = paused;
    FFrame->setPaused(paused);
    if (TOptionView* options = FPalette.OptionView()) options->setPlayPaused(paused);
    if (FOldLayout && FOldControls) FOldControls->setPlayPaused(paused);
}

void TPalettePlay::setPlayProgress(uint32_t position, uint32_t count, uint32_t startTime)
{
    FFrame->Progress()->SetPositions(int32_t(position), int32_t(count), startTime);
    if (FOldLayout && FOldControls) FOldControls->FPlayProgress->SetPositions(int32_t(position), int32_t(count), startTime);
}

void TPalettePlay::setPlayStroke(const TStroke& stroke)
{
    TPaintParam p(pmPencil5);
    if (!p.Read(&stroke)) return;
    setPlayPaintParam(p, stroke.isGradationON(), stroke.isScreenToneON());
}

void TPalettePlay::setPlayPaintParam(const TPaintParam& param, bool useGradation, bool useTone)
{
    if (FLastParam->Read(&param)) {
        FHaveParam = true;
        FLastGradation = useGradation;
        FLastTone = useTone;
    }
    FFrame->BtnPlayBrush()->setGlyphType(PaintModeToGlyph(param.Mode()));
    FFrame->updateParam(EventFrameValues(param), useGradation, useTone);
    FFrame->setPlayBrush(param);
    if (FOldLayout && FOldControls) FOldControls->showPlayParam(param, useGradation, useTone);
}

void TPalettePlay::setPlayColor(uint32_t foreground, uint32_t background)
{
    FLastForeground = foreground;
    FLastBackground = background;
    FFrame->setPlayColor(foreground, background);
    if (FOldLayout && FOldControls) FOldControls->setPlayColor(foreground, background);
}
