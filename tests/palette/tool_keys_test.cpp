/*
 * Drives TToolKeys with a shortcut table and a palette that are both in-memory fakes, then checks
 * which tool, pace, density or logged action a key press leads to. A press looks the key up in the
 * table, acts on the palette through its interface, and afterwards records the resulting tool
 * under its key, so later presses depend on earlier ones. The key memory is filled from the table
 * before the first press and has to be filled again when the rows change. The last test checks the
 * conversions between tools, kinds and command numbers by themselves.
 */
#include "palette/tool_keys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// A shortcut table of a few bindings, in list order.
struct FakeTable : IToolShortCuts {
    // The flags stand in the order shift, ctrl, alt, so {0xDD, false, true, false, 1360} is Ctrl
    // with 0xDD.
    struct Row { uint16_t key; bool shift, ctrl, alt; uint16_t command; };
    std::vector<Row> rows;
    // Modifiers must match exactly and the first matching row wins: plain 'A' gives 512 though
    // three rows share it, and Ctrl+'A' finds nothing. On a miss the command is left unwritten.
    bool getCommandFromKey(uint16_t key, bool shift, bool ctrl, bool alt, uint16_t& command) const override
    {
        for (const Row& r : rows)
            if (r.key == key && r.shift == shift && r.ctrl == ctrl && r.alt == alt) {
                command = r.command;
                return true;
            }
        return false;
    }
    // Answers the first row holding the tool's command, whatever its modifiers, or 0 when the tool
    // has no row.
    uint16_t getKeyByToolDetail(TToolDetail d) const override
    {
        for (const Row& r : rows)
            if (r.command == ToolDetailToCommand(d)) return r.key;
        return 0;
    }
    // Collects the tools of the same kind on the same key in row order and answers the one after
    // d. Modifiers are not compared here. A tool without a row comes back unchanged.
    TToolDetail getNextTool(TToolKind kind, TToolDetail d) const override
    {
        const uint16_t key = getKeyByToolDetail(d);
        std::vector<uint16_t> ring;
        for (const Row& r : rows) {
            TToolDetail rd;
            if (r.key == key && ToolDetailOfCommand(r.command, rd) && ToolKindOfDetail(rd) == kind)
                ring.push_back(r.command);
        }
        for (size_t i = 0; i < ring.size(); ++i)
            if (ring[i] == ToolDetailToCommand(d)) {
                TToolDetail n;
                // The modulo closes the ring: from 514 at index 2 of {512, 513, 514}, (2 + 1) % 3
                // is 0, giving 512. The result needs no check because the ring holds just commands
                // that already converted to a tool.
                ToolDetailOfCommand(ring[(i + 1) % ring.size()], n);
                return n;
            }
        return d;
    }
};

// A palette that only records what it is asked.
struct FakePalette : IToolKeyTarget {
    TToolDetail tool = tdPencil5;
    bool play = false, transform = false, window = true;
    // -1 means the setter was not called, since 0 is a real wait.
    int32_t wait = -1, density = -1;
    std::vector<std::string> log;
    bool isFreeTransform() const override { return transform; }
    void togglePaletteWindows() override { log.push_back("tab"); }
    bool isPlayMode() const override { return play; }
    void setEventWait(int32_t ms) override { wait = ms; }
    bool toolModeUpdating() const override { return false; }
    TToolKind currentKind() const override { return ToolKindOfDetail(tool); }
    // Ignores the kind and answers the current tool, so an eraser chosen while a pencil is held
    // cannot come from here.
    TToolDetail rememberedTool(TToolKind) const override { return tool; }
    void setToolMode(TToolDetail d) override { tool = d; }
    void exchangeColors() override { log.push_back("exchange"); }
    bool toggleRulerEdit() override { log.push_back("ruler"); return true; }
    void setToolDensityPercent(int32_t p) override { density = p; }
    // The result differs by direction, which lets a test see that ProcessKey hands it on: 'E' is
    // expected as unused, 'R' as used.
    bool stepBrush(bool next) override { log.push_back(next ? "brush+" : "brush-"); return next; }
    void stepNibSize(bool up, bool shift) override { log.push_back(std::string(up ? "nib+" : "nib-") + (shift ? "s" : "")); }
    bool hasWindow() const override { return window; }
    void moveActiveLayer(bool up) override { log.push_back(up ? "layer up" : "layer down"); }
    void selectVisibleLayer(bool up) override { log.push_back(up ? "select up" : "select down"); }
};

// No row carries Shift, yet PaletteCommands expects Shift with 0xDD to reach stepNibSize with its
// shift argument set.
FakeTable PencilTable()
{
    FakeTable t;
    t.rows = {{'A', false, false, false, 512}, {'A', false, false, false, 513}, {'A', false, false, false, 514},
              {'S', false, false, false, 528}, {'X', false, false, false, 816}, {'1', false, false, false, 1344},
              {'0', false, false, false, 1353}, {0xDD, false, false, false, 1356}, {0xDD, false, true, false, 1360},
              {'E', false, false, false, 1354}, {'R', false, false, false, 1355}};
    return t;
}

// The palette as a real one behaves: each selected tool is remembered under its key.
struct Palette {
    FakeTable table = PencilTable();
    FakePalette target;
    TToolKeys keys;
    bool findNext = false;
    Palette()
    {
        keys.setLastTools(table, target.tool);
        keys.setNextDetails(table);
    }
    // The tool is remembered after the key has acted, and also when the key was refused.
    // Remembering it earlier would store the tool being left.
    bool press(uint16_t key, int32_t shift = 0)
    {
        const bool used = keys.ProcessKey(target, table, key, shift, findNext);
        keys.rememberKey(table, target.tool);
        return used;
    }
};

TEST(ToolKeys, AKeyPressedAgainStepsThroughItsTools)
{
    Palette p;
    p.findNext = true;
    std::vector<uint16_t> seen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(p.press('A'));
        seen.push_back(ToolDetailToCommand(p.target.tool));
    }
    // The palette starts on 512, so the first press already steps to 513 and the third wraps round
    // to 512.
    EXPECT_EQ(seen, (std::vector<uint16_t>{513, 514, 512, 513}));
    // Another kind's key selects that kind; its own key again then remembers the pencil it left.
    EXPECT_TRUE(p.press('S'));
    EXPECT_EQ(p.target.tool, tdEraser5);
    EXPECT_TRUE(p.press('A'));
    EXPECT_EQ(p.target.tool, tdPencil4);
}

TEST(ToolKeys, WithoutCyclingShiftSteps)
{
    Palette p;
    EXPECT_TRUE(p.press('A'));
    EXPECT_EQ(p.target.tool, tdPencil5);  // the current tool again
    EXPECT_TRUE(p.press('A', kShiftFlag));
    EXPECT_EQ(p.target.tool, tdPencil4);
    p.findNext = true;
    EXPECT_FALSE(p.press('A', kShiftFlag));  // Shift is no stepping key when every press steps
}

TEST(ToolKeys, AToolOnAnyKeySelectsIt)
{
    // Tools on a function key and a digit are remembered like tools on letters.
    Palette p;
    p.table.rows = {{0x74, false, false, false, 513}, {'7', false, false, false, 768}, {'A', false, false, false, 512}};
    // The constructor filled the key memory from the old rows, so both calls are repeated for the
    // new ones.
    p.keys.setLastTools(p.table, p.target.tool);
    p.keys.setNextDetails(p.table);
    EXPECT_TRUE(p.press(0x74));
    EXPECT_EQ(p.target.tool, tdPencil4);
    EXPECT_TRUE(p.press('7'));
    EXPECT_EQ(p.target.tool, tdSpuit);
    EXPECT_TRUE(p.press('A'));
    EXPECT_EQ(p.target.tool, tdPencil5);
    // The memory holds for every key a table can carry and answers the command's tool past it.
    EXPECT_EQ(p.keys.toolForKey(0xFFFF, tdZoom), tdZoom);
    EXPECT_EQ(p.keys.toolForKey(0xFE, tdZoom), tdZoom);
}

TEST(ToolKeys, PaletteCommands)
{
    Palette p;
    struct Case { uint16_t key; int32_t shift; bool used; const char* logged; int32_t density; };
    // 0x09 and 'Q' both lack a row, but 0x09 still toggles the windows, so that key does not
    // depend on the table. A null logged text means the log must stay empty, as with the digits,
    // which change just the density.
    const Case cases[] = {
        {'X', 0, true, "exchange", -1},   {'1', 0, true, nullptr, 10},       {'0', 0, true, nullptr, 100},
        {0xDD, 0, true, "nib+", -1},      {0xDD, kShiftFlag, true, "nib+s", -1}, {0xDD, kCtrlFlag, true, "layer up", -1},
        {'E', 0, false, "brush-", -1},    {'R', 0, true, "brush+", -1},      {0x09, 0, true, "tab", -1},
        {0x09, kCtrlFlag, false, nullptr, -1}, {'A', kCtrlFlag, false, nullptr, -1}, {'1', kAltFlag, false, nullptr, -1},
        {'Q', 0, false, nullptr, -1},
    };
    for (const Case& c : cases) {
        // The palette lives through the whole loop, so the log and density are reset to keep one
        // case's effect out of the next.
        p.target.log.clear();
        p.target.density = -1;
        EXPECT_EQ(p.press(c.key, c.shift), c.used) << c.key << " " << c.shift;
        if (c.logged) EXPECT_EQ(p.target.log, std::vector<std::string>{c.logged}) << c.key;
        else EXPECT_TRUE(p.target.log.empty()) << c.key;
        EXPECT_EQ(p.target.density, c.density) << c.key;
    }
    // During a free transform even a bound tool key is refused.
    p.target.transform = true;
    EXPECT_FALSE(p.press('A'));
}

TEST(ToolKeys, DigitsSetThePaceWhileARecordingPlays)
{
    Palette p;
    p.target.play = true;
    // Indexed by digit: '3' sets a wait of 8. '6' is the first digit past the table and is
    // refused.
    const int32_t waits[] = {0, 1, 4, 8, 16, 32};
    for (int d = 0; d < 6; ++d) {
        EXPECT_TRUE(p.press(uint16_t('0' + d)));
        EXPECT_EQ(p.target.wait, waits[d]);
    }
    EXPECT_FALSE(p.press('6'));
    EXPECT_FALSE(p.press('A'));
    EXPECT_EQ(p.target.tool, tdPencil5);
    // The pace keys alone, as a played stroke lets them through: the digits pace, Tab and the
    // rest are left, with Alt nothing is, and outside play mode no key is taken.
    p.target.wait = -1;
    EXPECT_TRUE(p.keys.ProcessPlaybackKey(p.target, '3', 0));
    EXPECT_EQ(p.target.wait, 8);
    for (const auto& [key, shift] : {std::pair<uint16_t, int32_t>{0x09, 0}, {'6', 0}, {'A', 0}, {'0', kAltFlag}})
        EXPECT_FALSE(p.keys.ProcessPlaybackKey(p.target, key, shift)) << key;
    EXPECT_TRUE(p.target.log.empty());
    // Still the 8 set by '3': had Alt+'0' been taken, the wait would now be 0.
    EXPECT_EQ(p.target.wait, 8);
    p.target.play = false;
    EXPECT_FALSE(p.keys.ProcessPlaybackKey(p.target, '0', 0));
    EXPECT_EQ(p.target.wait, 8);
}

TEST(ToolKeys, KindsAndCommands)
{
    for (int d = 0; d < kToolDetailCount; ++d) {
        TToolDetail back;
        // ASSERT rather than EXPECT, because back would be read uninitialised if the conversion
        // failed.
        ASSERT_TRUE(ToolDetailOfCommand(ToolDetailToCommand(TToolDetail(d)), back));
        EXPECT_EQ(ToolDetailToCommand(back), ToolDetailToCommand(TToolDetail(d)));
    }
    EXPECT_EQ(ToolKindOfDetail(tdSeedEraser), tkEraser);
    EXPECT_EQ(ToolKindOfDetail(tdGrabberRotation), tkGrabber);
    EXPECT_EQ(ToolKindOfDetail(tdZoom), tkZoom);
    EXPECT_EQ(ToolDetailToCommand(tdSeedEraser), 531);
    TToolDetail d;
    // 816 is the command PencilTable binds to 'X', a palette action and not a tool, so the
    // conversion must refuse it.
    EXPECT_FALSE(ToolDetailOfCommand(816, d));
    EXPECT_TRUE(ToolDetailOfCommand(784, d));
    EXPECT_EQ(d, tdGrabberPosition);
}

}  // namespace
