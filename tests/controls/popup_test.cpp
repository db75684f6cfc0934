// Popups on the offscreen platform: how they close, what they report, and the popup slider of the
// numeric fields.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QShortcutEvent>
#include <QTest>

#include <memory>

#include "controls/ui/num_popup.h"
#include "controls/ui/popup_base_form.h"
#include "tests/qt_app.h"

namespace {

// Replaces the time source of the popup class while it lives, so that tests step through waiting
// times by adding milliseconds to now. The installed function holds this object's address, so the
// destructor has to take it out again. Declare it before the popups, so that it outlives them.
struct SFakeClock {
    uint32_t now = 50000;
    SFakeClock()
    {
        TPopupBaseForm::SetClock([this] { return now; });
    }
    ~SFakeClock() { TPopupBaseForm::SetClock(nullptr); }
};

// A popup that a held press has opened: letting go of the button may close it.
struct SDragPopup : TPopupBaseForm {
    SDragPopup() { setDragClose(true); }
};

// The keys go to the owner window, not to the popup, which has to catch them on their way through
// the application. One popup is shown again for each key, so its result must be set afresh at
// every close.
TEST(PopupBaseForm, KeysAndClicksCloseWithTheirResults)
{
    TestApp();
    QWidget owner;
    owner.resize(300, 200);
    auto* target = new QPushButton("x", &owner);
    target->setGeometry(250, 150, 40, 40);
    int clicked = 0;
    QObject::connect(target, &QPushButton::clicked, [&] { ++clicked; });
    owner.show();
    TPopupBaseForm popup;
    int closes = 0;
    popup.OnPopupClose = [&](TPopupBaseForm*) { ++closes; };
    const struct {
        Qt::Key key;
        int result;
    } keys[] = {{Qt::Key_Escape, kPopupCancelled}, {Qt::Key_Return, kPopupAccepted}, {Qt::Key_Space, kPopupAccepted},
                {Qt::Key_Tab, kPopupAccepted}};
    for (const auto& k : keys) {
        popup.ShowPopUp(10, 10, nullptr);
        ASSERT_TRUE(popup.Down());
        // Closing once must be enough after this second call, and the count of four closes shows
        // that it opened nothing extra.
        popup.ShowPopUp(40, 40, nullptr);  // already shown: ignored
        QTest::keyClick(&owner, k.key);
        EXPECT_FALSE(popup.Down());
        EXPECT_EQ(popup.PopupResult(), k.result);
    }
    EXPECT_EQ(closes, 4);
    // A click elsewhere closes the popup and still reaches what was clicked.
    popup.ShowPopUp(10, 10, nullptr);
    QTest::mouseClick(target, Qt::LeftButton);
    EXPECT_FALSE(popup.Down());
    EXPECT_EQ(popup.PopupResult(), kPopupAccepted);
    EXPECT_EQ(clicked, 1);
    // Menu shortcuts are swallowed while it is up.
    QAction action(&owner);
    int fired = 0;
    QObject::connect(&action, &QAction::triggered, [&] { ++fired; });
    popup.ShowPopUp(10, 10, nullptr);
    // Sent straight to the action, this event triggers it unless something intercepts it first.
    // The same event is sent again after closing, which shows that the popup held it back and not
    // a fault in the event.
    QShortcutEvent shortcut(QKeySequence("Ctrl+K"), false);
    QCoreApplication::sendEvent(&action, &shortcut);
    EXPECT_EQ(fired, 0);
    popup.ClosePopUp();
    QCoreApplication::sendEvent(&action, &shortcut);
    EXPECT_EQ(fired, 1);
}

TEST(PopupBaseForm, DragCloseWaitsForTheDragCloseTime)
{
    TestApp();
    SFakeClock clock;
    QWidget w;
    w.resize(100, 100);
    w.show();
    {
        SDragPopup early;
        early.ShowPopUp(0, 0, nullptr);
        // The time counts from the showing of the popup. 200 is too soon, and that release also
        // switches drag closing off, so the second one at 2200 no longer closes anything although
        // it is late enough.
        clock.now += 200;
        QTest::mouseRelease(&w, Qt::LeftButton);
        EXPECT_TRUE(early.Down());  // an early release leaves an ordinary popup
        EXPECT_FALSE(early.DragClose());
        clock.now += 2000;
        QTest::mouseRelease(&w, Qt::LeftButton);
        EXPECT_TRUE(early.Down());
        early.ClosePopUp();
    }
    SDragPopup late;
    late.ShowPopUp(0, 0, nullptr);
    // Here the first release comes after 1200, past the waiting time, and closes the popup as
    // accepted.
    clock.now += 1200;
    QTest::mouseRelease(&w, Qt::LeftButton);
    EXPECT_FALSE(late.Down());
    EXPECT_EQ(late.PopupResult(), kPopupAccepted);
}

TEST(PopupBaseForm, DestroyedWhileShownLeavesNoFilterBehind)
{
    TestApp();
    QWidget w;
    w.resize(50, 50);
    w.show();
    {
        // The pointer's scope ends while the popup is up, so its destructor has to take the filter
        // out without a call to ClosePopUp.
        auto popup = std::make_unique<TPopupBaseForm>();
        popup->ShowPopUp(0, 0, nullptr);
    }
    // With the filter still installed these would reach freed memory (the sanitizer build sees it).
    QTest::keyClick(&w, Qt::Key_Escape);
    QTest::mouseClick(&w, Qt::LeftButton);
    SUCCEED();
}

// The value keeps or goes back as the popup slider closes.
TEST(NumPopup, SliderKeepsOnEnterRestoresOnEscAndClosesOnALateRelease)
{
    TestApp();
    SFakeClock clock;
    QWidget parent;
    parent.resize(200, 100);
    TNumLabelEditPopup field(&parent);
    field.setGeometry(10, 10, 60, 20);
    TNumMngr m;
    // The value is 40 in a range of 0 to 100, which puts the slider at (40 - 0) / (100 - 0) = 0.4.
    m.SetValues(nullptr, 40, 0, 100);
    field.setAssociate(&m);
    parent.show();
    EXPECT_EQ(field.Text(), "40");

    // Opens the popup and checks that the field shows itself as pushed. Take the returned form
    // afresh each time: the previous one is deleted once its deferred deletion has been delivered.
    auto open = [&] {
        field.OpenPopup(QPoint(50, 10));
        EXPECT_TRUE(field.IsPopupActive());
        EXPECT_EQ(field.Status(), nudPushed);
        return field.PopupForm();
    };
    TTrackPopupForm* f = open();
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->TrackBar()->Position(), 0.4f);
    f->TrackBar()->setPosition(0.75f);
    // The slider writes through to the value while the popup is still open, so cancelling has to
    // put the old value back.
    EXPECT_FLOAT_EQ(m.Value(), 75.0f);
    EXPECT_EQ(field.Text(), "75");
    QTest::keyClick(&parent, Qt::Key_Escape);
    EXPECT_FALSE(field.IsPopupActive());
    EXPECT_FLOAT_EQ(m.Value(), 40.0f);  // cancelled: as it was
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    f = open();
    f->TrackBar()->setPosition(0.25f);
    QTest::keyClick(&parent, Qt::Key_Return);
    EXPECT_FLOAT_EQ(m.Value(), 25.0f);  // accepted: kept
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Opened by a held press: a release 200 ms later leaves it open, one after a second closes it.
    f = open();
    // The wait is measured from this opening. 200 is too short, so the release leaves the popup
    // open and it is closed by hand.
    clock.now += 200;
    QTest::mouseRelease(f->TrackBar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(field.IsPopupActive());
    field.PopupForm()->ClosePopUp();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    f = open();
    f->TrackBar()->setPosition(0.5f);
    clock.now += 1100;
    // No press went to the slider before this release, so it does not move it and the value stays
    // at 0.5 of the range, 50.
    QTest::mouseRelease(f->TrackBar(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(field.IsPopupActive());
    EXPECT_FLOAT_EQ(m.Value(), 50.0f);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(NumPopup, ButtonDestroyedWithItsPopupOpen)
{
    TestApp();
    QWidget parent;
    parent.resize(100, 50);
    // Declared outside the block, so the value outlives the button and can be read after it is
    // gone.
    TNumMngr m;
    m.SetValues(nullptr, 10, 0, 100);
    {
        TCustomNumPopupButton b(&parent);
        b.setAssociate(&m);
        parent.show();
        b.OpenPopup(QPoint(4, 4));
        ASSERT_TRUE(b.IsPopupActive());
        // This moves the value to 90 for the moment. Destroying the button counts as a cancel,
        // which returns it to 10.
        b.PopupForm()->TrackBar()->setPosition(0.9f);
    }
    EXPECT_FLOAT_EQ(m.Value(), 10.0f);  // closed without accepting
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the form deleted, the key must find nothing of the popup left to act on.
    QTest::keyClick(&parent, Qt::Key_Escape);
}

}  // namespace
