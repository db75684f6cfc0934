/*
 * Tests the shortcut table of CShortCutMngr: its built-in rows, command lookups, conflict checks,
 * row edits, and the XML file it is saved to and loaded from. Tests that only read share one table
 * made by Defaults(), and those that edit or load make their own. Files go to one temp folder per
 * process, and a Warnings object collects the warning texts to be counted and compared. The load
 * tests separate three outcomes: usable rows are taken as saved, a malformed or unreadable file
 * gives the 133 defaults with one warning, and a missing file gives them silently.
 */
#include "shell/shortcut_mngr.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>

#include "base/warning.h"
#include "platform/virtual_keys.h"
#include "tests/ordinary_user.h"
#include "tests/platform/output_faults.h"
#include "tests/process_locale.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

// Collects the warning texts for as long as it lives. The handler captures this, so the object
// must outlive each call that may warn. The destructor sets nullptr and not the handler that was
// there before, so two of these should not overlap; the loops below make a new one per case.
struct Warnings {
    std::vector<std::string> seen;
    Warnings() { SetWarningBox([this](std::string_view t) { seen.emplace_back(t); }); }
    ~Warnings() { SetWarningBox(nullptr); }
};

std::string TempDir()
{
    // The process id keeps test processes that run at the same time apart. Tests inside one
    // process share the folder, together with whatever earlier ones left in it.
    const fs::path d = fs::temp_directory_path() / ("kestrova_shortcuts_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d.string();
}

void WriteText(const std::string& path, const std::string& text)
{
    // The unnamed stream is closed at the end of the statement, so the text is written out before
    // the caller loads the path. Binary mode keeps the bytes as given.
    std::ofstream(path, std::ios::binary) << text;
}

// Builds the table on the first call and hands out the same one afterwards. The reference is not
// const, but callers must only read from it, as a change would reach the tests that run later.
CShortCutMngr& Defaults()
{
    static CShortCutMngr m;
    // Initialising a static runs the lambda once. setType comes second because it fills in the
    // groups of rows that must already be there.
    static bool made = [] {
        m.initShortCutAll();
        m.setType();
        return true;
    }();
    (void)made;
    return m;
}

// Starts from 0 and drops the found flag, so a key bound to nothing reads as 0 and a test compares
// a single number. The flags go in the order shift, ctrl, alt.
uint16_t Lookup(const CShortCutMngr& m, uint16_t key, bool shift, bool ctrl, bool alt)
{
    uint16_t c = 0;
    m.getCommandFromKey(key, shift, ctrl, alt, c);
    return c;
}

TEST(ShortCutMngr, BuiltInTable)
{
    const CShortCutMngr& m = Defaults();
    // An ASSERT, since getObj(132) below reads the last of these 133 rows and means nothing in a
    // shorter table.
    ASSERT_EQ(m.count(), 133);
    EXPECT_EQ(Lookup(m, 'Z', false, true, false), 48);
    EXPECT_EQ(Lookup(m, 'Z', true, true, false), 0);  // modifiers match exactly
    EXPECT_EQ(Lookup(m, 'E', true, true, false), 95);  // merges the visible layers, keeping transparency
    // Function key codes run on from vkF1, so + 10 is F11, which is free, and + 4 in the next
    // check is F5.
    EXPECT_EQ(Lookup(m, vkF1 + 10, false, false, false), 0);
    EXPECT_EQ(Lookup(m, vkF1 + 4, false, false, false), 208);
    EXPECT_EQ(Lookup(m, vkAdd, false, true, true), 1328);
    EXPECT_EQ(Lookup(m, vkReturn, false, false, false), 225);
    // One command may hold several keys, which a lookup by key cannot show. Each comparison adds 0
    // or 1, so the sums are the numbers of rows for 208 and 1328.
    int zoomIn = 0, canvasIn = 0;
    for (int i = 0; i < m.count(); ++i) {
        zoomIn += m.getCommand(i) == 208;
        canvasIn += m.getCommand(i) == 1328;
    }
    EXPECT_EQ(zoomIn, 3);
    EXPECT_EQ(canvasIn, 2);
    // Every row carries the group of its command once typed.
    EXPECT_EQ(m.getObj(0)->FMainType, smMenu);
    EXPECT_EQ(m.getObj(66)->FMainType, smTool);
    EXPECT_EQ(m.getObj(66)->FSubType, sbPencil);
    EXPECT_EQ(m.getObj(132)->FMainType, smEtc);
}

TEST(ShortCutMngr, CommandTable)
{
    struct Case { const char* name; uint16_t id; };
    // An unknown name gives 0. The two names that begin with 表示レイヤ give 95 and 94, so matching on
    // a shared beginning would not be enough to tell them apart.
    for (const Case c : {Case{"新規作成", 16}, Case{"鉛筆", 512}, Case{"左右反転", 68}, Case{"塗りつぶし", 54},
                         Case{"表示レイヤの結合", 95}, Case{"表示レイヤと背景を統合", 94},
                         Case{"ドキュメント - 上下に並べて表示", 257}, Case{"ない名前", 0}})
        EXPECT_EQ(CShortCutMngr::getCommandFromName(c.name), c.id) << c.name;
    int commands = 0;
    // Counting starts at row 1, and rows whose command is 0 are passed over; 254 commands remain,
    // the number the working copy has to list.
    for (int r = 1; r < kShortCutRows; ++r) commands += ShortCutCommand(r).command != 0;
    EXPECT_EQ(commands, 254);
    // The numbers here and below lie on both sides of a border: 186 is still smMenu where 187 is
    // sbPencil, and 229 is sbExchange where 230 is sbOther. A border moved by one fails here.
    EXPECT_EQ(CShortCutMngr::getSubType(187), sbPencil);
    EXPECT_EQ(CShortCutMngr::getSubType(229), sbExchange);
    EXPECT_EQ(CShortCutMngr::getSubType(230), sbOther);
    EXPECT_EQ(CShortCutMngr::getMainType(186), smMenu);
    EXPECT_EQ(CShortCutMngr::getMainType(254), smEtc);
    EXPECT_EQ(CShortCutMngr::getKey(smMenu, sbLayer, 68), "");  // the image menu's flip is not the layer's
    EXPECT_EQ(CShortCutMngr::getKey(smMenu, sbImage, 68), "左右反転");
    EXPECT_EQ(CShortCutMngr::getToolDetail(784), tdGrabberPosition);
    EXPECT_EQ(CShortCutMngr::getToolDetail(9), tdPencil5);
}

TEST(ShortCutMngr, ToolCycles)
{
    const CShortCutMngr& m = Defaults();
    TToolDetail d = tdPencil5;
    std::vector<uint16_t> seen;
    // Each result is fed back in, and four steps are one more than the three commands on the key,
    // so the wrap shows: 513, 514, 512, then 513 again.
    for (int i = 0; i < 4; ++i) {
        d = m.getNextTool(tkPencil, d);
        seen.push_back(ToolDetailToCommand(d));
    }
    EXPECT_EQ(seen, (std::vector<uint16_t>{513, 514, 512, 513}));
    EXPECT_EQ(m.getNextTool(tkMagicWand, tdMagicWand), tdMagicWand);  // W alone
    EXPECT_EQ(m.getNextTool(tkEraser, tdSeedEraser), tdEraser4);      // list order, not enumeration order
    EXPECT_EQ(m.getKeyByToolDetail(tdSpread4), 'G');
    // A tool without a key of its own gives 0, the same value that an unbound row has in FKey.
    EXPECT_EQ(m.getKeyByToolDetail(tdZoom), 0);
    // Without rows there is no list to step through, and the detail passed in comes back
    // unchanged.
    CShortCutMngr empty;
    EXPECT_EQ(empty.getNextTool(tkPencil, tdPencil4), tdPencil4);
}

TEST(ShortCutMngr, Checks)
{
    const CShortCutMngr& m = Defaults();
    auto obj = [](TShortCutMainType mt, TShortCutSubType st, uint16_t cmd, uint16_t key, bool s, bool c, bool a) {
        CShortCutObj o;
        o.FMainType = mt;
        o.FSubType = st;
        o.FCommand = cmd;
        o.FKey = key;
        o.FShift = s;
        o.FCtrl = c;
        o.FAlt = a;
        return o;
    };
    // dup is the row that already holds the key. It is 0 both for row 0 and for no conflict, so it
    // means something only together with the error type: Ctrl+N gives seDuplication with row 0,
    // F12 gives seNone with 0.
    struct Case { CShortCutObj o; TShortCutErrorType expected; int dup; };
    // The same key can pass or fail depending on who asks. Plain S is fine for eraser 531 but a
    // duplicate for blur 576. F5 already runs 208, so offering it to 208 again is seSameGroup and
    // not seDuplication. Enter alone passes for command 18 although the built-in table has it on
    // 225.
    const Case cases[] = {
        {obj(smMenu, sbView, 208, vkF1 + 4, false, false, false), seSameGroup, 42},
        {obj(smMenu, sbFile, 24, vkF1 + 11, false, false, false), seNone, 0},
        {obj(smMenu, sbFile, 24, 'Q', false, false, false), seNotMenuCombination, 0},
        {obj(smMenu, sbFile, 24, vkDelete, false, false, false), seDuplication, 19},
        {obj(smTool, sbPencil, 512, 'A', false, true, false), seNotToolCombination, 0},
        {obj(smEtc, sbOther, 1330, 'K', true, false, false), seToolChange, 0},
        {obj(smEtc, sbOther, 1330, vkTab, false, true, false), seNotUseKey, 0},
        {obj(smEtc, sbOther, 1330, vkDecimal, false, true, false), seNotUseKey, 0},
        {obj(smTool, sbEraser, 531, 'S', false, false, false), seNone, 0},        // the group shares S
        {obj(smTool, sbBlur, 576, 'S', false, false, false), seDuplication, 69},  // the first eraser row
        {obj(smMenu, sbFile, 18, 'N', false, true, false), seDuplication, 0},     // Ctrl+N of "新規作成"
        {obj(smMenu, sbFile, 18, vkReturn, false, false, false), seNone, 0},
    };
    for (const Case& c : cases) {
        // Starts at -1, which is no row, so the comparison with c.dup also shows that checkError
        // writes its output when it finds nothing wrong.
        int dup = -1;
        EXPECT_EQ(m.checkError(c.o, 0, dup, false), c.expected) << c.o.FCommand << " key " << c.o.FKey;
        EXPECT_EQ(dup, c.dup) << c.o.FCommand << " key " << c.o.FKey;
    }
    int dup = -1;
    // Row 52 is bound to Enter and cannot be changed.
    EXPECT_EQ(m.checkError(obj(smMenu, sbView, 225, 'P', false, true, false), 52, dup, true), seFixed);

    // Row 0 is the row in conflict. The text has to name both the key asked for and the menu path
    // of the command holding it; only these two pieces are compared, not the whole message.
    const std::string msg = m.getErrorString('N', false, true, false, seDuplication, 0);
    EXPECT_NE(msg.find("Ctrl+N は既に使用されています。"), std::string::npos) << msg;
    EXPECT_NE(msg.find("[メニュー] - [ファイル] - [新規作成]"), std::string::npos) << msg;
    EXPECT_EQ(m.getErrorString(0x07, false, false, false, seNotUseKey, 0), "");  // a key without a name
    EXPECT_EQ(m.getKeyString(0), "Ctrl+N");
    // Modifiers are written in the fixed order Shift, Ctrl, Alt, whichever of them are set.
    EXPECT_EQ(m.getKeyString(132), "Shift+Ctrl+Alt+N");
    // Enter adds no name here, yet the modifier is still written, so the text can end in a plus
    // sign.
    EXPECT_EQ(CShortCutMngr::getShortCutText(vkReturn, false, true, false), "Ctrl+");
}

TEST(ShortCutMngr, RowEditsRefuseModifierKeysAlone)
{
    CShortCutMngr m;
    // Ctrl pressed by itself is no shortcut: the call answers -1 and adds no row. The next call
    // differs in having a real key, and it creates row 0 in the empty table and returns that
    // index.
    EXPECT_EQ(m.setData(0, smMenu, sbFile, 16, vkControl, false, true, false, false), -1);
    EXPECT_EQ(m.count(), 0);
    ASSERT_EQ(m.setData(0, smMenu, sbFile, 16, 'N', false, true, false, true), 0);
    // The last argument of setData above marked the row as deleted. A refused key must leave that
    // mark alone, while an accepted one clears it, so giving a deleted row a new key brings it
    // back.
    EXPECT_FALSE(m.setKey(0, vkShift, true, false, false));
    EXPECT_TRUE(m.getObj(0)->FDeleteFlag);
    EXPECT_TRUE(m.setKey(0, 'M', false, true, false));
    EXPECT_FALSE(m.getObj(0)->FDeleteFlag);
    // Index 5 lies beyond a table of one row; the insert is refused and leaves no gap.
    EXPECT_EQ(m.insertObj(5, CShortCutObj{}), -1);
}

TEST(ShortCutMngr, WorkingCopyListsEveryCommand)
{
    CShortCutMngr view;
    // The view takes the bound rows and adds one with key 0 for each command that has none, so 133
    // rows become 260 and an unbound command can be picked and given a key.
    Defaults().makeViewList(view);
    // 254 commands, of which the zoom commands 208 and 209 carry three keys each and 1328 and 1329 two.
    EXPECT_EQ(view.count(), 254 + 2 + 2 + 1 + 1);
    EXPECT_EQ(view.getCommand(0), 16);
    EXPECT_EQ(view.getObj(1)->FKey, 'V');
    EXPECT_EQ(view.getObj(8)->FKey, 0);  // "復帰" has no key
    EXPECT_EQ(view.getObj(8)->FSubType, sbFile);

    // A flagged row stays in the view and keeps its index. It is dropped when copyAll is called
    // with true, so the copy is one row shorter and begins with 17, the command that followed 16.
    view.setDeleteFlag(0, true);
    CShortCutMngr back;
    back.copyAll(view, true);
    EXPECT_EQ(back.count(), view.count() - 1);
    EXPECT_EQ(back.getCommand(0), 17);
}

TEST(ShortCutMngr, FileRoundTripAndItsForm)
{
    Warnings w;
    const std::string path = TempDir() + "/keys.ksl";
    CShortCutMngr view;
    Defaults().makeViewList(view);
    // Row 8 is command 24, which has no key by default. Binding it raises the 133 rows with a key
    // to the 134 elements expected in the file.
    ASSERT_EQ(view.setKey(8, 'T', false, true, true), true);  // bind "復帰"
    ASSERT_EQ(CShortCutMngr::save(path, view), 0);

    // Read independently of the loader: rows without a key stay out, attributes in their order.
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(path.c_str()));
    EXPECT_STREQ(doc.document_element().name(), "ShortCuts");
    int elements = 0;
    for (pugi::xml_node e : doc.document_element().children("ShortCut")) {
        ++elements;
        EXPECT_STREQ(e.first_attribute().name(), "Command");
    }
    EXPECT_EQ(elements, 134);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(std::regex_search(text.str(), std::regex("^<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>")));
    // Codes are written as decimal numbers, 78 being N, and the flags as the words True and False.
    // The full string also fixes the order of the attributes, of which the loop above checks the
    // first.
    EXPECT_NE(text.str().find("<ShortCut Command=\"16\" Key=\"78\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\" />"),
              std::string::npos);

    CShortCutMngr loaded;
    ASSERT_EQ(CShortCutMngr::load(path, loaded), 0);
    // The file carries a command, a key and three flags but no group, so the groups have to be
    // derived again after loading.
    loaded.setType();
    EXPECT_EQ(loaded.count(), 134);
    EXPECT_EQ(Lookup(loaded, 'T', false, true, true), 24);
    EXPECT_EQ(Lookup(loaded, 'A', false, false, false), 512);
    EXPECT_TRUE(w.seen.empty());
}

TEST(ShortCutMngr, TheSameFileUnderEveryLocale)
{
    Warnings w;
    const std::string in = TempDir() + "/locale_in.ksl", out = TempDir() + "/locale_out.ksl";
    // Saves the table and returns the bytes of the file, so that what is compared is the file
    // itself and not the rows in memory.
    const auto saved = [&](CShortCutMngr& m) {
        EXPECT_EQ(CShortCutMngr::save(out, m), 0);
        std::ifstream f(out, std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    };
    // The first callable makes a file from the defaults. The second gets bytes, loads them and
    // saves the result again, so a locale that changed how numbers are read or written would show
    // as different bytes.
    ExpectTheSameFileUnderEveryLocale(
        [&] {
            CShortCutMngr view;
            Defaults().makeViewList(view);
            EXPECT_TRUE(view.setKey(8, 'T', false, true, true));
            return saved(view);
        },
        [&](const std::vector<uint8_t>& bytes) {
            std::ofstream(in, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            CShortCutMngr loaded;
            EXPECT_EQ(CShortCutMngr::load(in, loaded), 0);
            return saved(loaded);
        });
    EXPECT_TRUE(w.seen.empty());
}

TEST(ShortCutMngr, DamagedFilesGiveTheDefaults)
{
    const std::string dir = TempDir();
    // Two sound rows stand before the damaged one. A loader that kept what it had read up to the
    // fault would end with a row count other than 133.
    const std::string good = "<ShortCut Command=\"16\" Key=\"78\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\"/>";
    auto file = [&](const std::string& third) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ShortCuts>" + good + good + third + "</ShortCuts>";
    };
    struct Case { const char* what; std::string text; };
    // These are faults of form, and one of them fails the whole file. A number that is well formed
    // but useless costs only its own row, as the next test shows: "+18" is refused here, "-18" is
    // merely skipped there. The unclosed text is cut at 150 characters, which falls inside the
    // second sound row.
    const Case cases[] = {
        {"missing Alt", file("<ShortCut Command=\"18\" Key=\"79\" Shift=\"False\" Ctrl=\"True\"/>")},
        {"empty Alt", file("<ShortCut Command=\"18\" Key=\"79\" Shift=\"False\" Ctrl=\"True\" Alt=\"\"/>")},
        {"key x", file("<ShortCut Command=\"18\" Key=\"x\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\"/>")},
        {"key 7x", file("<ShortCut Command=\"18\" Key=\"7x\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\"/>")},
        {"command -", file("<ShortCut Command=\"-\" Key=\"79\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\"/>")},
        {"command +18", file("<ShortCut Command=\"+18\" Key=\"79\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\"/>")},
        {"yes", file("<ShortCut Command=\"18\" Key=\"79\" Shift=\"yes\" Ctrl=\"True\" Alt=\"False\"/>")},
        {"not XML", "this is no shortcut file"},
        {"unclosed", file("<ShortCut Command=\"18\"").substr(0, 150)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        Warnings w;
        const std::string path = dir + "/damaged.ksl";
        WriteText(path, c.text);
        CShortCutMngr m;
        m.shortCutPath = path;
        // The result is false, yet the table has been filled with the defaults, so a caller can go
        // on using it after the warning.
        EXPECT_FALSE(m.load()) << c.what;
        EXPECT_EQ(m.count(), 133) << c.what;
        EXPECT_EQ(Lookup(m, 'O', false, true, false), 18) << c.what;
        ASSERT_EQ(w.seen.size(), 1u) << c.what;
        // The text ends with the path. The file could be read and only its content was wrong, so
        // there is no system cause to append as there is for a file that cannot be opened.
        EXPECT_EQ(w.seen[0], "ショートカット集の読み込みに失敗しました (err=9)\r" + path) << c.what;
    }
    // A key of Shift alone is passed over without complaint; any element name is taken.
    {
        Warnings w;
        const std::string path = dir + "/odd.ksl";
        // Key 16 is Shift itself, so the first row is dropped and one remains. Key 118 is F7, the
        // same as vkF1 + 6 in the lookup below.
        WriteText(path, "<ShortCuts><Key Command=\"16\" Key=\"16\" Shift=\"True\" Ctrl=\"False\" Alt=\"False\"/>"
                        "<Other Command=\"80\" Key=\"118\" Shift=\"False\" Ctrl=\"False\" Alt=\"False\"/></ShortCuts>");
        CShortCutMngr m;
        EXPECT_EQ(CShortCutMngr::load(path, m), 0);
        EXPECT_EQ(m.count(), 1);
        EXPECT_EQ(Lookup(m, vkF1 + 6, false, false, false), 80);
        EXPECT_TRUE(w.seen.empty());
    }
    // A missing file gives the defaults without a word.
    Warnings w;
    CShortCutMngr m;
    m.shortCutPath = dir + "/none.ksl";
    EXPECT_TRUE(m.load());
    EXPECT_EQ(m.count(), 133);
    // The static load tells a missing file by its own code, where the member load above fills in
    // the defaults and counts it as success.
    EXPECT_EQ(CShortCutMngr::load(dir + "/none.ksl", m), kShortCutFileMissing);
    EXPECT_TRUE(w.seen.empty());
}

// A row the table cannot use (a command it does not know, a key no keyboard has) binds nothing: it
// is passed over without a word, and the person's other bindings load as they were saved.
TEST(ShortCutMngr, RowsTheTableCannotUseAreSkippedAndTheRestLoad)
{
    const std::string dir = TempDir();
    // Both sound rows use bindings that differ from the defaults, Shift+Ctrl+N for 16 and F7 for
    // 80, so finding them proves that the file was used. One stands on each side of the bad row to
    // show that reading goes on after it.
    const std::string before = "<ShortCut Command=\"16\" Key=\"78\" Shift=\"True\" Ctrl=\"True\" Alt=\"False\"/>";
    const std::string after = "<ShortCut Command=\"80\" Key=\"118\" Shift=\"False\" Ctrl=\"False\" Alt=\"False\"/>";
    struct Case { const char* what; const char* command; const char* key; };
    // 70000 does not fit in 16 bits and would become 4464 if it were cut, so the range has to be
    // checked before narrowing. The last key is too long even for 64 bits. 218 looks ordinary, but
    // no command has it.
    const Case cases[] = {
        {"command 9999", "9999", "79"}, {"command 0", "0", "79"},        {"command -18", "-18", "79"},
        {"command 70000", "70000", "79"}, {"command 218", "218", "79"}, {"key 0", "18", "0"},
        {"key 255", "18", "255"},         {"key 70000", "18", "70000"}, {"key -79", "18", "-79"},
        {"huge", "18", "99999999999999999999999"},
    };
    for (const Case& c : cases) {
        Warnings w;
        const std::string path = dir + "/unknown_row.ksl";
        WriteText(path, std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ShortCuts>") + before +
                            "<ShortCut Command=\"" + c.command + "\" Key=\"" + c.key +
                            "\" Shift=\"False\" Ctrl=\"True\" Alt=\"False\"/>" + after + "</ShortCuts>");
        CShortCutMngr m;
        m.shortCutPath = path;
        EXPECT_TRUE(m.load()) << c.what;
        EXPECT_TRUE(w.seen.empty()) << c.what;
        ASSERT_EQ(m.count(), 2) << c.what;
        EXPECT_EQ(Lookup(m, 'N', true, true, false), 16) << c.what;
        EXPECT_EQ(Lookup(m, vkF1 + 6, false, false, false), 80) << c.what;
        // Ctrl+O is no longer bound: the person's table holds no default.
        EXPECT_EQ(Lookup(m, 'O', false, true, false), 0) << c.what;
    }
}

// A file its user may not read (mode 000, the user an ordinary one, as the mode stops no other),
// or one in a preset folder the user may not enter: the table takes the defaults, and the warning
// says which file and why, to the box or to whoever the loader was told to give it.
TEST(ShortCutMngr, AFileTheUserMayNotReadIsToldWithItsFileAndCause)
{
    const SOrdinaryUser user = FindOrdinaryUser();
    if (!user.problem.empty()) GTEST_SKIP() << user.problem;
    const std::string dir = TempDir();
    // The first two cases close the file, the last two leave it readable and close the folder. The
    // last one takes only the right to enter from others while the owner keeps everything, so it
    // works only for a user who is not the owner. toTell chooses between the box and a callback.
    const struct {
        const char* what;
        fs::perms file, folder;
        bool toTell;
    } cases[] = {
        {"file 000", fs::perms::none, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, false},
        {"file 000, told", fs::perms::none, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec, true},
        {"folder 000", fs::perms::owner_read | fs::perms::others_read, fs::perms::none, false},
        {"folder without x", fs::perms::owner_read | fs::perms::others_read, fs::perms::owner_all | fs::perms::others_read, true},
    };
    const CPassableFolders passable(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = dir + "/preset", path = folder + "/keyConfig.ksl";
        fs::create_directories(folder);
        // create_directories leaves the mode of an existing folder as it is, so the mode is set
        // here to let the save below write into it.
        fs::permissions(folder, fs::perms::owner_all);
        CShortCutMngr keys;
        keys.initShortCutAll();
        ASSERT_EQ(CShortCutMngr::save(path, keys), 0);
        // The file's mode is set before the folder's, because a closed folder may bar the way to
        // the file even for its owner.
        fs::permissions(path, c.file);
        fs::permissions(folder, c.folder);
        // What happened inside comes back as one string: the single warning if load failed and
        // left 133 rows, otherwise "loaded" or the number of warnings. A mismatch can then be read
        // in the comparison below.
        const std::optional<std::string> told = RunAsUser(user, [&] {
            // A box runs the event loop, which leaves errno as it likes.
            Warnings w;
            // Replaces the handler that Warnings has just set, so that texts from the box carry a
            // prefix. The cause must be taken before the box runs, or the message would end with
            // the text for ENOTTY.
            SetWarningBox([&w](std::string_view t) {
                w.seen.emplace_back("box: " + std::string(t));
                errno = ENOTTY;
            });
            // Left empty, the callback makes the loader use the box. When it is filled, the
            // warning goes there alone, as the check for exactly one text confirms.
            ShortCutWarning tell;
            if (c.toTell) tell = [&w](std::string_view t) { w.seen.emplace_back("told: " + std::string(t)); };
            CShortCutMngr m;
            m.shortCutPath = path;
            if (m.load(tell) || m.count() != 133) return std::string("loaded");
            return w.seen.size() == 1 ? w.seen[0] : std::to_string(w.seen.size()) + " warnings";
        });
        // The rights come back before remove_all, which has to enter the folder, and before the
        // ASSERT, which could leave the test with the folder still closed.
        fs::permissions(folder, fs::perms::owner_all);
        fs::remove_all(folder);
        ASSERT_TRUE(told.has_value());
        EXPECT_EQ(*told, std::string(c.toTell ? "told: " : "box: ") + "ショートカット集の読み込みに失敗しました (err=9)\r" +
                             path + ": " + std::strerror(EACCES));
    }
}

// What sits in the file's place and is no file is never opened (a named pipe would hold the start
// for ever, a device be read without end): it is told with its file and what it is, the built-in
// keys are taken, and a save leaves it as it is, told alike.
TEST(ShortCutMngr, WhatIsNoFileIsToldWithWhatItIsAndLeftAsItIs)
{
    const std::string dir = TempDir();
    const std::string path = dir + "/keyConfig.ksl";
    // Each object is made only when its case begins, as all of them take the same path. For a
    // folder the cause is the system's text for EISDIR; a pipe and a device have texts of their
    // own.
    const struct {
        const char* what;
        std::function<void()> make;
        std::string cause;
    } cases[] = {
        {"a named pipe", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, "通常のファイルではありません (名前付きパイプ)"},
        {"a link to a device", [&] { fs::create_symlink(EndlessDevice(dir), path); }, "通常のファイルではありません (デバイス)"},
        {"a folder", [&] { fs::create_directory(path); }, std::strerror(EISDIR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Warnings w;
        CShortCutMngr m;
        m.shortCutPath = path;
        std::vector<std::string> told;
        // The load warning goes to this callback and not to the box, so w stays empty and its one
        // entry further down comes from the save.
        EXPECT_FALSE(m.load([&told](std::string_view t) { told.emplace_back(t); }));
        EXPECT_EQ(m.count(), 133);
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0], "ショートカット集の読み込みに失敗しました (err=9)\r" + path + ": " + c.cause);
        if (!fs::is_directory(path)) {
            EXPECT_FALSE(m.save());
            ASSERT_EQ(w.seen.size(), 1u);
            EXPECT_EQ(w.seen[0], "ショートカット集の保存に失敗しました (err=8)\r" + path + ": " + c.cause);
            // symlink_status looks at the link and not at its target, so a save that had put a
            // regular file in its place would be noticed.
            EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(path)));
        }
        // Removing a link leaves its target, so the zero entry beside it is removed separately.
        // fs::remove merely returns false where there is none.
        fs::remove_all(path);
        fs::remove(dir + "/zero");
    }
}

TEST(ShortCutMngr, FailedWriteLeavesTableAndFile)
{
    Warnings w;
    const std::string dir = TempDir();
    CShortCutMngr m;
    m.initShortCutAll();
    // The static save does not create missing folders and fails with the system's cause. The
    // member save further down makes the folder of shortCutPath before it writes.
    EXPECT_EQ(CShortCutMngr::save(dir + "/no/such/folder/keys.ksl", m), kShortCutWriteFailed);
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0], "ショートカット集の保存に失敗しました (err=8)\r" + dir + "/no/such/folder/keys.ksl: " +
                             std::strerror(ENOENT));
    EXPECT_EQ(m.count(), 133);
    // save() makes the preset folder first.
    m.shortCutPath = dir + "/made/keyConfig.ksl";
    EXPECT_TRUE(m.save());
    EXPECT_TRUE(fs::exists(m.shortCutPath));
}

TEST(ShortCutMngr, ImportAndExportGoThroughTheirDialogs)
{
    Warnings w;
    const std::string dir = TempDir();
    CShortCutMngr m;
    m.initShortCutAll();
    m.shortCutPath = dir + "/keyConfig.ksl";
    std::vector<TOpenFilterType> asked;
    std::string answer = dir + "/exported.ksl";
    // Plays the part of the file dialog: it notes which kind was asked for, checks that the
    // suggested name and folder are the two halves of shortCutPath, and treats an empty answer as
    // a cancel.
    auto choose = [&](std::string& path, TOpenFilterType kind, const std::string& name, const std::string& folder) {
        asked.push_back(kind);
        EXPECT_EQ(name, "keyConfig.ksl");
        EXPECT_EQ(folder, dir);
        if (answer.empty()) return false;
        path = answer;
        return true;
    };
    EXPECT_TRUE(m.doExport(choose));
    CShortCutMngr in;
    EXPECT_TRUE(m.doImport(in, choose));
    EXPECT_EQ(in.count(), 133);
    answer.clear();
    // After a cancel the target is empty, although it held 133 rows from the import before, so a
    // caller must not use it once doImport has returned false.
    EXPECT_FALSE(m.doImport(in, choose));
    EXPECT_EQ(in.count(), 0);
    EXPECT_EQ(asked, (std::vector<TOpenFilterType>{ofShortCutW, ofShortCutR, ofShortCutR}));
}

}  // namespace
