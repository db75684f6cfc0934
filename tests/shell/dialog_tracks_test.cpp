// The tracks of the JPEG, new layer, layer properties and preferences dialogs are the program's
// own slider: a press puts the thumb under the pointer and a drag carries it, the number beside it
// following; the track takes neither the focus (Tab passes it by), nor keys, nor the wheel. Mouse,
// keys and wheel come in through the window system's entry.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QListWidget>

#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <functional>
#include <string>

#include "base/profile.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "image/block_vmtc.h"
#include "shell/jpeg_option_model.h"
#include "shell/ui/jpeg_option_dialog.h"
#include "shell/ui/layer_option_dialog.h"
#include "shell/ui/new_layer_dialog.h"
#include "shell/ui/preference_dialog.h"
#include "tests/qt_app.h"
#include "tests/shell/dialog_fields.h"
#include "tests/shell/system_input.h"

namespace {

// Events go to the focus window and not to a chosen widget, so Qt itself decides who receives the
// key and Tab moves the focus as it would for a user. The flush delivers the queued events before
// the function returns, so a check may follow at once.
void Key(int key, const QString& text = {})
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, key, Qt::NoModifier, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// The wheel turns over the centre of the widget. Only the top window is addressed, so the point is
// mapped into its coordinates and Qt finds the widget under it. A delta of 120 is one notch of a
// common wheel.
void WheelOver(QWidget* w, int delta)
{
    QWidget* top = w->window();
    const QPointF local = w->mapTo(top, QPointF(w->width() / 2, w->height() / 2));
    QWindowSystemInterface::handleWheelEvent(top->windowHandle(), local, top->mapToGlobal(local), QPoint(),
                                             QPoint(0, delta), Qt::NoModifier);
    QWindowSystemInterface::flushWindowSystemEvents();
}

// A missing name is a non-fatal failure and still returns null, so the caller has to check the
// pointer before relying on it.
template <class T>
T* Find(QWidget* dlg, const char* name)
{
    T* w = dlg->findChild<T*>(QString::fromUtf8(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

using FShow = std::function<void(const std::function<void(QDialog*)>& drive)>;

// The drive is registered before the dialog is opened, and the option is a local, so each call
// starts from default values.
const FShow kJpeg = [](const std::function<void(QDialog*)>& drive) {
    TJpegSaveOption o;
    WhenShown(drive);
    ShowJpegOptionDialog(o, nullptr);
};
const FShow kNewLayer = [](const std::function<void(QDialog*)>& drive) {
    TNewLayerValue v;
    WhenShown(drive);
    ShowNewLayerDialog(v, nullptr);
};
// The image is passed by address and must outlive the dialog; as a local here it lives until the
// call returns.
const FShow kLayerProperties = [](const std::function<void(QDialog*)>& drive) {
    CBlockVMTC img(64, 48);
    TLayerOptionValue v;
    v.Opaque = 255;
    v.Dither = true;
    WhenShown(drive);
    ShowLayerOptionDialog(v, &img, {64, 48}, nullptr);
};
const FShow kPreferences = [](const std::function<void(QDialog*)>& drive) {
    WhenShown(drive);
    ShowPreferenceDialog(nullptr);
};

// Gives lo at p = 0 and hi at p = 1, without rounding: a quarter of the undo range 1 to 200 is
// 50.75.
double Linear(double lo, double hi, double p) { return lo + p * (hi - lo); }

// The profile is copied when the fixture is constructed, ahead of SetUp, and put back in TearDown,
// which runs even after a fatal assertion in the test body.
class DialogTracks : public testing::Test {
protected:
    void SetUp() override { TestApp(); }
    void TearDown() override { AppProfile() = m_saved; }

private:
    const CAppProfile m_saved = AppProfile();
};

TEST_F(DialogTracks, APressSetsTheNumberFromThePointADragCarriesItAndKeysAndWheelPassItBy)
{
    const struct {
        const char* what;
        FShow show;
        // -1 marks a dialog without pages.
        int page;  // the preferences' page that holds the track
        const char* track;
        const char* field;
        std::function<double(double)> number;  // the number a track position stands for
    } rows[] = {
        {"JPEG quality", kJpeg, -1, "TrackQ", "EditQ", [](double p) { return JpegTrackToQuality(p); }},
        {"JPEG smoothing", kJpeg, -1, "TrackS", "EditS", [](double p) { return Linear(0, 100, p); }},
        {"new layer opacity", kNewLayer, -1, "TrackOpaque", "EdtOpaque", [](double p) { return Linear(0, 100, p); }},
        {"layer opacity", kLayerProperties, -1, "TrackOpaque", "EdtOpaque",
         [](double p) { return Linear(0, 100, p); }},
        {"layer dither density", kLayerProperties, -1, "TrackDither", "EdtDither",
         [](double p) { return Linear(0, 100, p); }},
        {"undo count", kPreferences, 0, "BoxUndo", "EdtUndo", [](double p) { return Linear(1, 200, p); }},
        {"grid width", kPreferences, 2, "BoxGridX", "EdtGridX", [](double p) { return Linear(2, 500, p); }},
        {"grid height", kPreferences, 2, "BoxGridY", "EdtGridY", [](double p) { return Linear(2, 500, p); }},
        {"grid opacity", kPreferences, 2, "BoxGridOpaque", "EdtGridOpaque",
         [](double p) { return Linear(1, 100, p); }},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // The checks sit in the callback, so without this flag a dialog that never opened would
        // pass.
        bool shown = false;
        r.show([&](QDialog* d) {
            shown = true;
            // The page has to be turned first, since a track on a hidden page is not visible.
            if (r.page >= 0) Find<QListWidget>(d, "LstPage")->setCurrentRow(r.page);
            auto* track = Find<TGraphicTrackbar>(d, r.track);
            auto* field = Find<TNumEdit>(d, r.field);
            // A fatal assertion here leaves only the lambda; the remaining rows still run.
            ASSERT_TRUE(track && field);
            ASSERT_TRUE(track->isVisible());
            // The field holds the focus beforehand, so a press that took it would show.
            Focus(field);
            const int W = track->width(), y = track->height() / 2;
            // A wide enough track also keeps the divisor W - 9 positive.
            ASSERT_GT(W, 100);
            // The position under x, as the groove's ends give it: 3 pixels in from the left, 6 from
            // the right.
            const auto number = [&](int x) { return r.number(std::clamp((x - 3.0) / (W - 9.0), 0.0, 1.0)); };
            const auto shows = [&] { return field->text().toDouble(); };
            TSystemMouse mouse;
            const int quarter = 3 + (W - 9) / 4;
            mouse.move(track, {quarter, y});
            mouse.press(track, {quarter, y}, Qt::LeftButton);
            // Half a unit of tolerance admits rounding to a whole number. With W = 109 the quarter
            // is x = 28, p is 0.25 and the undo number 50.75, so 51 passes.
            EXPECT_NEAR(shows(), number(quarter), 0.5) << "a press at x " << quarter << " of " << W;
            EXPECT_EQ(QApplication::focusWidget(), field) << "the press took the focus";
            // W + 30 and -30 lie outside the track: the drag must go on there, and the clamp
            // expects the top and then the bottom of the range. The last point is the middle,
            // where the button is released.
            for (const int x : {3 + (W - 9) * 3 / 4, W + 30, -30, 3 + (W - 9) / 2}) {
                mouse.move(track, {x, y});
                EXPECT_NEAR(shows(), number(x), 0.5) << "dragged to x " << x << " of " << W;
            }
            mouse.release(track, {3 + (W - 9) / 2, y}, Qt::LeftButton);
            // The text after the release is the reference for every later comparison.
            const QString held = field->text();
            mouse.move(track, {quarter, y});
            EXPECT_EQ(field->text(), held) << "a move without the button";

            for (const int key : {Qt::Key_Right, Qt::Key_PageDown, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp})
                Key(key);
            WheelOver(track, 120);
            WheelOver(track, -120);
            EXPECT_EQ(field->text(), held) << "the keys or the wheel moved the number";
            // The focus is checked after each Tab, so a brief stop on the track is caught too.
            for (int i = 0; i < 40; ++i) {
                Key(Qt::Key_Tab, QStringLiteral("\t"));
                ASSERT_NE(QApplication::focusWidget(), track) << "Tab gave the track the focus";
            }
            EXPECT_EQ(track->focusPolicy(), Qt::NoFocus);
        });
        EXPECT_TRUE(shown);
    }
}

}  // namespace
