// The document entries of the File, Edit, Image, Layer and Selection menus, run through the main
// window on one document and as the document command called directly on its twin: both must end
// the same, layer for layer and pixel for pixel, recording the same events; the whole-image
// commands also against the picture transformed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <QDialog>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

#include <ctime>
#include <filesystem>

#include "document/layer_data.h"
#include "document/layer_mngr.h"
#include "document/mask_mngr.h"
#include "base/message_boxes.h"
#include "base/resource_strings.h"
#include "events/event_mngr.h"
#include "filters/core/filter_commands.h"
#include "image/block_vmtc.h"
#include "image/channel.h"
#include "image/ttc.h"
#include "tests/shell/document_menus_fixture.h"

namespace {

using namespace doc_menus;

// Drives the main window's document entries and checks the documents they leave behind. Cases
// lists, for each entry, the dialog answers, the equivalent document command and any set-up. The
// first test runs each row on a pair of prepared windows, the command on one and the menu action
// on the other, then compares their states and the events recorded since the set-up. The other
// tests run entries by id or call window methods, let the window settle where pixels matter, and
// check pixels, view, undo steps or refusals. Each test opens its own GuiSession, so nothing
// carries over between them.
struct MenuCase {
    int32_t id;
    const char* name;
    // Null when the entry asks nothing. The values set here must match the ones written out in
    // direct, or the two documents part.
    std::function<void(ScriptedDialogs&)> answers;
    // Runs on the twin with the document lock held. Its result must be true, so a command that
    // refuses its work fails the case instead of comparing two untouched documents.
    std::function<bool(TPaper&, TFlowImage&)> direct;
    std::function<void(TPaper&, TFlowImage&)> before = nullptr;  // on both documents first
};

// The prepared document has layer 1 active, so a row that names the active layer and one that
// names layer 1 mean the same place. Each row passes true as the recording argument in direct and
// false in its set-up, because the set-up must leave the streams' tails to the command alone.
std::vector<MenuCase> Cases()
{
    const uint32_t kVer = kVramMixVersionCurrent;
    const auto A = [](TPaper& p) { return p.ActiveLayer(); };
    // In the prepared document every layer is visible; hiding layer 2 first gives "show all"
    // something to change.
    const auto hideOne = [](TPaper& p, TFlowImage&) { p.EventLayerVisible(2, false, false); };
    // Adds a second mask, so that deleting the active one still leaves a mask in the document.
    const auto secondMask = [](TPaper& p, TFlowImage& f) { p.eventSelectDuplicate(f, p.ActiveLayer(), -1, false); };
    return {
        // Edit.
        {54, "fill", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventFillAll(f, A(p), kDraw, true, true); }},
        {56, "brightness to transparency", nullptr,
         [&](TPaper& p, TFlowImage& f) { return ExecFilterDensityToAlpha({&p, nullptr, &f}, A(p), kDraw); }},
        {55, "clear the selection", nullptr,
         [&](TPaper& p, TFlowImage&) { return p.eventLayerDeleteWithMask(A(p), p.CanvasColor(), true, true); }},
        {50, "cut", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventEditCutLayer(f, A(p), -1, true); }},
        // Image.
        {68, "flip the image left-right", nullptr, [](TPaper& p, TFlowImage& f) { return p.EventEditMirror(f, true); }},
        {69, "flip the image top-bottom", nullptr,
         [](TPaper& p, TFlowImage& f) { return p.EventEditUpsideDown(f, true); }},
        {70, "turn the image right", nullptr, [](TPaper& p, TFlowImage& f) { return p.EventEditRotate(f, true, true); }},
        {71, "turn the image left", nullptr, [](TPaper& p, TFlowImage& f) { return p.EventEditRotate(f, false, true); }},
        {72, "half-turn the image", nullptr, [](TPaper& p, TFlowImage& f) { return p.EventEdit180(f, true); }},
        {73, "invert the image", nullptr, [](TPaper& p, TFlowImage& f) { return p.EventEditNegaPosi(f, true); }},
        {64, "canvas size", [](ScriptedDialogs& d) { d.size = TImageSizeValue{90, 40, ispRightBottom}; },
         [](TPaper& p, TFlowImage& f) { return p.eventEditResize(f, 90, 40, pgtBR, 1, true); }},
        {66, "resolution", [](ScriptedDialogs& d) { d.reso = TResolutionValue{32, 24, 144}; },
         [](TPaper& p, TFlowImage& f) {
             // The resampling command takes no resolution, so it is set separately. SDocState
             // compares dpi, and the dialog's answer carries 144 as well, so leaving this out
             // would make the twin differ.
             p.setPaperDPI(144);
             return p.eventEditResolutionHQ2(f, 32, 24, 1, true);
         }},
        {65, "crop", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventEditCrop(f, A(p), kSelection, true, 1); }},
        {67, "canvas colour", nullptr, [](TPaper& p, TFlowImage&) { return p.EventEditPC(kDraw, true); }},
        // Layer.
        {80, "new layer",
         [](ScriptedDialogs& d) { d.newLayer = TNewLayerValue{"上", LM_MUL, 128, 0xFF7F7F7Fu}; },
         [&](TPaper& p, TFlowImage& f) {
             // The name is passed by pointer, so it needs a string that lives through the call.
             // The new layer goes directly above the active one, at 1 + 1 = 2.
             const std::string n = "上";
             return p.eventLayerAddEx(f, A(p) + 1, kW, kH, LM_MUL, 128, 0xFF7F7F7Fu, &n, true, true);
         }},
        {110, "new layer set", nullptr,
         [&](TPaper& p, TFlowImage&) {
             // The default caption is asked of the document before the set exists, and captions
             // are compared, so the menu entry has to arrive at the same text.
             return p.eventLayersetCreate(A(p) + 1, LM_PASSTHROUGH, p.getLayersetDefaultCaption(), true);
         }},
        {81, "duplicate", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventLayerCopy(f, A(p), true); }},
        {82, "delete", nullptr, [&](TPaper& p, TFlowImage& f) { return p.doLayerDelete(f, A(p), true); }},
        {83, "copy the selected part", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectSplitLayer(f, A(p), -1, 1, true, true); }},
        {84, "move the selected part", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectSplitLayer(f, A(p), -1, 1, false, true); }},
        {85, "clip to the layer below", nullptr, [&](TPaper& p, TFlowImage&) { return p.eventLayerClipping(A(p), true); }},
        {88, "all transparent", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventLayerMaskFill(f, A(p), 0, true); }},
        {89, "all opaque", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventLayerMaskFill(f, A(p), 255, true); }},
        {90, "invert the transparency", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerMaskNega(f, A(p), true); }},
        {91, "transparency from the selection", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectCopyLayerMask(f, A(p), -1, true); }},
        {92, "protect the transparency", nullptr,
         [](TPaper& p, TFlowImage&) { return p.eventLayerMaskProtected(-1, -1, true); }},
        {93, "merge down", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventLayerBindBelowEx(f, A(p), kVer, true); }},
        {94, "merge the visible onto the background", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventAllVisibleLayerMerge(f, true, kVer, true); }},
        {95, "merge the visible", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventAllVisibleLayerMerge(f, false, kVer, true); }},
        {96, "flip the layer left-right", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.orgEventLayerMirror(f, A(p), true); }},
        {97, "flip the layer top-bottom", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.orgEventLayerUpsideDown(f, A(p), true); }},
        {98, "turn the layer right", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate90(f, A(p), true, true); }},
        {99, "turn the layer left", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate90(f, A(p), false, true); }},
        {100, "half-turn the layer", nullptr, [&](TPaper& p, TFlowImage& f) { return p.orgEventLayer180(f, A(p), true); }},
        {101, "rotate the layer", [](ScriptedDialogs& d) { d.angle = 30.0f; },
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerRotate2(f, A(p), 30.0f, true); }},
        {102, "scale the layer", [](ScriptedDialogs& d) { d.reso = TResolutionValue{40, 20, 72}; },
         [&](TPaper& p, TFlowImage& f) { return p.eventLayerZoom2(f, A(p), 40, 20, true); }},
        {104, "show only the active layer", nullptr, [&](TPaper& p, TFlowImage&) { return p.eventLayerVisOnly(A(p), true); }},
        {105, "show all", nullptr, [&](TPaper& p, TFlowImage&) { return p.eventLayerVisAll(A(p), true, true); }, hideOne},
        {106, "hide all", nullptr, [&](TPaper& p, TFlowImage&) { return p.eventLayerVisAll(A(p), false, true); }},
        {107, "flip the visibility", nullptr, [&](TPaper& p, TFlowImage&) { return p.eventLayerVisFlip(A(p), true); }},
        // Selection and masks.
        {128, "select all", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventSelectAll(f, A(p), true); }},
        {129, "deselect", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventSelectDelete(f, A(p), true); }},
        {130, "invert the selection", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventSelectInvert(f, A(p), true); }},
        {132, "grow by one", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectInflate2(f, A(p), -1, true, true); }},
        {133, "shrink by one", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectInflate2(f, A(p), -1, false, true); }},
        {134, "grow", [](ScriptedDialogs& d) { d.amount = 3; },
         [](TPaper& p, TFlowImage&) { return p.eventSelectExpand(p.getActiveMaskIndex(), 3, 0, true); }},
        {135, "shrink", [](ScriptedDialogs& d) { d.amount = 2; },
         [](TPaper& p, TFlowImage&) { return p.eventSelectContract(p.getActiveMaskIndex(), 2, 0, true); }},
        {137, "new mask", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventSelectInsert(f, A(p), -1, true); }},
        {138, "mask from the density", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectFromLayer(f, A(p), -1, mlcValue, matNew, true); }},
        {139, "mask from the transparency", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectFromLayer(f, A(p), -1, mlcMask, matNew, true); }},
        {140, "duplicate the mask", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectDuplicate(f, A(p), -1, true); }},
        {141, "delete the mask", nullptr, [&](TPaper& p, TFlowImage& f) { return p.eventSelectRemove(f, A(p), -1, true); },
         secondMask},
        {86, "release the clipping group", nullptr,
         [](TPaper& p, TFlowImage&) { return p.eventReleaseClippingGroup(1, true); },
         [](TPaper& p, TFlowImage&) { p.eventLayerClipping(2, false); }},
        {87, "merge the clipping group", nullptr,
         [](TPaper& p, TFlowImage&) { return p.eventBindClippingGroupEx(1, kVramMixVersionCurrent, true); },
         [](TPaper& p, TFlowImage&) { p.eventLayerClipping(2, false); }},
        {108, "delete outside the canvas", nullptr,
         [](TPaper& p, TFlowImage& f) { return p.eventLayerCutOutside(f, 1, true); },
         [](TPaper& p, TFlowImage& f) {
             // On paper of 64 x 48, a layer of 80 x 60 is 16 columns wider and 12 rows taller,
             // which gives the command something to cut away.
             p.eventLayerAdd(f, 1, 80, 60, LM_STD, 255, true, false);
             // The direct command names layer 1, while the menu entry works on the active layer;
             // both must mean the new, oversized one.
             p.EventLayerActive(&f, 1);
         }},
        {143, "delete the mask outside the canvas", nullptr,
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectCutOutside(f, A(p), -1, true); },
         [](TPaper& p, TFlowImage&) { p.eventMoveActiveMask({20, 0}, false); }},
        {144, "mask properties", [](ScriptedDialogs& d) { d.maskProps = [](TMaskOptionValue& v) { v.Name = "範囲"; }; },
         [&](TPaper& p, TFlowImage& f) { return p.eventSelectName(f, A(p), p.getActiveMaskIndex(), "範囲", true); }},
        {142, "use the selection", nullptr,
         [](TPaper& p, TFlowImage&) {
             // The call's own result is not used, so the row returns true for the runner.
             // PreparedWindow switched the selection on, so this switches it off.
             p.eventMaskEnable(!p.isMaskEnable(), true);
             return true;
         }},
    };
}

// Each case gets a fresh pair of windows. The twin's command runs first with its values written
// out in the row; the menu entry then runs on the other window and takes the same values from the
// tool and the scripted dialogs. The comparison is meaningful because both documents went through
// the same set-up.
TEST(DocumentMenus, EveryEntryEqualsItsDocumentCommand)
{
    GuiSession s;
    ScriptedDialogs dialogs;
    s.form->setDocumentDialogs(&dialogs);
    // Entries that draw take their colour from the tool, while the direct commands are given kDraw
    // as an argument; the two have to agree.
    s.form->tool().SetForegroundColor(kDraw);
    for (const MenuCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        TDrawWindow* menu = PreparedWindow(s);
        TDrawWindow* twin = PreparedWindow(s);
        ASSERT_TRUE(menu && twin);
        if (c.before)
            for (TDrawWindow* w : {menu, twin}) {
                // The set-up edits the document directly, so it holds that window's lock, and it
                // works with that document's own flow.
                std::lock_guard lk(w->documentLock());
                c.before(*w->document(), w->document()->getActiveFlow());
            }
        // Reset in place, because the form was given this object's address. It also clears the
        // previous row's answers, so a dialog the row does not expect is cancelled.
        dialogs = ScriptedDialogs();
        if (c.answers) c.answers(dialogs);
        // Taken after the set-up and before the command. The twin's length serves as the offset
        // into both streams, which works because the two were prepared alike.
        const size_t streamBefore = StreamBytes(*twin->document()).size();
        {
            // The lock covers the direct command only and is released before the menu entry runs.
            std::lock_guard lk(twin->documentLock());
            TPaper& p = *twin->document();
            ASSERT_TRUE(c.direct(p, p.getActiveFlow()));
        }
        // The entries act on the active window, and the twin was opened after this one.
        // updateActions then works out the enabled state for this document; a disabled action
        // would ignore trigger().
        s.form->mdiArea()->setActiveSubWindow(menu);
        s.form->updateActions();
        ASSERT_TRUE(s.form->action(c.id)->isEnabled())
            << c.id << " mask image " << menu->document()->hasActiveMaskImage() << " active " << (s.form->AC() == menu);
        s.form->action(c.id)->trigger();
        // The state and the stream are read only after the window has settled, so that work the
        // entry started is finished.
        ASSERT_TRUE(GuiSession::settle(menu));
        EXPECT_TRUE(menu->isModified()) << c.id;
        const SDocState a = State(menu, false), b = State(twin, true);
        EXPECT_EQ(a, b) << c.id << ": " << Describe(a, b);
        const std::vector<uint8_t> sa = StreamBytes(*menu->document()), sb = StreamBytes(*twin->document());
        // Two empty tails would compare as equal below, so the menu side is first required to have
        // recorded something.
        EXPECT_GT(sa.size(), streamBefore) << c.id << " recorded nothing";
        // What the command recorded (the documents' creation carries its own time).
        ASSERT_GE(sa.size(), streamBefore);
        // The form of std::equal with both ends given compares the lengths too, so an additional
        // event on either side fails even when the common part matches.
        EXPECT_TRUE(std::equal(sa.begin() + ptrdiff_t(streamBefore), sa.end(), sb.begin() + ptrdiff_t(streamBefore),
                               sb.end()))
            << c.id << ": the recordings differ";
        for (TDrawWindow* w : {menu, twin}) {
            // Cleared before closing, so that the window has no unsaved change to ask about.
            w->setModified(false);
            w->close();
        }
        // Lets events queued by the two closes run before the next pair is opened.
        QApplication::processEvents();
    }
}

// The image menu as it shows: an item with dots asks in a dialog before it acts, one without acts
// at once; the canvas colour takes the drawing colour without asking.
TEST(DocumentMenus, TheImageMenuShowsDotsWhereADialogAsks)
{
    GuiSession s;
    s.form->tool().SetForegroundColor(kDraw);
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    QMenu* image = nullptr;
    // The menu is found by its full caption, mnemonic included; a renamed menu stops the test at
    // the check below.
    for (QAction* top : s.form->menuBar()->actions())
        if (top->text() == QString::fromUtf8("画像(&I)")) image = top->menu();
    ASSERT_NE(image, nullptr);
    std::vector<std::string> shown;
    for (QAction* a : image->actions()) {
        if (a->isSeparator()) {
            // Separators are kept in the list, so the comparison at the end covers the grouping of
            // the entries as well as their order and wording.
            shown.push_back("-");
            continue;
        }
        // The menu shows the key after a tab.
        const QString caption = a->text().section(QLatin1Char('\t'), 0, 0);
        shown.push_back(caption.toStdString());
        // Refreshed for each entry, since the entries triggered before it have already changed
        // this same document.
        s.form->updateActions();
        ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
        // Triggers the entry for real. The effects add up on one document from entry to entry: the
        // crop, for instance, comes before the turns.
        const bool asked = ShowsModal([a] { a->trigger(); });
        // Checked both ways: dots without a dialog fail, and so does a dialog without dots.
        EXPECT_EQ(asked, caption.endsWith(QStringLiteral("..."))) << caption.toStdString();
    }
    const std::vector<std::string> menu = {
        "画像サイズ(&S)...", "切り抜き(&C)", "-", "画像解像度(&I)...", "画像背景色(&B)", "-", "左右反転(&H)", "上下反転(&V)", "-",
        "90度回転(時計回り)(&9)", "90度回転(反時計回り)(&0)", "180度回転(&1)", "-", "色調反転(&I)"};
    EXPECT_EQ(shown, menu);
    // Read after the whole menu has run, so the entries that follow the canvas colour, the turns
    // and the inversion among them, must have left that colour alone.
    EXPECT_EQ(w->document()->CanvasColor() & 0xFFFFFFu, kDraw);
}

// Each command runs on its own prepared window. The merged picture from before is the reference:
// for every new pixel, expect looks up the old pixel that must have landed there. The paper size
// and the view's centre are checked as well.
TEST(DocumentMenus, WholeImageCommandsTransformThePicture)
{
    GuiSession s;
    struct Case {
        int32_t id;
        std::function<uint32_t(const std::vector<uint32_t>&, int32_t x, int32_t y)> expect;  // new (x, y)
        sSize size;
        sPos centre;  // the paper point under the view's centre afterwards, from (50, 10)
    };
    // The stride is the old width, since this reads the picture from before the command, also for
    // the turns that swap width and height.
    const auto at = [](const std::vector<uint32_t>& px, int32_t x, int32_t y) { return px[size_t(y) * kW + size_t(x)]; };
    // Turning right, new pixel (0, 0) is old (0, 47) and the paper becomes 48 x 64. The centre is
    // a point and not a pixel, so it has no -1: (50, 10) goes to (48 - 10, 50) = (38, 50), and
    // turning left to (10, 64 - 50) = (10, 14). The flips and the half-turn leave the view where
    // it was.
    const Case cases[] = {
        {68, [&](auto& px, int32_t x, int32_t y) { return at(px, kW - 1 - x, y); }, {kW, kH}, {50, 10}},
        {69, [&](auto& px, int32_t x, int32_t y) { return at(px, x, kH - 1 - y); }, {kW, kH}, {50, 10}},
        {72, [&](auto& px, int32_t x, int32_t y) { return at(px, kW - 1 - x, kH - 1 - y); }, {kW, kH}, {50, 10}},
        // Turned right: the new column x is the old row from the bottom. The view turns with the
        // picture, so that what was in its middle stays there.
        {70, [&](auto& px, int32_t x, int32_t y) { return at(px, y, kH - 1 - x); }, {kH, kW}, {kH - 10, 50}},
        {71, [&](auto& px, int32_t x, int32_t y) { return at(px, kW - 1 - y, x); }, {kH, kW}, {10, kW - 50}},
    };
    for (const Case& c : cases) {
        TDrawWindow* w = PreparedWindow(s);
        ASSERT_TRUE(GuiSession::settle(w));
        const std::vector<uint32_t> before = MergedRGB(w);
        const int32_t k = w->view().GetImageIndex();
        // The centre is kept in fixed point at the scale of the image index k, where one paper
        // pixel is kViewFixOne >> k; each step of k halves it. This puts paper point (50, 10) in
        // the middle.
        w->view().FViewCenter = {50 * (kViewFixOne >> k), 10 * (kViewFixOne >> k)};
        s.form->execute(c.id);
        ASSERT_TRUE(GuiSession::settle(w));
        // Must stop the test on a mismatch, because the loops below index the new picture by
        // c.size.
        ASSERT_EQ(w->document()->PaperSize(), c.size) << c.id;
        EXPECT_EQ(w->view().GetViewCenterPaperPos(), c.centre) << c.id;
        const std::vector<uint32_t> after = MergedRGB(w);
        int wrong = 0;
        // The stride is now the new width, 48 after a turn. Mismatches are counted so that a wrong
        // picture gives one failure and not thousands.
        for (int32_t y = 0; y < c.size.y; ++y)
            for (int32_t x = 0; x < c.size.x; ++x) wrong += after[size_t(y) * size_t(c.size.x) + size_t(x)] != c.expect(before, x, y);
        EXPECT_EQ(wrong, 0) << c.id;
        // Prints the first mismatch only: setting wrong to 0 ends the outer loop and the break
        // ends the inner one.
        if (wrong) {
            for (int32_t y = 0; y < c.size.y && wrong > 0; ++y)
                for (int32_t x = 0; x < c.size.x; ++x)
                    if (after[size_t(y) * size_t(c.size.x) + size_t(x)] != c.expect(before, x, y)) {
                        ADD_FAILURE() << x << "," << y << " " << std::hex << after[size_t(y) * size_t(c.size.x) + size_t(x)]
                                      << " vs " << c.expect(before, x, y);
                        wrong = 0;
                        break;
                    }
        }
        w->setModified(false);
        w->close();
        QApplication::processEvents();
    }
}

// The prepared document has a selection and transparent areas, and neither exempts a pixel: the
// command has to reach all of every layer.
TEST(DocumentMenus, NegativeInvertsEveryLayer)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    std::vector<std::vector<uint32_t>> before;
    // The loop's reference to a member of the returned value keeps the whole temporary alive until
    // the loop ends.
    for (const SLayerState& l : State(w, false).layers) before.push_back(l.pixels);
    s.form->execute(73);
    ASSERT_TRUE(GuiSession::settle(w));
    // Taken without composing, before the last check composes the whole picture. In the other
    // order a part left stale by the command would be repaired before it was looked at.
    const SDocState after = State(w, false);
    ASSERT_EQ(after.layers.size(), before.size());
    // The XOR flips the three colour bytes and keeps alpha: 0xC0E02010 becomes 0xC01FDFEF. Fully
    // transparent pixels must have their colour bytes flipped too.
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t k = 0; k < before[i].size(); ++k)
            ASSERT_EQ(after.layers[i].pixels[k], before[i][k] ^ 0x00FFFFFFu) << "layer " << i << " pixel " << k;
    // And the merged picture follows at once.
    EXPECT_EQ(after.merged, State(w, true).merged);
}

// Enlarges 300 x 200 to 400 x 400 with the picture held at the right top, so it moves 400 - 300 =
// 100 columns right and no rows down.
TEST(DocumentMenus, CanvasSizeKeepsThePictureAtItsAnchor)
{
    GuiSession s;
    ScriptedDialogs dialogs;
    s.form->setDocumentDialogs(&dialogs);
    TDrawWindow* w = s.newDocument(300, 200);
    ASSERT_NE(w, nullptr);
    {
        std::lock_guard lk(w->documentLock());
        CLayerData& bottom = *w->document()->getLayerData(0);
        // The fill comes first, then one red and one green pixel at opposite corners, which show
        // where the picture's two ends land.
        FillBox(bottom, {0, 0, 300, 200}, 0xFF102030u);
        FillBox(bottom, {0, 0, 1, 1}, 0xFFFF0000u);
        FillBox(bottom, {299, 199, 1, 1}, 0xFF00FF00u);
        w->document()->makeMergedImage();
    }
    dialogs.size = TImageSizeValue{400, 400, ispRightTop};
    s.form->execute(64);
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_EQ(w->document()->PaperSize(), (sSize{400, 400}));
    const std::vector<uint32_t> px = MergedRGB(w);
    const auto at = [&](int32_t x, int32_t y) { return px[size_t(y) * 400 + size_t(x)]; };
    // Old (0, 0) moves to (100, 0), and old (299, 199) below to (399, 199). The point (250, 100)
    // comes from (150, 100), inside the plain fill.
    EXPECT_EQ(at(100, 0), 0xFF0000u);
    EXPECT_EQ(at(399, 199), 0x00FF00u);
    EXPECT_EQ(at(250, 100), 0x102030u);
    EXPECT_EQ(at(99, 0), 0xFFFFFFu);   // left of the picture: new canvas
    EXPECT_EQ(at(100, 200), 0xFFFFFFu);  // below it
    // The same size with another anchor is no change: nothing happens.
    dialogs.size = TImageSizeValue{400, 400, ispLeftTop};
    // The method is called directly for its result: false tells that no resize took place.
    EXPECT_FALSE(w->resizePaper());
}

// The scripted callback changes some fields, and the undo count shows how many commands the window
// made of them: one for each property that differs, none for the rest.
TEST(DocumentMenus, PropertiesDialogAppliesEachChangeAsItsOwnStep)
{
    GuiSession s;
    ScriptedDialogs dialogs;
    s.form->setDocumentDialogs(&dialogs);
    TDrawWindow* w = PreparedWindow(s);
    TPaper& p = *w->document();
    // Counted from here, so the test does not depend on how many steps the prepared document
    // starts with.
    const int32_t steps0 = UndoSteps(p);
    // A rename alone: modified, one step.
    dialogs.props = [](TLayerOptionValue& v) { v.Name = "線画"; };
    s.form->execute(109);
    EXPECT_EQ(p.getActiveLayerData()->Caption(), "線画");
    EXPECT_EQ(UndoSteps(p), steps0 + 1);
    EXPECT_TRUE(w->isModified());
    // Multiply at 50 %, moved to the same place: two steps, no move.
    dialogs.props = [](TLayerOptionValue& v) {
        v.LayerMode = LM_MUL;
        v.Opaque = 128;
    };
    s.form->execute(109);
    EXPECT_EQ(p.getActiveLayerData()->Mode(), LM_MUL);
    EXPECT_EQ(p.getActiveLayerData()->Trans(), 128);
    // One step for the rename, one for the mode and one for the opacity. The name and position
    // came back as they were and add nothing.
    EXPECT_EQ(UndoSteps(p), steps0 + 3);
    dialogs.props = [](TLayerOptionValue& v) {
        v.X = 5;
        v.Y = 3;
    };
    s.form->execute(109);
    EXPECT_EQ(p.getActiveLayerData()->viewPos, (sPos{5, 3}));
    // Cancelled: nothing.
    dialogs.props = nullptr;
    EXPECT_FALSE(w->doLayerInfoWin());
    // The move was the fourth step; the cancelled dialog adds none.
    EXPECT_EQ(UndoSteps(p), steps0 + 4);
}

// Checks refusals at two levels: the action is disabled, and the window's method returns false
// when called without the menu. After each group the modified mark must still be clear, so a
// refusal has no side effect.
TEST(DocumentMenus, GuardsKeepCommandsOffADocumentThatCannotTakeThem)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    TPaper& p = *w->document();
    // A document of the network mode takes no whole-image command; undo stays.
    p.setPaperMode(PM_NETWORK);
    s.form->updateActions();
    EXPECT_FALSE(s.form->action(68)->isEnabled());
    EXPECT_FALSE(w->doPaperCmd(cmdFlipLR));
    EXPECT_FALSE(w->changePaperColor(0x123456));
    EXPECT_FALSE(w->doCrop());
    // Back to the normal mode, or the checks that follow would be refused for the wrong reason.
    p.setPaperMode(PM_NORMAL);
    // A dialog held open over the window (the palette's, say): no new layer nor layer set comes
    // from the menu under it, and both come back once it closes.
    QDialog box(s.form.get());
    // exec() does not return until the dialog closes, so the checks run in the second callback,
    // while it is still open.
    EXPECT_TRUE(ShowsModal([&] { box.exec(); }, [&](QWidget*) {
        s.form->updateActions();
        EXPECT_FALSE(s.form->action(80)->isEnabled());
        EXPECT_FALSE(s.form->action(110)->isEnabled());
    }));
    // The enabled states are recomputed on request, so they are refreshed again after the dialog
    // has closed.
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(80)->isEnabled());
    EXPECT_TRUE(s.form->action(110)->isEnabled());
    // An unknown command changes nothing and reports so.
    EXPECT_FALSE(w->doLayerCmd(cmdRot90));
    EXPECT_FALSE(w->doPaperCmd(cmdFlipTBEx));
    // Covers every refused command so far, the network mode ones included.
    EXPECT_FALSE(w->isModified());
    // A text edit open: clearing, new layers, merging and rasterizing are refused.
    p.setHasCustomTextEditor(true);
    EXPECT_FALSE(w->doSelectDelete(p.ActiveLayer(), p.CanvasColor(), true, true));
    EXPECT_FALSE(w->createLayer(LM_STD));
    EXPECT_FALSE(w->bindLayerLower(kVramMixVersionCurrent));
    EXPECT_FALSE(w->doLayerRasterize());
    EXPECT_FALSE(w->doReleaseClippingGroup());
    EXPECT_FALSE(w->doBindClippingGroup());
    EXPECT_FALSE(w->doPasteNew());
    EXPECT_FALSE(w->checkKeyboardAccelarator(platform::vkDelete, false, false));
    p.setHasCustomTextEditor(false);
    // Must come before the key checks, which do change the document.
    EXPECT_FALSE(w->isModified());
    // The window's keys: Delete clears the selection, Insert fills it, Shift+Insert with the
    // background colour.
    s.form->tool().SetForegroundColor(kDraw);
    EXPECT_TRUE(w->checkKeyboardAccelarator(platform::vkInsert, false, false));
    ASSERT_TRUE(GuiSession::settle(w));
    // Point (20, 15) lies in the selection and in layer 1's red box, so a key that did nothing
    // would still show red. Alpha is masked off; only the colour is compared.
    EXPECT_EQ(p.getActiveLayerData()->Image()->getColor(20, 15) & 0xFFFFFF, kDraw & 0xFFFFFF);
    EXPECT_TRUE(w->checkKeyboardAccelarator(platform::vkDelete, false, false));
    ASSERT_TRUE(GuiSession::settle(w));
    // Only alpha is checked: clearing makes the pixel transparent, and the test does not fix which
    // colour bytes remain.
    EXPECT_EQ(p.getActiveLayerData()->Image()->getColor(20, 15) >> 24, 0u);
    EXPECT_FALSE(w->checkKeyboardAccelarator(platform::vkDelete, false, true));  // auto-repeat
}

// The steps build on one another: the document saved for the revert is changed, reverted, changed
// again to have something to undo, and then saved once more as the dated copy.
TEST(DocumentMenus, ViewEntriesRevertAndUndoMemory)
{
    GuiSession s;
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    TPaper& p = *w->document();
    // The transparency pattern and the selection outline switch back and forth.
    s.form->updateActions();
    // The check mark is the inverse of isVisCanvasColor(): checked means the canvas colour is not
    // shown.
    EXPECT_FALSE(s.form->action(219)->isChecked());
    s.form->execute(219);
    EXPECT_FALSE(p.isVisCanvasColor());
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(219)->isChecked());
    s.form->execute(219);
    EXPECT_TRUE(p.isVisCanvasColor());
    // The starting value is read, not assumed; only the switch to its opposite is required.
    const bool outline = p.isMaskVisible();
    s.form->execute(220);
    EXPECT_EQ(p.isMaskVisible(), !outline);

    // Revert: a saved and then changed document comes back as it was saved, after the question.
    const std::string path = s.dir + "/revert.kvi";
    ASSERT_TRUE(w->savePaper(path, false));
    // Tells the window which file it belongs to, so that reverting has one to read back.
    w->setFilePath(path);
    ASSERT_TRUE(w->doSelectFill(1, 0x00112233u, true, true));
    s.form->updateActions();
    ASSERT_TRUE(s.form->action(24)->isEnabled());
    // Queued before the command, because the question is asked while execute runs.
    s.answers.push_back(mrYes);
    s.form->execute(24);
    // The active window is fetched again, as the revert may have put another one in place. From
    // here on the test uses back and no longer touches w or p.
    TDrawWindow* back = s.form->AC();
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->isModified());
    // The point lies inside the selection that the fill covered, so the fill's colour would be
    // found here had the revert not taken effect.
    EXPECT_NE(back->document()->getLayerData(1)->Image()->getColor(20, 15), 0xFF112233u);

    // Freeing the undo memory asks, and only Yes frees it.
    ASSERT_TRUE(back->doSelectFill(1, 0x00112233u, true, true));
    // Without a step to undo, the checks after No and after Yes would prove nothing.
    ASSERT_TRUE(back->canUndo());
    // No has to come first: after a Yes there would be no undo memory left for No to keep.
    s.answers.push_back(mrNo);
    s.form->execute(57);
    EXPECT_TRUE(back->canUndo());
    s.answers.push_back(mrYes);
    s.form->execute(57);
    EXPECT_FALSE(back->canUndo());

    // The dated copy beside the document.
    s.form->execute(27);
    std::tm day{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &day);
    // tm_year counts from 1900 and tm_mon from 0, so March (2) is written as 03. Month and day are
    // padded to two digits, the year is not.
    EXPECT_TRUE(std::filesystem::exists(s.dir + "/" + FormatText("%d-%.2d-%.2d.bmp", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday)));
}

// Shows three things that must leave the document marked as modified: a change of resolution
// alone, a resampling, and a save that failed.
TEST(DocumentMenus, ResolutionAloneAndFailedSaves)
{
    GuiSession s;
    ScriptedDialogs dialogs;
    s.form->setDocumentDialogs(&dialogs);
    TDrawWindow* w = PreparedWindow(s);
    ASSERT_NE(w, nullptr);
    // Cleared first, so that the mark found after the dialog can only come from the new
    // resolution.
    w->setModified(false);
    const int32_t steps = UndoSteps(*w->document());
    // Only the resolution: no event, no undo step, but the document is not what was saved.
    dialogs.reso = TResolutionValue{kW, kH, 300};
    s.form->execute(66);
    EXPECT_EQ(w->document()->PaperDPI(), 300);
    EXPECT_EQ(UndoSteps(*w->document()), steps);
    EXPECT_TRUE(w->isModified());
    // Resampled to half the size, the view keeps looking at the same part of the picture.
    const int32_t k = w->view().GetImageIndex();
    w->view().FViewCenter = {50 * (kViewFixOne >> k), 10 * (kViewFixOne >> k)};
    // Halving 64 x 48 gives 32 x 24, and the centre has to be scaled with it: (50, 10) becomes
    // (25, 5).
    dialogs.reso = TResolutionValue{kW / 2, kH / 2, 300};
    s.form->execute(66);
    ASSERT_EQ(w->document()->PaperSize(), (sSize{kW / 2, kH / 2}));
    EXPECT_EQ(w->view().GetViewCenterPaperPos(), (sPos{25, 5}));
    // A PSD that cannot be written names its code, and the document stays modified.
    s.warnings.clear();
    // The folder does not exist, so the file cannot be created.
    EXPECT_FALSE(w->savePaper(s.dir + "/no such folder/x.psd", true));
    ASSERT_EQ(s.warnings.size(), 1u);
    // Only the text up to the code is compared, so the test does not depend on which error number
    // is reported.
    EXPECT_NE(s.warnings[0].find("PSD の保存に失敗しました (err="), std::string::npos) << s.warnings[0];
    EXPECT_TRUE(w->isModified());
}

}  // namespace
