#include "platform/key_state.h"

#include <QKeyEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include "platform/virtual_keys.h"
#include "tests/qt_app.h"

namespace {

struct SKeyStep {
    int key;
    bool press, autoRepeat;
    bool spaceAfter;
};

// A held Space repeats as release and press pairs marked as repeats: the hold lasts through them
// and ends at the real release; other keys leave it alone.
TEST(KeyState, SpaceHoldLastsThroughRepeats)
{
    platform::ReleaseTrackedKeys();
    const SKeyStep steps[] = {
        {Qt::Key_Space, true, false, true},  {Qt::Key_Space, false, true, true}, {Qt::Key_Space, true, true, true},
        {Qt::Key_A, false, false, true},     {Qt::Key_Space, false, false, false},
        {Qt::Key_Space, false, true, false},
    };
    for (const SKeyStep& s : steps) {
        platform::TrackKeyEvent(s.key, s.press, s.autoRepeat);
        EXPECT_EQ(platform::SpaceHeld(), s.spaceAfter) << s.key << " " << s.press << " " << s.autoRepeat;
        EXPECT_EQ(platform::QueryKeyState(platform::vkSpace), s.spaceAfter);
    }
}

// The tracker sees the application's key events; leaving the application forgets the hold.
TEST(KeyState, TrackerWatchesApplicationEvents)
{
    TestApp();
    platform::InstallKeyStateTracker();
    platform::InstallKeyStateTracker();  // a second call adds no second filter
    platform::ReleaseTrackedKeys();
    QWidget w;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
    EXPECT_TRUE(platform::SpaceHeld());
    QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(&w, &repeat);
    EXPECT_TRUE(platform::SpaceHeld());
    QEvent deactivate(QEvent::ApplicationDeactivate);
    QCoreApplication::sendEvent(qApp, &deactivate);
    EXPECT_FALSE(platform::SpaceHeld());
    EXPECT_FALSE(platform::QueryKeyState(0x41));
}

// The window system makes each key event where it made the last one: a release at its press's
// address is an event of its own, whereas one event passed on from widget to widget counts once.
TEST(KeyState, AReleaseWhereThePressWasLetsGo)
{
    TestApp();
    platform::InstallKeyStateTracker();
    platform::ReleaseTrackedKeys();
    QWidget w, child(&w);
    alignas(QKeyEvent) unsigned char place[sizeof(QKeyEvent)];
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        auto* e = new (place) QKeyEvent(type, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(&child, e);
        QCoreApplication::sendEvent(&w, e);
        EXPECT_EQ(platform::SpaceHeld(), type == QEvent::KeyPress);
        e->~QKeyEvent();
    }
}

}  // namespace
