// A field's editing keys with a keyboard that types no Latin letters, the main window on an X server
// with that keyboard: Ctrl with the key where a Latin keyboard has A, C, V, X or Z selects, copies,
// pastes, cuts and undoes in the field with the keyboard, as it does on a Latin keyboard, and none
// of them reaches the document's menu commands.
#include <QClipboard>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include "controls/ui/num_edits.h"
#include "events/event_mngr.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/pane_host.h"
#include "palette/ui/tool_form.h"
#include "tests/on_x_server.h"
#include "tests/platform/key_layouts.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/layout_keys.h"
#include "tests/shell/system_input.h"

namespace {

// The window system's key codes (Qt::Key) of what the keys of A, C, V, X and Z type.
struct SLetters {
    int a, c, v, x, z;
};

struct SFieldKeyboard {
    const char* name;  // the test's
    const char* keyboard;
    SLetters letters;
};

void PrintTo(const SFieldKeyboard& k, std::ostream* out) { *out << k.keyboard; }

class FieldKeysOnX : public ::testing::TestWithParam<SFieldKeyboard> {};

// A key pressed and let go in window as the X server reports it, with the text it types.
void Key(QWindow* window, uint32_t code, int key, const QString& text, Qt::KeyboardModifiers mods = {})
{
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
        QWindowSystemInterface::handleExtendedKeyEvent(window, type, key, mods, code, 0, 0, text);
    QWindowSystemInterface::flushWindowSystemEvents();
}

TEST_P(FieldKeysOnX, CtrlLettersEditTheFieldByTheirPlaces)
{
    const SFieldKeyboard& k = GetParam();
    if (!OnXServer()) {
        const TXvfbServer x(k.keyboard);
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        std::string output;
        EXPECT_EQ(RunTestOnX(x, output), 0) << output;
        return;
    }
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TDrawWindow* w = s.newDocument(60, 40);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TPaper& p = *w->document();
    const uint32_t events = p.__getEventMngr()->getTopEventPos();
    std::vector<int32_t> ran;
    s.form->setCommandObserver([&](int32_t id) {
        ran.push_back(id);
        return false;
    });
    QClipboard* clipboard = QApplication::clipboard();
    const auto ctrl = [&](QWidget* on, uint32_t code, int key) {
        Key(on->window()->windowHandle(), code, key, QString(QChar(key)).toLower(), Qt::ControlModifier);
    };

    // A field of the main window.
    auto* edit = new QLineEdit(s.form.get());
    edit->show();
    ASSERT_NO_FATAL_FAILURE(KeyboardToWindowOf(edit));
    edit->setFocus();
    QApplication::processEvents();
    edit->setText(QStringLiteral("30"));
    ctrl(edit, kCodeA, k.letters.a);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("30"));
    ctrl(edit, kCodeC, k.letters.c);
    EXPECT_EQ(clipboard->text(), QStringLiteral("30"));
    edit->setText(QStringLiteral("12"));
    clipboard->setText(QStringLiteral("7"));
    ctrl(edit, kCodeV, k.letters.v);
    EXPECT_EQ(edit->text(), QStringLiteral("127"));
    ctrl(edit, kCodeZ, k.letters.z);
    EXPECT_EQ(edit->text(), QStringLiteral("12"));
    ctrl(edit, kCodeA, k.letters.a);
    ctrl(edit, kCodeX, k.letters.x);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(clipboard->text(), QStringLiteral("12"));
    delete edit;

    // The colour pane's second field in its in-place edit: 30, End, Ctrl+A, 5 and Return give 5.
    TToolForm* tools = s.palette();
    ShowDockView(tools->ColorDockView());
    TNumLabelEdit* field = tools->ColorPane()->EdtCol(1);
    ASSERT_NO_FATAL_FAILURE(KeyboardToWindowOf(field));
    QTest::mouseClick(field->window()->windowHandle(), Qt::LeftButton, {},
                      field->mapTo(field->window(), field->rect().center()));
    TCaptureNumEdit& ed = CaptureNumEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ed.isVisible() && ed.hasFocus(); }));
    QWindow* palette = field->window()->windowHandle();
    Key(palette, kCode3, Qt::Key_3, QStringLiteral("3"));
    Key(palette, kCode0, Qt::Key_0, QStringLiteral("0"));
    Key(palette, 115, Qt::Key_End, QString());
    ctrl(&ed, kCodeA, k.letters.a);
    ctrl(&ed, kCodeC, k.letters.c);
    EXPECT_EQ(clipboard->text(), QStringLiteral("30"));
    Key(palette, 14, Qt::Key_5, QStringLiteral("5"));
    Key(palette, 36, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(ed.isVisible());
    EXPECT_FLOAT_EQ(field->Associate()->Value(), 5.0f);

    EXPECT_EQ(ran, std::vector<int32_t>{});
    EXPECT_FALSE(p.hasActiveMaskImage());
    EXPECT_EQ(p.__getEventMngr()->getTopEventPos(), events);
}

INSTANTIATE_TEST_SUITE_P(Keyboards, FieldKeysOnX,
                         ::testing::Values(SFieldKeyboard{"Russian", "ru", {0x0424, 0x0421, 0x041C, 0x0427, 0x042F}},
                                           SFieldKeyboard{"Greek", "gr", {0x0391, 0x03A8, 0x03A9, 0x03A7, 0x0396}},
                                           SFieldKeyboard{"Hebrew", "il", {0x05E9, 0x05D1, 0x05D4, 0x05E1, 0x05D6}}),
                         [](const ::testing::TestParamInfo<SFieldKeyboard>& i) { return std::string(i.param.name); });

}  // namespace
