// Sessions through the real main window on the offscreen platform: a document is made, painted
// with mouse drags and pen events, undone and redone, saved as PNG, document and recording, and
// every saved form is checked against the live picture.
#include <gtest/gtest.h>

#include <QLineEdit>

#include <fstream>

#include "document/layer_data.h"
#include "events/event_mngr.h"
#include "image/ttc.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRGB = 0x00FFFFFFu;

std::vector<uint32_t> DecodedRGB(const std::string& path)
{
    sablewick::DecodedImage img;
    if (sablewick::DecodePNG(path, img) != 0) return {};
    std::vector<uint32_t> px;
    for (uint32_t p : img.pixels) px.push_back(p & kRGB);
    return px;
}

int CountChanged(const std::vector<uint32_t>& a, uint32_t background)
{
    int n = 0;
    for (uint32_t p : a) n += p != background;
    return n;
}

TEST(MainFormSession, PaintUndoRedoAndSaveEveryForm)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(640, 480);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->document()->PaperSize(), (sSize{640, 480}));
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> blank = MergedRGB(w);
    ASSERT_EQ(CountChanged(blank, 0xFFFFFF), 0);

    // A mouse stroke in red, then a pen stroke in blue with swelling pressure.
    s.form->tool().SetForegroundColor(0x00C02020);
    s.form->tool().SetPenRadius(6.0f);
    std::vector<QPoint> path;
    for (int i = 0; i <= 20; ++i) path.push_back(QPoint(60 + i * 12, 80 + (i % 5) * 6));
    GuiSession::drag(w, path);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> afterMouse = MergedRGB(w);
    EXPECT_GT(CountChanged(afterMouse, 0xFFFFFF), 200);
    EXPECT_TRUE(w->isModified());

    s.form->tool().SetForegroundColor(0x002040C0);
    ASSERT_TRUE(GuiSession::sendTablet(w, QEvent::TabletPress, QPointF(100.5, 200.25), 0.2));
    for (int i = 1; i <= 24; ++i)
        GuiSession::sendTablet(w, QEvent::TabletMove, QPointF(100.5 + i * 9.5, 200.25 + i * 3.0), 0.1 + 0.035 * i);
    GuiSession::sendTablet(w, QEvent::TabletRelease, QPointF(100.5 + 25 * 9.5, 275.25), 0.0);
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> painted = MergedRGB(w);
    ASSERT_GT(CountChanged(painted, 0xFFFFFF), CountChanged(afterMouse, 0xFFFFFF) + 200);
    EXPECT_FALSE(w->isStrokingNow());

    // Undo takes the pen stroke away, redo brings it back pixel for pixel.
    s.form->updateActions();
    ASSERT_TRUE(s.form->action(cmdEditUndo)->isEnabled());
    s.form->execute(cmdEditUndo);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), afterMouse);
    s.form->execute(cmdEditRedo);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), painted);

    // PNG: the merged picture.
    const std::string png = s.dir + "/session.png";
    s.nextPath = png;
    s.form->execute(cmdFileSaveAs);
    EXPECT_EQ(DecodedRGB(png), painted);
    EXPECT_TRUE(w->isModified());  // a flat image keeps the document marked

    // The recording renders unattended to the same picture.
    const std::string ke5 = s.dir + "/session";
    s.nextPath = ke5;
    s.form->execute(cmdEventSaveAs);
    ASSERT_TRUE(fs::exists(ke5 + ".ke5"));
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = s.dir + "/render";
    fs::create_directories(o.outDir);
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    ASSERT_TRUE(doc);
    ASSERT_EQ(RunRenderMode(*doc, o, ke5 + ".ke5").code, kRenderDone);
    EXPECT_EQ(DecodedRGB(o.outDir + "/session.png"), painted);

    // The native document reopens with the same picture.
    const std::string kvi = s.dir + "/session.kvi";
    s.nextPath = kvi;
    s.form->execute(cmdFileSaveAs);
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(w->filePath(), kvi);
    EXPECT_TRUE(w->close());
    QApplication::processEvents();
    EXPECT_TRUE(s.questions.empty());
    TDrawWindow* again = s.form->openFile(kvi);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(GuiSession::settle(again));
    EXPECT_EQ(again->document()->PaperSize(), (sSize{640, 480}));
    EXPECT_EQ(MergedRGB(again), painted);
    EXPECT_TRUE(s.warnings.empty()) << s.warnings.front();
}

// The view commands change zoom, angle and mirroring and render what the document shows.
TEST(MainFormSession, ViewCommandsRenderTheDocument)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(320, 240);
    ASSERT_NE(w, nullptr);
    GuiSession::drag(w, {QPoint(40, 40), QPoint(120, 60), QPoint(200, 140)});
    ASSERT_TRUE(GuiSession::settle(w));
    s.form->execute(cmdViewZoomI);
    EXPECT_EQ(w->view().FViewScale, 48000);
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(cmdViewZoomCancel)->isEnabled());
    s.form->execute(cmdViewZoomCancel);
    EXPECT_EQ(w->view().FViewScale, 36000);
    s.form->updateActions();
    EXPECT_FALSE(s.form->action(cmdViewZoomCancel)->isEnabled());
    s.form->execute(cmdViewRot90);
    EXPECT_FLOAT_EQ(w->view().FViewDegree, -90.0f);
    EXPECT_EQ(s.form->statusText(stiRot), QString::fromUtf8("90.0 °"));
    s.form->execute(cmdViewFlipHor);
    EXPECT_TRUE(w->view().FViewFlipHorizontal);
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(cmdViewFlipHor)->isChecked());
    const bool smooth = w->enbSmoothZoom();
    s.form->execute(cmdViewAA);
    EXPECT_NE(w->enbSmoothZoom(), smooth);
    ASSERT_TRUE(GuiSession::settle(w));
    // What the window shows equals the renderer's output for the view of the merged level.
    QApplication::processEvents();
    const TViewGeometry& g = w->view();
    const SViewRenderParams p = MakeViewRenderParams(g, w->enbSmoothZoom(), true);
    std::lock_guard lk(w->documentLock());
    const TTC& level = *w->document()->getMergedImage(g.GetImageIndex());
    int differ = 0;
    for (int32_t y = 0; y < g.FViewportSize.y; y += 7)
        for (int32_t x = 0; x < g.FViewportSize.x; x += 7)
            if ((w->vramImage().pixelAt(x, y)->all & kRGB) != (RenderViewPixelReference(x, y, level, p) & kRGB)) ++differ;
    EXPECT_EQ(differ, 0);
}

TEST(MainFormSession, MenusCarryEveryCommandAndOnlyBuiltOnesAreEnabled)
{
    GuiSession s;
    s.form->updateActions();
    for (const SActionDef& d : ActionDefs()) {
        if (d.id != 0) {
            ASSERT_NE(s.form->action(d.id), nullptr) << d.name;
        }
    }
    EXPECT_TRUE(s.form->action(cmdFileNew)->isEnabled());
    EXPECT_TRUE(s.form->action(cmdFileOpen)->isEnabled());
    EXPECT_TRUE(s.form->action(cmdFileExit)->isEnabled());
    EXPECT_FALSE(s.form->action(cmdFileSave)->isEnabled());
    EXPECT_FALSE(s.form->action(cmdEditUndo)->isEnabled());
    EXPECT_FALSE(s.form->action(cmdViewZoomI)->isEnabled());
    EXPECT_FALSE(s.form->action(cmdEventUpload)->isVisible());
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    s.form->updateActions();
    EXPECT_TRUE(s.form->action(cmdFileSave)->isEnabled());
    EXPECT_TRUE(s.form->action(cmdViewZoomI)->isEnabled());
    EXPECT_FALSE(s.form->action(cmdEditUndo)->isEnabled());
    // What needs more than a fresh document stays disabled: revert, crop, the selection's
    // transform; the filters and the colour range work on its layer.
    for (int32_t id : {136, 24, 65})
        EXPECT_FALSE(s.form->action(id)->isEnabled()) << id;
    for (int32_t id : {161, 131})
        EXPECT_TRUE(s.form->action(id)->isEnabled()) << id;
    EXPECT_EQ(s.form->action(cmdFileNew)->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    // The menu shows the shortcut table's own text for the key.
    EXPECT_EQ(s.form->action(cmdFileNew)->text(), QString::fromUtf8("新規作成(&N)...\tCtrl+N"));
}

// A free transform or a text edit holds the document: new documents, opening pictures and
// recordings, the scanner, the printing entries and the setup dialogs wait for it, as the
// document's own commands do; exit and the about box do not.
TEST(MainFormSession, FilePrintingAndSetupEntriesWaitForATransformOrATextEdit)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    const int32_t waiting[] = {cmdFileNew,          cmdFileOpen,      cmdEventOpen,       cmdFileScanner,
                               cmdFilePrinterSetup, cmdFilePrintPreview, cmdFilePrint,    cmdEditShortCuts,
                               cmdEditPresetFile,   cmdEditPreferences};
    const int32_t staying[] = {cmdFileExit, cmdAboutBox};
    const auto expectAll = [&](bool enabled, const char* state) {
        s.form->updateActions();
        for (int32_t id : waiting) EXPECT_EQ(s.form->action(id)->isEnabled(), enabled) << state << " " << id;
        for (int32_t id : staying) EXPECT_TRUE(s.form->action(id)->isEnabled()) << state << " " << id;
    };
    expectAll(true, "free");
    ASSERT_TRUE(w->transformLayer());
    expectAll(false, "transform");
    ASSERT_TRUE(w->transformEnd(false));
    expectAll(true, "after the transform");
    w->document()->setHasCustomTextEditor(true);
    expectAll(false, "text edit");
    w->document()->setHasCustomTextEditor(false);
    expectAll(true, "after the text edit");
}

// Ctrl+N under a free transform makes no document: the transform holds the File menu's entries
// from its start to its end, which Enter on the canvas brings, and the menu follows both without
// being opened.
TEST(MainFormSession, CtrlNWaitsForTheTransformThatEnterEnds)
{
    GuiSession s;
    int asked = 0;
    s.form->setNewDocumentDialog([&](TNewDocumentValue& v) {
        ++asked;
        v.Width = 32;
        v.Height = 24;
        return true;
    });
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(asked, 1);
    ASSERT_TRUE(GuiSession::settle(w));
    ASSERT_TRUE(w->transformLayer());
    for (int32_t id : {cmdFileNew, cmdFileOpen, cmdEventOpen, cmdFileScanner})
        EXPECT_FALSE(s.form->action(id)->isEnabled()) << id;
    w->canvas()->setFocus();
    SystemKey(Qt::Key_N, QStringLiteral("\x0e"), Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(s.form->drawWindows().size(), 1u);
    ASSERT_TRUE(w->isFreeTransform());

    SystemKey(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_FALSE(w->isFreeTransform());
    for (int32_t id : {cmdFileNew, cmdFileOpen, cmdEventOpen, cmdFileScanner})
        EXPECT_TRUE(s.form->action(id)->isEnabled()) << id;
    SystemKey(Qt::Key_N, QStringLiteral("\x0e"), Qt::ControlModifier);
    EXPECT_TRUE(WaitUntil([&] { return s.form->drawWindows().size() == 2; }));
    EXPECT_EQ(asked, 2);
}

// Close questions: an unmodified document closes silently; Cancel keeps a modified one; No
// discards it; Yes with a save that fails keeps the window and the document.
TEST(MainFormSession, CloseQuestions)
{
    struct Case { const char* what; bool modify; std::deque<int> answers; std::string savePath; bool closes; int asked; };
    const std::string unwritable = "/nonexistent-folder/sub/doc.kvi";
    const Case cases[] = {
        {"unmodified", false, {}, "", true, 0},
        {"cancel", true, {mrCancel}, "", false, 1},
        {"no", true, {mrNo}, "", true, 1},
        {"yes into an unwritable folder", true, {mrYes}, unwritable, false, 1},
        {"yes, save dialog cancelled", true, {mrYes}, "", false, 1},
        {"yes and saved", true, {mrYes}, "ok", true, 1},
    };
    for (const Case& c : cases) {
        GuiSession s;
        TDrawWindow* w = s.newDocument(32, 32);
        ASSERT_NE(w, nullptr) << c.what;
        if (c.modify) {
            GuiSession::drag(w, {QPoint(5, 5), QPoint(20, 20)});
            ASSERT_TRUE(GuiSession::settle(w));
            ASSERT_TRUE(w->isModified());
        }
        s.answers = c.answers;
        s.nextPath = c.savePath == "ok" ? s.dir + "/saved.kvi" : c.savePath;
        QPointer<TDrawWindow> alive(w);
        s.form->execute(cmdFileClose);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(alive.isNull(), c.closes) << c.what;
        EXPECT_EQ(int(s.questions.size()), c.asked) << c.what;
        if (!c.closes) {
            EXPECT_TRUE(alive->isModified()) << c.what;
            EXPECT_EQ(alive->document()->getLayerCount(), 1) << c.what;
        }
    }
}

// Damaged and foreign files end with their message and no window.
TEST(MainFormSession, HostileOpens)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(50, 40);
    ASSERT_NE(w, nullptr);
    const std::string kvi = s.dir + "/good.kvi";
    s.nextPath = kvi;
    s.form->execute(cmdFileSaveAs);
    ASSERT_TRUE(fs::exists(kvi));
    const std::string truncated = s.dir + "/truncated.kvi";
    {
        std::ifstream in(kvi, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(truncated, std::ios::binary) << bytes.substr(0, 30);
    }
    const std::string text = s.dir + "/text.png";
    std::ofstream(text) << "this is not a picture\n";
    const std::string gif = s.dir + "/image.gif";
    std::ofstream(gif) << "GIF89a";
    struct Case { std::string path; bool opens; };
    const Case cases[] = {{truncated, false}, {text, false}, {s.dir + "/missing.png", false}, {gif, false}};
    for (const Case& c : cases) {
        const size_t windows = s.form->drawWindows().size();
        s.warnings.clear();
        EXPECT_EQ(s.form->openFile(c.path), nullptr) << c.path;
        EXPECT_EQ(s.form->drawWindows().size(), windows) << c.path;
        ASSERT_EQ(s.warnings.size(), 1u) << c.path;
        EXPECT_NE(s.warnings.front().find(c.path), std::string::npos) << s.warnings.front();
    }
    // A picture wider than any document opens cut to the largest paper, and says so.
    const std::string wide = s.dir + "/wide.png";
    std::vector<uint32_t> px(size_t(12000) * 300);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t((i % 12000) * 37 % 251);
    ASSERT_EQ(sablewick::EncodePNG(wide, px.data(), 12000, 300, 12000, {}), 0);
    s.warnings.clear();
    TDrawWindow* big = s.form->openFile(wide);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->document()->PaperSize(), (sSize{10000, 300}));
    ASSERT_TRUE(GuiSession::settle(big));
    std::lock_guard lk(big->documentLock());
    EXPECT_EQ(big->document()->GetVRAM()->pixelAt(9999, 5)->all & kRGB, px[5 * 12000 + 9999] & kRGB);
    EXPECT_EQ(s.warnings.size(), 1u);
}

// Opening a path that is open: exactly that path (case counts), and only a changed one asks.
TEST(MainFormSession, OpenAnOpenDocument)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(40, 30);
    const std::string kvi = s.dir + "/A.kvi";
    s.nextPath = kvi;
    s.form->execute(cmdFileSaveAs);
    ASSERT_EQ(w->filePath(), kvi);
    EXPECT_EQ(s.form->openFile(kvi), w);
    EXPECT_TRUE(s.questions.empty());
    fs::copy_file(kvi, s.dir + "/a.kvi");
    TDrawWindow* other = s.form->openFile(s.dir + "/a.kvi");
    EXPECT_NE(other, nullptr);
    EXPECT_NE(other, w);
    GuiSession::drag(w, {QPoint(5, 5), QPoint(15, 15)});
    ASSERT_TRUE(GuiSession::settle(w));
    s.answers = {mrNo};
    EXPECT_EQ(s.form->openFile(kvi), w);
    EXPECT_EQ(s.questions.size(), 1u);
}

// With the pen near the tablet the mouse path paints nothing; pen samples do.
TEST(MainFormSession, PenInProximitySilencesTheMouse)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(120, 90);
    ASSERT_NE(w, nullptr);
    s.form->tablet().setProximity(true);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(50, 40), QPoint(90, 70)});
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_FALSE(w->isModified());
    EXPECT_EQ(CountChanged(MergedRGB(w), 0xFFFFFF), 0);
    GuiSession::sendTablet(w, QEvent::TabletPress, QPointF(10, 10), 0.5);
    GuiSession::sendTablet(w, QEvent::TabletMove, QPointF(50, 40), 0.9);
    GuiSession::sendTablet(w, QEvent::TabletMove, QPointF(90, 70), 0.9);
    GuiSession::sendTablet(w, QEvent::TabletRelease, QPointF(90, 70), 0.0);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_TRUE(w->isModified());
    s.form->tablet().setProximity(false);
}

// Keys typed into an edit field stay there: a held space in a text box never becomes the hand.
TEST(MainFormSession, KeysInEditFieldsNeverReachTheDocument)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(60, 40);
    ASSERT_NE(w, nullptr);
    QLineEdit edit;
    edit.show();
    edit.activateWindow();
    edit.setFocus();
    QApplication::processEvents();
    QTest::keyPress(&edit, Qt::Key_Space);
    QTest::keyPress(&edit, Qt::Key_Space, Qt::NoModifier, -1);
    EXPECT_FALSE(w->currentKeys().space);
    w->canvas()->setFocus();
    QTest::keyPress(w->canvas(), Qt::Key_Space);
    EXPECT_TRUE(w->currentKeys().space);
    QTest::keyRelease(w->canvas(), Qt::Key_Space);
    EXPECT_FALSE(w->currentKeys().space);
}

// A field of the main window or the palette keeps the keys it edits with: Ctrl+A selects its
// text and Delete erases there, where the same keys on the canvas select and erase the picture.
TEST(MainFormSession, AFieldsEditingKeysActOnItsText)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(60, 40);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(GuiSession::settle(w));
    TPaper& p = *w->document();
    const uint32_t events = p.__getEventMngr()->getTopEventPos();
    auto* edit = new QLineEdit(s.form.get());
    edit->show();
    s.form->activateWindow();
    edit->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(edit, QStringLiteral("12"));
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->selectedText(), QStringLiteral("12"));
    EXPECT_FALSE(p.hasActiveMaskImage());
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text(), QString());
    EXPECT_EQ(p.__getEventMngr()->getTopEventPos(), events);
    // From the canvas the same key selects the picture.
    w->canvas()->setFocus();
    QTest::keyClick(w->canvas(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_TRUE(p.hasActiveMaskImage());
    delete edit;
}

}  // namespace
