#include "platform/key_layout.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <xcb/xcb.h>

#include <unistd.h>

#include <string_view>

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
        // The yen key is named by its cap, not by the "\\" it types as the ro key does.
        {vkOem5, Qt::Key_Backslash, Qt::Key_yen}, {'A', Qt::Key_A, Qt::Key_A},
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

// Letters and digits of another script keep the codes of their Latin twins: those a key types in
// another group first, else those of its place on a United States keyboard; the menus name such a
// key by that Latin character.
TEST(KeyLayout, KeysOfAnotherScriptKeepTheirLatinCodes)
{
    TestApp();
    const auto vkOf = [](uint32_t code, uint32_t group = 0) {
        return VirtualKeyOfEvent(QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier, code, 0, group << 13));
    };
    for (const auto* keys : {&RuKeys(), &DevanagariDigitKeys()}) {
        const SLayoutInForce inForce(*keys);
        for (const SLayoutKey& k : *keys) EXPECT_EQ(vkOf(k.code), k.vk) << k.code;
    }
    {
        const SLayoutInForce ru(RuKeys());
        const struct {
            uint16_t vk;
            int key;
        } names[] = {{vkOem1, Qt::Key_Semicolon}, {vkOem7, Qt::Key_Apostrophe}, {vkOem3, Qt::Key_QuoteLeft},
                     {vkOem4, Qt::Key_BracketLeft}, {'N', Qt::Key_N}, {vkOem2, Qt::Key_Slash}};
        for (const auto& n : names) EXPECT_EQ(VirtualKeyName(n.vk), Name(n.key)) << n.vk;
    }
    // Beside a layout of Latin letters elsewhere (the French one has "q" where the United States
    // one has "a", and "m" where it has ";"), a Cyrillic letter takes the code of the Latin letter
    // its key types there, whichever group that is.
    for (const uint32_t latinGroup : {0u, 1u}) {
        auto layout = LayoutOf({});
        layout->setGroups(2);
        for (const SLayoutKey& k : RuKeys()) {
            layout->setChars(k.code, 1 - latinGroup, {k.plain, k.shifted});
            layout->setUsPlace(k.code, UsPlaceOf(k.code));
        }
        for (const SLayoutKey& k : UsKeys()) layout->setChars(k.code, latinGroup, {k.plain, k.shifted});
        layout->setChars(kCodeA, latinGroup, {U'q', U'Q'});
        layout->setChars(kCodeSemicolon, latinGroup, {U'm', U'M'});
        layout->group = 1 - latinGroup;
        UseKeyLayout(std::move(layout));
        const uint32_t cyrillic = 1 - latinGroup;
        EXPECT_EQ(vkOf(kCodeA, cyrillic), 'Q') << latinGroup;
        EXPECT_EQ(vkOf(kCodeSemicolon, cyrillic), 'M') << latinGroup;
        EXPECT_EQ(vkOf(kCodeN, cyrillic), 'N') << latinGroup;
        EXPECT_EQ(vkOf(kCodeLBracket, cyrillic), vkOem4) << latinGroup;
        EXPECT_EQ(vkOf(kCodeA, latinGroup), 'Q') << latinGroup;
        // A symbol key keeps the code of what it types.
        EXPECT_EQ(vkOf(kCodeBackslash, cyrillic), vkOem5) << latinGroup;
        UseKeyLayout(nullptr);
    }
}

// A letter key keeps the code of the Latin letter it types, in the group in force first: beside
// the United States layout the French one has A and Q, Z and W changed, "," where the other has M
// and M where it has ";". The number row carries its digits in either group.
TEST(KeyLayout, LetterKeysTakeTheLetterOfTheGroupInForce)
{
    TestApp();
    auto layout = LayoutOf(UsKeys());
    layout->setGroups(2);
    for (const SLayoutKey& k : FrenchKeys()) layout->setChars(k.code, 1, {k.plain, k.shifted});
    layout->group = 1;
    UseKeyLayout(std::move(layout));
    const struct {
        uint32_t code;
        uint16_t us, fr;
    } cases[] = {
        {kCodeQ, 'Q', 'A'},        {kCodeA, 'A', 'Q'},     {kCodeSemicolon, vkOem1, 'M'},
        {kCodeM, 'M', vkOemComma}, {kCodeComma, vkOemComma, vkOem1}, {kCode4, '4', '4'},
        {kCode6, '6', '6'},
    };
    for (const auto& c : cases)
        for (const uint32_t g : {0u, 1u}) {
            const QKeyEvent e(QEvent::KeyPress, Qt::Key_unknown, Qt::ControlModifier, c.code, 0, g << 13);
            EXPECT_EQ(VirtualKeyOfEvent(e), g == 0 ? c.us : c.fr) << c.code << " group " << g;
        }
    // The menus name the French keys.
    EXPECT_EQ(VirtualKeyName(vkOemComma), Name(Qt::Key_Comma));
    EXPECT_EQ(VirtualKeyName(vkOem1), Name(Qt::Key_Semicolon));
    UseKeyLayout(nullptr);
}

// Where two keys of the layout carry a code, the menus name it after the one that types the very
// pair the code is known by: on a Japanese keyboard VK_OEM_102 is the ro key's, never the key
// beside the left Shift of a 105-key keyboard that the keymap lists as well.
TEST(KeyLayout, ACodeIsNamedByTheKeyOfItsOwnPair)
{
    auto layout = LayoutOf(JpKeys());
    // Whatever order the codes come in.
    layout->setChars(kCodeLsgt, 0, {});
    layout->setChars(kCodeRo - 1, 0, {U'<', U'>'});
    layout->setChars(kCodeRo + 1, 0, {U'<', U'>'});
    UseKeyLayout(std::move(layout));
    EXPECT_EQ(VirtualKeyName(vkOem102), Name(Qt::Key_Backslash));
    UseKeyLayout(nullptr);
    const SLayoutInForce jp(JpKeys());
    EXPECT_EQ(VirtualKeyName(vkOem102), Name(Qt::Key_Backslash));
    EXPECT_EQ(VirtualKeyName(vkOemComma), Name(Qt::Key_Comma));
}

// The layouts of a real X server: every key the tests use types there what the tests say it
// types, carries the code they say and stands at the place they say; a layout named after the
// United States one is read in its second group.
TEST(KeyLayout, ReadFromTheXServer)
{
    const struct {
        const char* keyboard;
        const std::vector<SLayoutKey>& keys;
    } layouts[] = {{"", UsKeys()},         {"jp(106)", JpKeys()},   {"ru", RuKeys()},
                   {"in(deva)", DevanagariDigitKeys()}, {"gr", GreekKeys()}, {"us,gr", GreekKeys()},
                   {"us,il", HebrewKeys()}, {"us,th", ThaiKeys()}, {"de", GermanKeys()},
                   {"fr", FrenchKeys()},   {"be", BelgianKeys()}};
    for (const auto& l : layouts) {
        const TXvfbServer x(l.keyboard);
        if (!x.ok()) GTEST_SKIP() << "no virtual X server";
        xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
        TKeyLayout read;
        const bool ok = ReadXKeyLayout(c, read);
        xcb_disconnect(c);
        ASSERT_TRUE(ok) << l.keyboard;
        const uint32_t group = std::string_view(l.keyboard).rfind("us,", 0) == 0 ? 1 : 0;
        EXPECT_EQ(read.groups(), group + 1) << l.keyboard;
        EXPECT_EQ(read.yenKey(), kCodeYen) << l.keyboard;
        for (const SLayoutKey& k : l.keys) {
            const SKeyChars got = read.chars(k.code, group);
            EXPECT_EQ(got.plain, k.plain) << l.keyboard << " key " << k.code;
            EXPECT_EQ(got.shifted, k.shifted) << l.keyboard << " key " << k.code;
            EXPECT_EQ(read.usPlace(k.code), UsPlaceOf(k.code)) << l.keyboard << " key " << k.code;
            EXPECT_EQ(read.virtualKey(k.code, group, QtKeyOfChar(got.plain), false), k.vk)
                << l.keyboard << " key " << k.code;
        }
    }
}

// A keyboard of two groups: each group's keys as its layout has them, and the group the server has
// locked.
TEST(KeyLayout, GroupsReadFromTheXServer)
{
    const TXvfbServer x("us,jp(106)");
    if (!x.ok()) GTEST_SKIP() << "no virtual X server";
    xcb_connection_t* c = xcb_connect(x.display().c_str(), nullptr);
    TKeyLayout read;
    ASSERT_TRUE(ReadXKeyLayout(c, read));
    EXPECT_EQ(read.groups(), 2u);
    EXPECT_EQ(read.group, 0u);
    for (uint32_t g = 0; g < 2; ++g)
        for (const SLayoutKey& k : g == 0 ? UsKeys() : JpKeys()) {
            EXPECT_EQ(read.chars(k.code, g).plain, k.plain) << g << " key " << k.code;
            EXPECT_EQ(read.chars(k.code, g).shifted, k.shifted) << g << " key " << k.code;
        }
    ASSERT_TRUE(x.lockGroup(1));
    for (int i = 0; i < 100 && read.group == 0; ++i) {
        ::usleep(20000);
        ASSERT_TRUE(ReadXKeyLayout(c, read));
    }
    xcb_disconnect(c);
    EXPECT_EQ(read.group, 1u);
}

}  // namespace
