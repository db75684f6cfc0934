// The one-value dialogs driven as a person drives them, keys and clicks entering through the window
// system: the rotation angle and the selection's grow and shrink amounts, and the commands they
// answer, whose recordings render the picture the window shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMdiArea>
#include <QWindow>

#include <functional>
#include <string>

#include <qpa/qwindowsysteminterface.h>

#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "shell/ui/value_dialogs.h"
#include "tests/shell/document_menus_fixture.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

using namespace doc_menus;

void Key(int key, const QString& text = {}, Qt::KeyboardModifiers mods = {})
{
    for (const QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleKeyEvent(QGuiApplication::focusWindow(), t, key, mods, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

void Keys(const QString& text)
{
    for (const QChar c : text) Key(c.toUpper().unicode(), QString(c));
}

void Click(QWidget* w, QPoint at = QPoint(-1, -1)) { SystemClick(w, at); }

// The dialog as it opens: its window has the keyboard, and the field its own window gave it.
bool Opened(QWidget* dlg)
{
    return QTest::qWaitFor([dlg] { return QGuiApplication::focusWindow() == dlg->windowHandle(); }) &&
           QApplication::focusWidget() == dlg->findChild<TNumEdit*>(QStringLiteral("EdtValue"));
}

// How the typed number is taken before OK: Tab, a paste (the number pasted, not typed), or
// nothing, Return pressing OK at once.
enum class ETake { Tab, Paste, Return };

const char* Name(ETake t)
{
    switch (t) {
        case ETake::Tab: return "Tab";
        case ETake::Paste: return "a paste";
        case ETake::Return: return "Return";
    }
    return "";
}

void TypeAndTake(const QString& text, ETake take)
{
    if (take == ETake::Paste) {
        QGuiApplication::clipboard()->setText(text);
        Key(Qt::Key_V, {}, Qt::ControlModifier);
        return;
    }
    Keys(text);
    if (take == ETake::Tab) Key(Qt::Key_Tab, QStringLiteral("\t"));
}

void Return() { Key(Qt::Key_Return, QStringLiteral("\r")); }

// A number typed over the field's 0 is taken whole, out of the range it may be typed in, and then
// brought round into a half turn either way; the field shows the angle taken, the dial points at it
// and OK hands it on.
TEST(ValueDialogs, TheAngleIsTakenAsTypedAndBroughtRound)
{
    TestApp();
    const struct {
        const char* typed;
        float angle;
        const char* shown;
    } cases[] = {
        {"1080", 0, "0"},     {"1000", -80, "-80"},   {"-1000", 80, "80"},        {"180", 180, "180"},
        {"-180", -180, "-180"}, {"270", -90, "-90"}, {"12.5", 12.5f, "12.5"}, {"1000.5", -79.5f, "-79.5"},
    };
    for (const auto& c : cases)
        for (const ETake take : {ETake::Tab, ETake::Paste, ETake::Return}) {
            SCOPED_TRACE(std::string(c.typed) + " taken by " + Name(take));
            float degree = 45;
            WhenModalShows([&](QWidget* d) {
                auto* dlg = dynamic_cast<TFormRotation*>(d);
                ASSERT_NE(dlg, nullptr);
                ASSERT_TRUE(Opened(dlg));
                // The incoming angle is not shown.
                EXPECT_EQ(dlg->EdtValue()->text(), QStringLiteral("0"));
                TypeAndTake(QString::fromLatin1(c.typed), take);
                if (take != ETake::Return) {
                    EXPECT_FLOAT_EQ(dlg->NumValue().Value(), c.angle);
                    EXPECT_EQ(dlg->EdtValue()->text(), QString::fromLatin1(c.shown));
                    EXPECT_FLOAT_EQ(dlg->TrackValue()->Position(), (c.angle + 180) / 360);
                }
                Return();
            });
            ASSERT_TRUE(ShowRotationDialog(degree, nullptr));
            EXPECT_FLOAT_EQ(degree, c.angle);
        }
}

// A field left without a number (a lone minus, or emptied) shows the angle it holds again, and OK
// hands that angle on.
TEST(ValueDialogs, AnAngleFieldLeftWithoutANumberShowsItsAngle)
{
    TestApp();
    for (const char* typed : {"-", ""}) {
        SCOPED_TRACE(std::string("typed \"") + typed + "\"");
        float degree = 45;
        WhenModalShows([&](QWidget* d) {
            auto* dlg = dynamic_cast<TFormRotation*>(d);
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(Opened(dlg));
            Keys(QStringLiteral("30"));
            Key(Qt::Key_A, {}, Qt::ControlModifier);
            Key(Qt::Key_Backspace);
            Keys(QString::fromLatin1(typed));
            Key(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_FLOAT_EQ(dlg->NumValue().Value(), 30.0f);
            EXPECT_EQ(dlg->EdtValue()->text(), QStringLiteral("30"));
            Return();
        });
        ASSERT_TRUE(ShowRotationDialog(degree, nullptr));
        EXPECT_FLOAT_EQ(degree, 30.0f);
    }
}

// The dial in place of the slider: a press on it turns the angle to where it points, and the field
// follows.
TEST(ValueDialogs, TheAnglesDialTurnsTheField)
{
    TestApp();
    const struct {
        QPoint at;  // from the dial's centre
        float angle;
        const char* shown;
    } cases[] = {{{19, 0}, 90, "90"}, {{-19, 0}, -90, "-90"}, {{0, -19}, 0, "0"}};
    for (const auto& c : cases) {
        float degree = 0;
        WhenModalShows([&](QWidget* d) {
            auto* dlg = dynamic_cast<TFormRotation*>(d);
            ASSERT_NE(dlg, nullptr);
            ASSERT_TRUE(Opened(dlg));
            TGraphicTrackbar* dial = dlg->TrackValue();
            EXPECT_EQ(dial->Orientation(), gtCounterClockWise);
            EXPECT_EQ(dial->size(), QSize(44, 44));
            Keys(QStringLiteral("30"));
            Click(dial, QPoint(22, 22) + c.at);
            EXPECT_FLOAT_EQ(dlg->NumValue().Value(), c.angle);
            EXPECT_EQ(dlg->EdtValue()->text(), QString::fromLatin1(c.shown));
            EXPECT_EQ(QApplication::focusWidget(), dlg->EdtValue());
            Return();
        });
        ASSERT_TRUE(ShowRotationDialog(degree, nullptr));
        EXPECT_FLOAT_EQ(degree, c.angle);
    }
}

// The amount starts at the caller's, is typed over it, and stays within 1 to 32 pixels: 0 gives 1,
// 40 gives 32. Esc leaves the caller's amount.
TEST(ValueDialogs, TheAmountStartsAtTheCallersAndStaysWithinItsRange)
{
    TestApp();
    const struct {
        bool grow;
        const char* typed;
        ETake take;
        bool ok;
        int32_t amount;
        const char* shown;
    } cases[] = {
        {true, "7", ETake::Return, true, 7, "7"},   {true, "40", ETake::Tab, true, 32, "32"},
        {false, "0", ETake::Tab, true, 1, "1"},     {false, "15", ETake::Paste, true, 15, "15"},
        {true, "9", ETake::Tab, false, 4, "9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " taken by " + Name(c.take));
        int32_t amount = 4;
        WhenModalShows([&](QWidget* d) {
            auto* dlg = dynamic_cast<TFormSelExt*>(d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), QString::fromUtf8(c.grow ? "選択範囲の拡張" : "選択範囲の縮小"));
            EXPECT_EQ(dlg->StaticValueUnit()->text(), QStringLiteral("px"));
            ASSERT_TRUE(Opened(dlg));
            EXPECT_EQ(dlg->EdtValue()->text(), QStringLiteral("4"));
            TypeAndTake(QString::fromLatin1(c.typed), c.take);
            if (c.take != ETake::Return) {
                EXPECT_EQ(dlg->EdtValue()->text(), QString::fromLatin1(c.shown));
            }
            if (c.ok)
                Return();
            else
                Key(Qt::Key_Escape);
        });
        EXPECT_EQ(c.grow ? ShowSelectExpandDialog(amount, nullptr) : ShowSelectContractDialog(amount, nullptr), c.ok);
        EXPECT_EQ(amount, c.amount);
    }
}

// A document whose whole making is recorded, so that its recording renders it: a second layer,
// active, with a box painted through a selection that stays.
TDrawWindow* RecordedWindow(GuiSession& s)
{
    TDrawWindow* w = s.newDocument(kW, kH);
    if (!w) return nullptr;
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        TFlowImage& f = p.getActiveFlow();
        if (!p.eventLayerAdd(f, 1, kW, kH, LM_STD, 255, true, true) || p.ActiveLayer() != 1 ||
            !p.eventSelectRect(f, 1, {10, 8}, {40, 30}, matNew, true) || !p.eventFillAll(f, 1, kDraw, true, true))
            return nullptr;
    }
    GuiSession::settle(w);
    return w;
}

// レイヤー > 変形 > 回転... and the selection's grow and shrink answered in their dialogs: the document
// ends as the command given the number the field shows ends it, records the same, and its recording
// renders the picture the window shows (a fill through the selection shows what became of it).
TEST(ValueDialogs, TheCommandsTakeWhatTheFieldShowsAndReplayAsLive)
{
    GuiSession s;
    const auto A = [](TPaper& p) { return p.ActiveLayer(); };
    const auto fillSelection = [](TPaper& p, TFlowImage& f) { return p.eventFillAll(f, 1, 0xFF2080F0u, true, true); };
    const struct {
        int32_t id;
        const char* name;
        const char* typed;
        ETake take;
        std::function<bool(TPaper&, TFlowImage&)> direct;
        std::function<bool(TPaper&, TFlowImage&)> after;
    } cases[] = {
        {101, "rotate_1000", "1000", ETake::Tab,
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate2(f, A(p), -80.0f, true); }, nullptr},
        {101, "rotate_minus_1000", "-1000", ETake::Return,
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate2(f, A(p), 80.0f, true); }, nullptr},
        {101, "rotate_pasted", "-33.333", ETake::Paste,
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate2(f, A(p), -33.333f, true); }, nullptr},
        {134, "grow_40", "40", ETake::Return,
         [](TPaper& p, TFlowImage&) { return p.eventSelectExpand(p.getActiveMaskIndex(), 32, 0, true); },
         fillSelection},
        {135, "shrink_3", "3", ETake::Paste,
         [](TPaper& p, TFlowImage&) { return p.eventSelectContract(p.getActiveMaskIndex(), 3, 0, true); },
         fillSelection},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TDrawWindow* menu = RecordedWindow(s);
        TDrawWindow* twin = RecordedWindow(s);
        ASSERT_TRUE(menu && twin);
        const size_t streamBefore = StreamBytes(*twin->document()).size();
        {
            std::lock_guard lk(twin->documentLock());
            TPaper& p = *twin->document();
            ASSERT_TRUE(c.direct(p, p.getActiveFlow()));
        }
        s.form->mdiArea()->setActiveSubWindow(menu);
        s.form->updateActions();
        ASSERT_TRUE(s.form->action(c.id)->isEnabled());
        bool answered = false;
        WhenModalShows([&](QWidget* d) {
            ASSERT_TRUE(Opened(d));
            TypeAndTake(QString::fromLatin1(c.typed), c.take);
            Return();
            answered = true;
        });
        s.form->action(c.id)->trigger();
        ASSERT_TRUE(answered);
        ASSERT_TRUE(GuiSession::settle(menu));
        if (c.after)
            for (TDrawWindow* w : {menu, twin}) {
                std::lock_guard lk(w->documentLock());
                TPaper& p = *w->document();
                ASSERT_TRUE(c.after(p, p.getActiveFlow()));
            }
        const SDocState a = State(menu, true), b = State(twin, true);
        EXPECT_EQ(a, b) << Describe(a, b);
        const std::vector<uint8_t> sa = StreamBytes(*menu->document()), sb = StreamBytes(*twin->document());
        ASSERT_GT(sa.size(), streamBefore);
        EXPECT_TRUE(std::equal(sa.begin() + ptrdiff_t(streamBefore), sa.end(), sb.begin() + ptrdiff_t(streamBefore),
                               sb.end()))
            << "the recordings differ";
        EXPECT_TRUE(ReplaysAsLive(s, menu, c.name));
        for (TDrawWindow* w : {menu, twin}) {
            w->setModified(false);
            w->close();
        }
        QApplication::processEvents();
    }
}

}  // namespace
