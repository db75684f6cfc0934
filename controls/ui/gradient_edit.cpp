/*
 * Edits a gradient in two image layers: FWork holds the strip, a checkerboard with the colours
 * blended over it, and FImage holds a copy of that strip with the markers on top, which paintEvent
 * shows. Mouse events become positions that are handed to FStops, the owner of the stops, and
 * FStops calls back through OnRedraw. When the strip itself changed, UpdateWork must run before
 * UpdateImage, because the second copies the result of the first. resizeEvent sets the geometry
 * that both hit testing and drawing use.
 */
#include "controls/ui/gradient_edit.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "controls/appearance.h"
#include "controls/ui/qt_graphic.h"
#include "controls/unit_pictures.h"

namespace {

// The smallest bar that still shows a marker over a strip.
constexpr int kMinWidth = 32;
constexpr int kMinHeight = 17;
// The strip starts half a marker in, so the end markers' centres sit on its ends.
constexpr int kStripLeft = 6;
constexpr int kMarkerHalf = 7;

}  // namespace

TGradientEdit::TGradientEdit(QWidget* parent) : TGraphicControl(parent)
{
    EnsureControlLibrary();
    FImage.setColor(SysColor32BtnFace);
    FWork.setColor(SysColor32BtnFace);
    // The flag tells whether the strip is out of date too; without it the markers alone are
    // redrawn over the old strip.
    FStops.OnRedraw = [this](bool stops) {
        if (stops) UpdateWork();
        UpdateImage();
    };
    // OnChange is looked up at the time of the call, so the owner may set it later or leave it
    // empty.
    FStops.OnChange = [this] {
        if (OnChange) OnChange();
    };
    // At this size resizeEvent computes the same columns, 6 to 25, that FInnerRect starts with, so
    // hit testing agrees with it before the first resize.
    resize(kMinWidth, kMinHeight);
}

// Rounds to the nearest column. At width 32 the track is 17 long, so position 0.5 gives 9 and the
// marker's centre lies in column 16.
int32_t TGradientEdit::MarkerLeft(float p) const { return int32_t(std::trunc(float(TrackLength()) * p + 0.5f)); }

int32_t TGradientEdit::MarkerTop() const
{
    return (std::max(height(), kMinHeight) - kStopMarkerSide) / 2 + 1;
}

// The inverse of MarkerLeft plus half a marker. It does not clamp: at width 32, column 0 gives
// -7/17.
float TGradientEdit::PositionAt(int x) const { return float(x - kMarkerHalf) / float(std::max(TrackLength(), 1)); }

void TGradientEdit::resizeEvent(QResizeEvent*)
{
    const int w = std::max(width(), kMinWidth), h = std::max(height(), kMinHeight);
    FImage.SetSize(w, h);
    FWork.SetSize(w - 13, h);
    FInnerRect = {kStripLeft, 0, kStripLeft + w - 13, h};
    UpdateWork();
    UpdateImage();
}

void TGradientEdit::UpdateWork()
{
    if (!FWork.GetPrepared()) return;
    const int32_t w = FWork.Width(), h = FWork.Height();
    FWork.Clear();
    FWork.DrawRectangle({0, 0, w, h}, 1, SysColor32WindowFrame, BlendReplace, BlendKeep);
    FWork.FillCheckBoard({1, 1, w - 1, h - 1}, FCheckSize, FCheckColor1, FCheckColor2, BlendReplace, BlendKeep);
    int32_t left = 1;
    // Each pass fills the span between stops k - 1 and k. The 1.5 is the frame column plus
    // rounding: with w = 19, position 1 gives 18, the right frame column, which the fill leaves
    // out. BlendNormal lets the checkerboard show through translucent colours.
    for (int32_t k = 1; k < FStops.Count(); ++k) {
        const int32_t right = int32_t(std::trunc(float(w - 2) * FStops.GetPosition(k) + 1.5f));
        // A united pair makes a hard step: nothing is ramped between its members.
        if (right - left >= 1 && !FStops.Stop(k - 1).FUnionRight)
            FWork.FillRectangle({left, 1, right, h - 1}, FStops.ShownColor(k - 1), FStops.ShownColor(k), adLeftRight,
                                BlendNormal, BlendKeep);
        left = right;
    }
}

void TGradientEdit::UpdateImage()
{
    if (!FImage.GetPrepared()) return;
    FImage.Clear();
    FImage.Copy(kStripLeft, 0, FWork.Width(), FWork.Height(), FWork.Bits(), 0, 0, FWork.Width(), FWork.Height());
    const int32_t dy = MarkerTop();
    const int32_t sel = FStops.SelectIndex();
    const auto draw = [&](int32_t i, bool selected) {
        const TMemoryGraphic& m = StopMarkerImage(FStops.Stop(i).FUnionRight, selected);
        FImage.BlendImage(MarkerLeft(FStops.GetPosition(i)), dy, m.Width(), m.Height(), m, 0, 0, BlendNormal, BlendKeep);
    };
    // A stop that a release would delete lies under the others.
    if (FInvalid) draw(sel, true);
    // A united stop's marker stands for its right neighbour too, so the stop after one drawn here
    // is passed over. The selected stop is left to the separate calls, which put it below or above
    // the rest.
    bool afterUnion = false;
    for (int32_t i = 0; i < FStops.Count(); ++i) {
        const bool skip = i == sel || afterUnion;
        afterUnion = !skip && FStops.Stop(i).FUnionRight;
        if (!skip) draw(i, false);
    }
    if (!FInvalid) draw(sel, true);
    update();
}

void TGradientEdit::paintEvent(QPaintEvent*)
{
    if (!FImage.GetPrepared()) return;
    QPainter p(this);
    DrawGraphic(p, FImage);
}

TGradientEditCommand TGradientEdit::GetCommandType(int x) const
{
    for (int32_t i = 0; i < FStops.Count(); ++i)
        if (std::abs(x - (MarkerLeft(FStops.GetPosition(i)) + kMarkerHalf)) <= kMarkerHalf) return gecSelect;
    return gecAdd;
}

int32_t TGradientEdit::GetNearestIndex(int x) const
{
    const float l = float(TrackLength());
    if (x < 8) return 0;
    if (x - kMarkerHalf >= TrackLength()) return FStops.Count() - 1;
    const float d = float(x - kMarkerHalf);
    // Relies on positions in ascending order. A tie goes to the left stop, and of two stops at the
    // same place the first is found.
    for (int32_t k = 0; k + 1 < FStops.Count(); ++k) {
        const float a = l * FStops.GetPosition(k), b = l * FStops.GetPosition(k + 1);
        if (a <= d && d <= b) return (d - a > b - d) ? k + 1 : k;
    }
    return FStops.Count() - 1;
}

void TGradientEdit::mousePressEvent(QMouseEvent* e)
{
    FDragging = false;
    if (e->button() != Qt::LeftButton) {
        TGraphicControl::mousePressEvent(e);
        return;
    }
    const int x = int(e->position().x());
    FLastX = x;
    if (GetCommandType(x) == gecSelect) FStops.setSelectIndex(GetNearestIndex(x));
    else FStops.InsertPos(true, PositionAt(x));
    TGraphicControl::mousePressEvent(e);
    FDragging = true;
}

void TGradientEdit::mouseMoveEvent(QMouseEvent* e)
{
    const int x = int(e->position().x());
    if (FDragging && x != FLastX) {
        FLastX = x;
        FInvalid = !rect().contains(e->position().toPoint());
        // A refused move may bring no OnRedraw, so the image is rebuilt here to show a changed
        // FInvalid.
        if (!FStops.SetPosition(PositionAt(x), -1)) UpdateImage();
    }
    TGraphicControl::mouseMoveEvent(e);
}

void TGradientEdit::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && FDragging) {
        FDragging = false;
        const bool wasInvalid = FInvalid;
        // Cleared before DeletePos, so that a redraw it causes no longer puts the selected marker
        // under the others.
        FInvalid = false;
        const bool outside = !rect().contains(e->position().toPoint());
        // The end stops stay whatever the release: only the marker's look goes back.
        if (!(outside && FStops.DeletePos(-1)) && wasInvalid) UpdateImage();
        TGraphicControl::mouseReleaseEvent(e);
        return;
    }
    TGraphicControl::mouseReleaseEvent(e);
    FDragging = false;
}
