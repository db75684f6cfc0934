#include "platform/key_layout.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include "tests/platform/key_layouts.h"
#include "tests/qt_app.h"
#include "tests/xvfb_server.h"

using namespace platform;

namespace {

std::string Name(int qtKey) { return QKeySequence(qtKey).toString(QKeySequence::NativeText).toStdString(); }

// The symbol keys are named after the key that carries them on the layout in force; the other keys
// keep their names, and without a layout the United States keys name them.
TEST(KeyLayout, KeysAreNamedAsTheLayoutPlacesThem)
{
    struct Case {
        uint16_t vk;
        int us, jp;  // the key named on each layout
    };
    const Case cases[] = {
        {vkOemPlus, Qt::Key_Equal, Qt::Key_Semicolon}, {vkOem1, Qt::Key_Semicolon, Qt::Key_Colon},
        {vkOem3, Qt::Key_QuoteLeft, Qt::Key_At},       {vkOem7, Qt::Key_Apostrophe, Qt::Key_AsciiCircum},
        {vkOem4, Qt::Key_BracketLeft, Qt::Key_BracketLeft}, {vkOem102, 0, Qt::Key_Backslash},
        {vkOem5, Qt::Key_Backslash, Qt::Key_Backslash}, {'A', Qt::Key_A, Qt::Key_A},
        {vkF1 + 4, Qt::Key_F5, Qt::Key_F5},
    };
    const auto nameOf = [](int key) { return key == 0 ? std::string() : Name(key); };
    for (const Case& c : cases) EXPECT_EQ(VirtualKeyName(c.vk), nameOf(c.us)) << "no layout " << c.vk;
    {
        const SLayoutInForce us(UsKeys());
        for (const Case& c : cases) EXPECT_EQ(VirtualKeyName(c.vk), nameOf(c.us)) << "us " << c.vk;
    }
    const SLayoutInForce jp(JpKeys());
    for (const Case& c : cases) {
        EXPECT_EQ(VirtualKeyName(c.vk), nameOf(c.jp)) << "jp " << c.vk;
        int key = 0;
        bool keypad = true;
        EXPECT_EQ(QtKeyOnLayout(c.vk, key, keypad), c.jp != 0);
        if (c.jp != 0) {
            EXPECT_EQ(key, c.jp);
        }
        EXPECT_FALSE(keypad);
    }
    EXPECT_EQ(VirtualKeyName(vkAdd),
              QKeySequence(Qt::KeypadModifier | Qt::Key_Plus).toString(QKeySequence::NativeText).toStdString());
}

// A key event is read by its key's code in the group its state names; an event without a key code
// (the offscreen platform's) by its key code alone.
TEST(KeyLayout, EventsAreReadByTheirKey)
{
    // Key events come from the application's keyboard, as in the program.
    TestApp();
    auto layout = LayoutOf(UsKeys());
    layout->setGroups(2);
    for (const SLayoutKey& k : JpKeys()) layout->setChars(k.code, 1, {k.plain, k.shifted});
    UseKeyLayout(std::move(layout));
    struct Case {
        int key;
        quint32 code, state;
        uint16_t vk;
    } cases[] = {
        {Qt::Key_Semicolon, kCodeSemicolon, 0, vkOem1},       {Qt::Key_Semicolon, kCodeSemicolon, 1 << 13, vkOemPlus},
        {Qt::Key_At, kCodeLBracket, 1 << 13, vkOem3},         {Qt::Key_At, kCode2, 0, '2'},
        {Qt::Key_At, 0, 0, '2'},                              {Qt::Key_Semicolon, 0, 1 << 13, vkOem1},
        // A group past the layout's wraps round.
        {Qt::Key_Backslash, kCodeRo, 3 << 13, vkOem102},
    };
    for (const Case& c : cases) {
        const QKeyEvent e(QEvent::KeyPress, c.key, Qt::ControlModifier, c.code, 0, c.state);
        EXPECT_EQ(VirtualKeyOfEvent(e), c.vk) << c.key << " " << c.code << " " << c.state;
    }
    UseKeyLayout(nullptr);
    EXPECT_EQ(VirtualKeyOfEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_Semicolon, {}, kCodeSemicolon, 0, 1 << 13)),
              vkOem1);
}

// The layouts of a real X server: every key the tests use types there what the tests say it
// types.
TEST(KeyLayout, ReadFromTheXServer)
{
    const struct {
        const char* keyboard;
        const std::vector<SLayoutKey>& keys;
    } layouts[] = {{"", UsKeys()}, {"jp(106)", JpKeys()}};
    for (const auto& l : layouts) {
        const TXvfbServer x(l.keyboard);
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
        TKeyLayout read;
        const bool ok = ReadXKeyLayout(c, read);
        xcb_disconnect(c);
        ASSERT_TRUE(ok) << l.keyboard;
        EXPECT_EQ(read.groups(), 1u);
        for (const SLayoutKey& k : l.keys) {
            const SKeyChars got = read.chars(k.code, 0);
            EXPECT_EQ(got.plain, k.plain) << l.keyboard << " key " << k.code;
            EXPECT_EQ(got.shifted, k.shifted) << l.keyboard << " key " << k.code;
            EXPECT_EQ(VirtualKeyFromKey(QtKeyOfChar(got.plain), false, got), k.vk) << l.keyboard << " key " << k.code;
        }
    }
}

}  // namespace
