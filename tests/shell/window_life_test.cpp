// What outlives a document holds nothing of it: the palette's stroke after a document window
// closes, and a played document after its player has gone. Run in the address-sanitizer build,
// these sessions show any read of what a closed document or a finished player freed.
#include <gtest/gtest.h>

#include <QMdiArea>

#include <fstream>

#include "brush/stroke.h"
#include "document/layer_data.h"
#include "events/event_mngr.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "palette/ui/palette_panes.h"
#include "tests/shell/gui_fixture.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kRGB = 0x00FFFFFFu;

int InkedPixels(TDrawWindow* w)
{
    std::lock_guard lk(w->documentLock());
    const TTC& m = *w->document()->GetVRAM();
    int n = 0;
    for (int32_t y = 0; y < m.Height(); ++y)
        for (int32_t x = 0; x < m.Width(); ++x) n += (m.pixelAt(x, y)->all & kRGB) != kRGB;
    return n;
}

void Scribble(TDrawWindow* w, int dy = 0)
{
    GuiSession::drag(w, {QPoint(20, 20 + dy), QPoint(60, 40 + dy), QPoint(100, 30 + dy), QPoint(140, 60 + dy)});
    ASSERT_TRUE(GuiSession::settle(w));
}

// New, paint, close without saving, new, paint: the second document paints as the first did.
TEST(WindowLife, NewPaintCloseNewPaint)
{
    GuiSession s;
    s.form->tool().SetPenRadius(4.0f);
    TDrawWindow* first = s.newDocument(200, 120);
    ASSERT_NE(first, nullptr);
    Scribble(first);
    const int inked = InkedPixels(first);
    ASSERT_GT(inked, 100);
    s.answers = {mrNo};
    QPointer<TDrawWindow> gone(first);
    s.form->execute(cmdFileClose);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    EXPECT_EQ(s.form->tool().stroke().pixelPipeline(), nullptr);
    TDrawWindow* second = s.newDocument(200, 120);
    ASSERT_NE(second, nullptr);
    Scribble(second);
    EXPECT_EQ(InkedPixels(second), inked);
}

// Two documents; the one the stroke last painted in closes while the other is active; the other
// paints on, and again after the remaining window is activated once more.
TEST(WindowLife, CloseOneOfTwoPaintTheOther)
{
    GuiSession s;
    s.form->tool().SetPenRadius(3.0f);
    TDrawWindow* a = s.newDocument(180, 100);
    TDrawWindow* b = s.newDocument(180, 100);
    ASSERT_TRUE(a && b);
    s.form->mdiArea()->setActiveSubWindow(a);
    ASSERT_EQ(s.form->AC(), a);
    Scribble(a);
    s.form->mdiArea()->setActiveSubWindow(b);
    ASSERT_EQ(s.form->AC(), b);
    a->setModified(false);
    QPointer<TDrawWindow> gone(a);
    ASSERT_TRUE(a->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(gone.isNull());
    ASSERT_EQ(s.form->drawWindows().size(), 1u);
    Scribble(b);
    const int once = InkedPixels(b);
    EXPECT_GT(once, 100);
    s.form->mdiArea()->setActiveSubWindow(nullptr);
    s.form->mdiArea()->setActiveSubWindow(b);
    Scribble(b, 40);
    EXPECT_GT(InkedPixels(b), once);
}

// A recording played in this process leaves a document that lets go of the player's stroke: a
// layer switch and a stroke in it after the player has gone, and painting on in the window.
TEST(WindowLife, PlayedDocumentHoldsNothingOfThePlayer)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(160, 100);
    ASSERT_NE(w, nullptr);
    Scribble(w);
    const std::string ke5 = s.dir + "/played";
    s.nextPath = ke5;
    s.form->execute(cmdEventSaveAs);
    ASSERT_TRUE(fs::exists(ke5 + ".ke5"));

    TPaper* played = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&played);
    ASSERT_TRUE(doc && played);
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = s.dir + "/render";
    fs::create_directories(o.outDir);
    ASSERT_EQ(RunRenderMode(*doc, o, ke5 + ".ke5").code, kRenderDone);
    EXPECT_EQ(played->getActiveStroke(), nullptr);

    // A second layer becomes the active one, and a stroke of our own goes onto it.
    ASSERT_TRUE(played->eventLayerAdd(played->getActiveFlow(), 1, 160, 100, LM_STD, 255, true, true));
    ASSERT_TRUE(played->EventLayerActive(&played->getActiveFlow(), 1));
    TStroke mine(5);
    mine.SetDrawColor(0x2040C0);
    played->setActiveStroke(&mine);
    sBox box{0, 0, 0, 0};
    ASSERT_TRUE(played->eventStrokeBegin5(played->getActiveFlow(), mine, 10, 10, 0.0f, true));
    for (int i = 1; i <= 10; ++i) played->eventStrokeAdd5(played->getActiveFlow(), mine, 10.0f + 12 * i, 20.0f, 1.0f, true);
    ASSERT_TRUE(played->eventStrokeEnd5(played->getActiveFlow(), mine, box, true));
    EXPECT_GT(box.w, 60);
    played->setActiveStroke(nullptr);

    // The window paints on as before.
    const int before = InkedPixels(w);
    Scribble(w, 30);
    EXPECT_GT(InkedPixels(w), before);
}

// When the active document window goes, the one used before it comes forward, and the panes with
// it: a window the person closes, the window of a file that does not open, and a window a reload
// closed whose file opens no more.
TEST(WindowLife, TheWindowUsedBeforeComesForward)
{
    GuiSession s;
    ASSERT_TRUE(WaitForPanes(*s.form));
    QMdiArea* area = s.form->mdiArea();
    TDrawWindow* a = s.newDocument(60, 40);
    TDrawWindow* b = s.newDocument(60, 40);
    TDrawWindow* c = s.newDocument(60, 40);
    ASSERT_TRUE(a && b && c);
    const std::string kvi = s.dir + "/c.kvi";
    s.nextPath = kvi;
    s.form->execute(cmdFileSaveAs);
    ASSERT_EQ(c->filePath(), kvi);
    Scribble(c);
    const auto expectForward = [&](TDrawWindow* w, const char* after) {
        QApplication::processEvents();
        EXPECT_EQ(s.form->AC(), w) << after;
        EXPECT_EQ(s.form->palettePanes()->Window(), static_cast<IPaneWindow*>(w)) << after;
    };

    area->setActiveSubWindow(b);
    ASSERT_NE(s.newDocument(60, 40), nullptr);
    s.answers = {mrNo};
    s.form->execute(cmdFileClose);
    expectForward(b, "closed");

    std::ofstream(s.dir + "/broken.png") << "not a picture";
    EXPECT_EQ(s.form->openFile(s.dir + "/broken.png"), nullptr);
    expectForward(b, "failed open");

    // The reload brings the changed window forward, closes it, and its file fails.
    std::ofstream(kvi, std::ios::trunc) << "no longer a document";
    s.answers = {mrYes};
    s.warnings.clear();
    EXPECT_EQ(s.form->openFile(kvi), nullptr);
    EXPECT_EQ(s.warnings.size(), 1u);
    ASSERT_EQ(s.form->drawWindows().size(), 2u);
    expectForward(b, "reload");
}

}  // namespace
