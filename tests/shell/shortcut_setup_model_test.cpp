/*
 * Drives the shortcut setup model against a freshly built shortcut table and checks what reaches
 * that table. Each test hands its manager to open(), and most then pick a group and a line and
 * feed key presses to that line. A press is only a capture shown in the cell until commit(), Enter
 * or resolveDuplicate() takes it. accept() then carries the edits into the manager, so bindings
 * are looked up there only after it has run.
 */
#include "shell/shortcut_setup_model.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <filesystem>

#include "base/warning.h"
#include "platform/virtual_keys.h"

using namespace platform;

namespace {

// Builds the built-in table: initShortCutAll() fills it, then setType() runs on the filled
// entries. Every test gets its own copy, so edits in one cannot show in another.
CShortCutMngr Main()
{
    CShortCutMngr m;
    m.initShortCutAll();
    m.setType();
    return m;
}

// The tests read 0 as "no command has this combination", which is why c starts at 0 and the call's
// own result is not needed.
uint16_t Lookup(const CShortCutMngr& m, uint16_t key, bool shift, bool ctrl, bool alt)
{
    uint16_t c = 0;
    m.getCommandFromKey(key, shift, ctrl, alt, c);
    return c;
}

// Searches only the group now selected and gives the first match. A command's further keys stand
// on lines with an empty name, so the index is that of its first key.
int LineOf(const TShortCutSetupModel& s, const std::string& name)
{
    for (size_t i = 0; i < s.lines().size(); ++i)
        if (s.lines()[i].name == name) return int(i);
    return -1;
}

// The group comes first because the same name can occur in several groups. A failed ASSERT leaves
// only this helper, with the line not selected; the calling test runs on.
void Select(TShortCutSetupModel& s, TShortCutMainType mt, TShortCutSubType st, const std::string& name)
{
    s.selectGroup(mt, st);
    const int l = LineOf(s, name);
    ASSERT_GE(l, 0) << name;
    s.selectLine(l);
}

TEST(ShortCutSetup, ListsTheGroup)
{
    CShortCutMngr main = Main();
    TShortCutSetupModel s;
    s.open(main);
    ASSERT_FALSE(s.lines().empty());
    // The menu's file group is listed right after open(), before any selectGroup().
    EXPECT_EQ(s.lines()[0].name, "新規作成");
    EXPECT_EQ(s.lines()[0].shortcut, "Ctrl+N");
    s.selectGroup(smMenu, sbView);
    // A command with three keys shows its name on the first line only.
    const int zoom = LineOf(s, "拡大表示");
    ASSERT_GE(zoom, 0);
    EXPECT_EQ(s.lines()[size_t(zoom + 1)].name, "");
    EXPECT_EQ(s.lines()[size_t(zoom + 2)].shortcut, "F5");
    s.selectGroup(smTool, sbFile);
    EXPECT_EQ(s.lines()[0].name, "鉛筆");
    EXPECT_EQ(s.lines()[0].shortcut, "A");
}

TEST(ShortCutSetup, RefusedKeysLeaveTheTable)
{
    CShortCutMngr main = Main();
    TShortCutSetupModel s;
    s.open(main);
    Select(s, smTool, sbFile, "鉛筆");
    s.keyDown('A', false, true, false);
    EXPECT_EQ(s.error(), seNotToolCombination);
    EXPECT_EQ(s.message(), "Ctrl+A は無効です。\rツールのショートカットはA～Zのみ使用可能です。");
    // Fails only when both hold: the decision is enabled and the cell reads a bare "A".
    EXPECT_FALSE(s.decisionEnabled() && s.cellText() == "A");
    s.keyUp();
    s.selectLine(1);  // moving on drops the refused capture
    EXPECT_EQ(s.lines()[0].shortcut, "A");
    s.accept(main);
    // The refused Ctrl+A changed neither side: plain A still picks the tool (512) and Ctrl+A still
    // gives command 128.
    EXPECT_EQ(Lookup(main, 'A', false, false, false), 512);
    EXPECT_EQ(Lookup(main, 'A', false, true, false), 128);

    // The line bound to Enter cannot be rebound.
    Select(s, smMenu, sbView, "イベント再生の一時停止");
    s.keyDown('P', false, true, false);
    EXPECT_EQ(s.error(), seFixed);
    EXPECT_FALSE(s.editing());
    // Its own combination pressed again is no error.
    Select(s, smMenu, sbFile, "開く");
    s.keyDown('O', false, true, false);
    EXPECT_EQ(s.error(), seNone);
    EXPECT_TRUE(s.message().empty());
}

TEST(ShortCutSetup, DuplicateMovesWhenAsked)
{
    CShortCutMngr main = Main();
    TShortCutSetupModel s;
    s.open(main);
    Select(s, smMenu, sbFile, "開く");
    s.keyDown('N', false, true, false);
    EXPECT_EQ(s.error(), seDuplication);
    EXPECT_TRUE(s.duplicateVisible());
    // The message names the present holder by its full menu path.
    EXPECT_NE(s.message().find("[メニュー] - [ファイル] - [新規作成]"), std::string::npos) << s.message();
    s.keyUp();
    EXPECT_EQ(s.cellText(), "Ctrl+N");  // the pressed combination waits
    s.resolveDuplicate();
    EXPECT_EQ(s.lines()[size_t(LineOf(s, "開く"))].shortcut, "Ctrl+N");
    EXPECT_EQ(s.lines()[size_t(LineOf(s, "新規作成"))].shortcut, "");
    s.accept(main);
    // Ctrl+N went from 16 to 18. It replaced Ctrl+O, which now finds nothing, and 16 lost its only
    // key and with it its entry.
    EXPECT_EQ(Lookup(main, 'N', false, true, false), 18);
    EXPECT_EQ(Lookup(main, 'O', false, true, false), 0);
    EXPECT_EQ(main.getObjByCommand(16), nullptr);
}

TEST(ShortCutSetup, NewLayerOnF7ByEnter)
{
    CShortCutMngr main = Main();
    TShortCutSetupModel s;
    s.open(main);
    Select(s, smMenu, sbLayer, "新規レイヤ");
    // Function keys have consecutive codes, so vkF1 + 6 is F7.
    s.keyDown(vkF1 + 6, false, false, false);
    ASSERT_EQ(s.error(), seDuplication);  // F7 is "等倍表示"'s
    s.keyUp();
    s.keyDown(vkReturn, false, false, false);  // Enter resolves the duplicate as the button does
    s.accept(main);
    EXPECT_EQ(Lookup(main, vkF1 + 6, false, false, false), 80);
    EXPECT_EQ(Lookup(main, 'N', true, true, false), 0);
    EXPECT_EQ(main.getObjByCommand(210), nullptr);
}

TEST(ShortCutSetup, SharedNamesKeepTheirOwnCommand)
{
    CShortCutMngr main = Main();
    TShortCutSetupModel s;
    s.open(main);
    // "左右反転" names the image's (68), the layer's (96) and the filter's (189) flip.
    Select(s, smMenu, sbLayer, "左右反転");
    // Ctrl+R is the image flip's: another command's key, not this line's own.
    s.keyDown('R', false, true, false);
    EXPECT_EQ(s.error(), seDuplication);
    // Esc drops the refused duplicate, so the next press starts a new capture on the same line.
    s.keyDown(vkEscape, false, false, false);
    s.keyDown('H', true, true, true);
    EXPECT_EQ(s.error(), seNone);
    s.commit();
    Select(s, smMenu, sbFilter, "左右反転");
    s.keyDown('H', true, false, true);
    s.commit();
    s.accept(main);
    // Lines matched by name instead of by command would mix up 96 and 189 here, and 68 could lose
    // its Ctrl+R.
    EXPECT_EQ(Lookup(main, 'H', true, true, true), 96);
    EXPECT_EQ(Lookup(main, 'H', true, false, true), 189);
    EXPECT_EQ(Lookup(main, 'R', false, true, false), 68);
}

TEST(ShortCutSetup, AddAndDeleteKeys)
{
    CShortCutMngr main = Main();
    TShortCutSetupModel s;
    s.open(main);
    Select(s, smMenu, sbView, "拡大表示");
    ASSERT_TRUE(s.addEnabled());
    s.addShortcut();
    // An added line has no row in the table yet, marked by -1; it still needs a key.
    EXPECT_EQ(s.lines()[size_t(s.currentLine())].row, -1);
    s.keyDown('Z', true, true, true);
    s.commit();
    // Deleting the named line moves its further keys up a line.
    Select(s, smMenu, sbView, "縮小表示");
    const size_t before = s.lines().size();
    ASSERT_TRUE(s.deleteEnabled());
    s.deleteShortcut();
    EXPECT_EQ(s.lines().size(), before - 1);
    // The keypad's minus was the first key; with it gone, the main keyboard's minus takes over the
    // named line.
    EXPECT_EQ(s.lines()[size_t(LineOf(s, "縮小表示"))].shortcut, "Ctrl+" + VirtualKeyName(vkOemMinus));
    // A modifier pressed and let go empties the cell; Enter then removes the key.
    Select(s, smMenu, sbFile, "終了");
    s.keyDown(vkControl, false, true, false);
    EXPECT_EQ(s.cellText(), "Ctrl+");
    s.keyUp();
    EXPECT_EQ(s.cellText(), "");
    s.keyDown(vkReturn, false, false, false);
    EXPECT_EQ(s.lines()[size_t(LineOf(s, "終了"))].shortcut, "");
    // Esc gives the committed text back.
    Select(s, smMenu, sbFile, "開く");
    s.keyDown('K', false, true, true);
    EXPECT_EQ(s.cellText(), "Ctrl+Alt+K");
    s.keyDown(vkEscape, false, false, false);
    EXPECT_EQ(s.cellText(), "Ctrl+O");
    s.accept(main);
    // One accept() delivers all the edits above: the added key, the two removals, and Ctrl+O
    // untouched by the cancelled capture.
    EXPECT_EQ(Lookup(main, 'Z', true, true, true), 208);
    EXPECT_EQ(Lookup(main, vkSubtract, false, true, false), 0);
    EXPECT_EQ(Lookup(main, vkOemMinus, false, true, false), 209);
    EXPECT_EQ(Lookup(main, 'Q', false, true, false), 0);
    EXPECT_EQ(Lookup(main, 'O', false, true, false), 18);
}

TEST(ShortCutSetup, ResetWritesTheBuiltInTableAndExportLeavesRemovedKeys)
{
    // Warnings are swallowed during the test; the nullptr at the end takes this handler out again.
    SetWarningBox([](std::string_view) {});
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("kestrova_setup_" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    CShortCutMngr main = Main();
    // save() writes to this path, so it must point into the temporary directory before the save
    // below.
    main.shortCutPath = dir + "/keyConfig.ksl";
    // Changes the table before the model opens it, so the reset has something to undo: at the end
    // Ctrl+N must find 16 again.
    main.setKey(0, 'M', false, true, true);
    TShortCutSetupModel s;
    s.open(main);
    Select(s, smMenu, sbFile, "上書き保存");
    s.deleteShortcut();
    std::string exported = dir + "/exported.ksl";
    // Takes the place of the file dialog: it fills in the path and reports that one was chosen.
    auto choose = [&](std::string& path, TOpenFilterType, const std::string&, const std::string&) {
        path = exported;
        return true;
    };
    // Exported before any accept(), so the deletion in the file can only come from the model's own
    // state.
    ASSERT_TRUE(s.exportTo(choose));
    CShortCutMngr back;
    ASSERT_EQ(CShortCutMngr::load(exported, back), 0);
    // One less than the 133 entries of the built-in table, for the deleted key.
    EXPECT_EQ(back.count(), 132);
    EXPECT_EQ(Lookup(back, 'S', false, true, false), 0);

    s.resetToDefaults();
    s.accept(main);
    ASSERT_TRUE(main.save());
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(main.shortCutPath.c_str()));
    int elements = 0;
    for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) ++elements;
    // The reset brought the deleted entry back, so the saved file holds the whole table.
    EXPECT_EQ(elements, 133);
    EXPECT_EQ(Lookup(main, 'N', false, true, false), 16);
    SetWarningBox(nullptr);
}

}  // namespace
