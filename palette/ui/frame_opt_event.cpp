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

namespace {

// The frame's designed size and rows.
constexpr int kFrameW = 260;
constexpr int kRowH = 18, kCaptionX = 8, kCaptionW = 100, kValueX = 110, kValueW = 60, kUnitX = 174;
constexpr int kGlyphW = 27, kGlyphH = 21;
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

TFrameOptEvent::TFrameOptEvent(QWidget* owner, SHooks hooks) : QWidget(owner, Qt::Tool), FHooks(std::move(hooks))
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());
    setWindowTitle(QString::fromStdString(EventViewCaption(false)));

    FColorCell = new TTwinColorCell(this);
    FColorCell->setGeometry(6, 6, 40, 40);
    FColorCell->setEnabled(false);
    FBtnPlayBrush = Glyph(this, kgPencil5, "", 54, 4);
    FBtnPlayBrush->setGroupIndex(1);
    FBtnPlayBrush->setDown(true);
    FBtnPlayBrush->setReadOnly(true);
    FBtnPlay = Glyph(this, kgPause, "一時停止", 90, 4);
    FBtnStep = Glyph(this, kgStep, "ステップ実行", 120, 4);
    FBtnStop = Glyph(this, kgStop, "再生中止", 150, 4);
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
    FPlayProgress->setGeometry(54, 29, kFrameW - 60, 17);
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
    FBrushImage->setGeometry(4, 52, kFrameW - 8, TFrameOptBrushImage::kHeight);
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
    FBrushGroup->setGeometry(4, 0, kFrameW - 8, 22 + 7 * kRowH);
    FRadius = makeRow(FBrushGroup, 18);
    FMinRadius = makeRow(FBrushGroup, 18 + kRowH);
    FDensity = makeRow(FBrushGroup, 18 + 2 * kRowH);
    FSpace = makeRow(FBrushGroup, 18 + 3 * kRowH);
    for (int i = 0; i < 3; ++i) FEffects[size_t(i)] = makeRow(FBrushGroup, 18 + (4 + i) * kRowH);

    FStrokeGroup = new QGroupBox(QString::fromUtf8("ストローク設定"), this);
    FStrokeGroup->setGeometry(4, 0, kFrameW - 8, 22 + 2 * kRowH);
    FChkAntiAlias = ShowBox(FStrokeGroup, "アンチエイリアス有効", kCaptionX, 18, 200);
    FChkGradation = ShowBox(FStrokeGroup, "グラデーション有効", kCaptionX, 18 + kRowH, 118);
    FChkTone = ShowBox(FStrokeGroup, "トーン有効", 130, 18 + kRowH, 110);

    // The pressure curve and the density distribution are drawn as the brush options draw them,
    // read-only, their switches and values beside them.
    constexpr int kCurve = 40;
    FPressureGroup = new QGroupBox(QString::fromUtf8("筆圧"), this);
    FPressureGroup->setGeometry(4, 0, kFrameW - 8, 24 + kCurve);
    FPrsGamma = new TPressureGamma(FPressureGroup);
    FPrsGamma->setGeometry(kCaptionX, 18, kCurve, kCurve);
    FPrsGamma->setReadOnly(true);
    FPrsGamma->setAttribute(Qt::WA_TransparentForMouseEvents);
    FChkDens = ShowBox(FPressureGroup, "濃度変化有効", kCaptionX + kCurve + 8, 20, 150);
    FChkSize = ShowBox(FPressureGroup, "サイズ変化有効", kCaptionX + kCurve + 8, 20 + kRowH, 150);

    FFalloffGroup = new QGroupBox(QString::fromUtf8("濃度分布"), this);
    FFalloffGroup->setGeometry(4, 0, kFrameW - 8, 24 + kCurve);
    FAirMapControl = new TAirMapControl(FFalloffGroup);
    FAirMapControl->setGeometry(kCaptionX, 18, kCurve, kCurve);
    FAirMapControl->setReadOnly(true);
    FAirMapControl->setAttribute(Qt::WA_TransparentForMouseEvents);
    const int vx = kCaptionX + kCurve + 8;
    Text(FFalloffGroup, "平坦", vx, 20, 48);
    FLblFlatValue = Text(FFalloffGroup, "0", vx + 48, 20, 40, Qt::AlignRight);
    Text(FFalloffGroup, "%", vx + 92, 20, 16);
    Text(FFalloffGroup, "底上げ", vx, 20 + kRowH, 48);
    FLblAddValue = Text(FFalloffGroup, "0", vx + 48, 20 + kRowH, 40, Qt::AlignRight);
    Text(FFalloffGroup, "%", vx + 92, 20 + kRowH, 16);
    relayout();
    buildMenu();
}

TFrameOptEvent::~TFrameOptEvent() = default;

void TFrameOptEvent::relayout()
{
    // The shown rows close up under one another, so that the frame keeps no empty rows where
    // the played mode has no value and stays near the option view's size.
    int shown = 0;
    for (const SRow* r : {&FRadius, &FMinRadius, &FDensity, &FSpace, &FEffects[0], &FEffects[1], &FEffects[2]}) {
        if (r->caption->isHidden()) continue;
        const int y = 18 + shown * kRowH;
        r->caption->move(r->caption->x(), y);
        r->value->move(r->value->x(), y);
        r->unit->move(r->unit->x(), y);
        ++shown;
    }
    FBrushGroup->setGeometry(4, FBrushImage->geometry().bottom() + 4, kFrameW - 8, 22 + std::max(1, shown) * kRowH);
    int y = FBrushGroup->geometry().bottom() + 4;
    for (QGroupBox* g : {FStrokeGroup, FPressureGroup, FFalloffGroup}) {
        g->move(4, y);
        y = g->geometry().bottom() + 4;
    }
    setFixedSize(kFrameW, y + 2);
}

TFrameOptEvent::SRow TFrameOptEvent::makeRow(QWidget* parent, int y)
{
    SRow r;
    r.caption = Text(parent, "", kCaptionX, y, kCaptionW);
    r.value = Text(parent, "", kValueX, y, kValueW, Qt::AlignRight);
    r.unit = Text(parent, "", kUnitX, y, 30);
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
    setWindowTitle(QString::fromStdString(EventViewCaption(paused)));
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
        const bool canPause = FBtnPlay->isEnabled();
        pause->setEnabled(canPause);
        pause->setChecked(canPause && FHooks.paused && FHooks.paused());
        step->setEnabled(canPause);
        stop->setEnabled(true);
        const int32_t wait = FHooks.wait ? FHooks.wait() : 0;
        for (size_t i = 0; i < waits.size(); ++i)
            waits[i]->setChecked(wait >= kWaitItems[i].low && wait <= kWaitItems[i].high);
    });
}

void TFrameOptEvent::contextMenuEvent(QContextMenuEvent* e) { FPopEvent->popup(e->globalPos()); }

// ---- the palette in play mode ----

TPalettePlay::TPalettePlay(TToolForm& palette, QWidget* owner, TFrameOptEvent::SHooks hooks)
    : FPalette(palette),
      FFrame(new TFrameOptEvent(owner, std::move(hooks))),
      FEventPane(new TEventPane)
{
    // The old layout's play buttons do what the frame's do.
    if (TOptionView* v = FPalette.OptionView()) {
        FOldControls = v->oldControls();
        TOldOptionControls& o = *v->oldControls();
        o.OnPlayClick = [this] {
            if (FFrame->BtnPlay()->OnClick) FFrame->BtnPlay()->OnClick();
        };
        o.OnStepClick = [this] {
            if (FFrame->BtnStep()->OnClick) FFrame->BtnStep()->OnClick();
        };
        o.OnStopClick = [this] {
            if (FFrame->BtnStop()->OnClick) FFrame->BtnStop()->OnClick();
        };
    }
}

TPalettePlay::~TPalettePlay()
{
    if (FOldControls) {
        FOldControls->OnPlayClick = nullptr;
        FOldControls->OnStepClick = nullptr;
        FOldControls->OnStopClick = nullptr;
    }
    delete FFrame;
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
    // With the old option layout the option pane's own controls show the playback.
    if (on && options && options->UseOldOptionView()) {
        FOldLayout = true;
        options->setOldPlayMode(true, kind == evtKES, kind == evtWPE || protect);
        return;
    }
    if (!on && FOldLayout) {
        FOldLayout = false;
        options->setOldPlayMode(false, false, false);
        return;
    }
    if (!on) {
        FFrame->hide();
        if (options && FOptionsShown) options->show();
        return;
    }
    FFrame->setEventType(kind);
    FFrame->setPaused(false);
    FFrame->Progress()->SetPositions(0, 100, 0);
    // The frame takes the option view's place while the window plays: the options of a tool
    // that cannot be used then would only stand beside it.
    FOptionsShown = options && options->isVisible();
    // Over the option pane; a frame wider than the pane's window keeps to its right edge, so that
    // it covers the document area's edge rather than the panes beside the window. Its own frame
    // is known once it shows.
    const QPoint optionsAt = FOptionsShown ? options->mapToGlobal(QPoint(0, 0)) : QPoint();
    const int32_t optionsRight = FOptionsShown ? options->window()->geometry().right() : 0;
    auto overOptions = [&] {
        const int32_t width = std::max(FFrame->width(), FFrame->frameGeometry().width());
        FFrame->move(std::min(optionsAt.x(), optionsRight + 1 - width), optionsAt.y());
    };
    if (FOptionsShown) {
        overOptions();
        options->hide();
    } else {
        const QRect pal = FPalette.frameGeometry();
        const QWidget* pane = FPalette.ColorPaneWindow();
        const QRect below = pane && pane->isVisible() ? pane->frameGeometry() : pal;
        FFrame->move(pal.left(), below.bottom() + 8);
    }
    FFrame->show();
    if (FOptionsShown) overOptions();
    // A log whose window is hidden comes up with the first playback; put away, it stays away.
    // Shown as a tab behind another, it stays there: the tab says where it is.
    if (TDockFloatForm* log = EventWindow(); log && !FEventShown) {
        FEventShown = true;
        if (!log->isVisible()) ShowDockView(FEventPane);
    }
}

void TPalettePlay::setPlayPaused(bool paused)
{
    FFrame->setPaused(paused);
    if (FOldLayout) FPalette.OptionView()->oldControls()->setPlayPaused(paused);
}

void TPalettePlay::setPlayProgress(uint32_t position, uint32_t count, uint32_t startTime)
{
    FFrame->Progress()->SetPositions(int32_t(position), int32_t(count), startTime);
    if (FOldLayout) FPalette.OptionView()->oldControls()->FPlayProgress->SetPositions(int32_t(position), int32_t(count), startTime);
}

void TPalettePlay::setPlayStroke(const TStroke& stroke)
{
    TPaintParam p(pmPencil5);
    if (!p.Read(&stroke)) return;
    FFrame->BtnPlayBrush()->setGlyphType(PaintModeToGlyph(p.Mode()));
    FFrame->updateParam(EventFrameValues(p), stroke.isGradationON(), stroke.isScreenToneON());
    FFrame->setPlayBrush(p);
    if (FOldLayout) FPalette.OptionView()->oldControls()->showPlayParam(p, stroke.isGradationON(), stroke.isScreenToneON());
}

void TPalettePlay::setPlayPaintParam(const TPaintParam& param, bool useGradation, bool useTone)
{
    FFrame->BtnPlayBrush()->setGlyphType(PaintModeToGlyph(param.Mode()));
    FFrame->updateParam(EventFrameValues(param), useGradation, useTone);
    FFrame->setPlayBrush(param);
    if (FOldLayout) FPalette.OptionView()->oldControls()->showPlayParam(param, useGradation, useTone);
}

void TPalettePlay::setPlayColor(uint32_t foreground, uint32_t background)
{
    FFrame->setPlayColor(foreground, background);
    if (FOldLayout) FPalette.OptionView()->oldControls()->setPlayColor(foreground, background);
}
