// A recording played in the real main window: opened from the File menu's path, paced, paused,
// stepped, stopped, played to its end, reported, and painted on afterwards; its picture and
// counts are render mode's, and its export with protection is protected while the document stays
// unprotected. Hostile recordings end with a report or one warning, never a hang.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>

#include "events/event_mngr.h"
#include "events/event_file.h"
#include "document/chunk_image.h"
#include "image/tmtc.h"
#include "platform/clock.h"
#include "playback/player.h"
#include "tests/events/event_fixture.h"
#include "tests/events/wpe_stream_builder.h"
#include "tests/shell/mixed_recording.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"
#include "brush/paint_mode_tables.h"
#include "document/layer_data.h"
#include "brush/paint_param.h"
#include "palette/pane_layout.h"
#include "palette/play_display.h"
#include "palette/ui/brush_image_frame.h"
#include "palette/ui/frame_opt_event.h"
#include "palette/ui/event_pane.h"
#include "palette/ui/option_view.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/view_panes.h"
#include "palette/ui/ruler_pane.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/preset_windows.h"
#include "controls/ui/graphic_progress_bar.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/item_dropdowns.h"
#include "controls/ui/glyph_label.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/drop_button.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/preset_previews.h"
#include "controls/ui/dock_float_form.h"
#include "controls/ui/event_list_view.h"
#include "palette/ui/tool_form.h"
#include "controls/ui/graphic_progress_bar.h"
#include "controls/ui/item_picker.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// Runs the event loop until done() holds or the time is up; false on time-out.
template <class Done>
bool RunUntil(Done done, int seconds = 60)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QTest::qWait(1);
    }
    return true;
}

// The events played so far of the window's stream.
uint32_t Played(TDrawWindow* w)
{
    const uint32_t count = w->document()->__getEventMngr()->getEventCnt();
    return uint32_t(std::lround(double(w->getEventPlayProgress()) * count / 100.0));
}

bool Stroking(TDrawWindow* w) { return w->document()->__getEventMngr()->isStroking(); }

// The RGB of a PNG, row by row.
std::vector<uint32_t> PngRGB(const std::string& path)
{
    sablewick::DecodedImage img;
    std::vector<uint32_t> out;
    if (sablewick::DecodePNG(path, img) != 0) return out;
    for (uint32_t p : img.pixels) out.push_back(p & 0x00FFFFFFu);
    return out;
}

class WindowPlayback : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppProfile().eventWait = 0;
        AppProfile().EventCapacity = 0;
        s.form->setEventReportDialog([this](const TEventReportParam& r) { reports.push_back(r); });
        recording = s.dir + "/mixed.ke5";
        std::string failed;
        ASSERT_TRUE(WriteMixedRecording(recording, &failed)) << failed;
        ResetMarkerCounter();
    }
    void TearDown() override { AppProfile().eventWait = 0; }

    // Render mode's picture and count file of the recording.
    void Render(const std::string& path, const std::string& out)
    {
        SRenderOptions o;
        o.render = o.viewer = true;
        o.png = o.txt = true;
        o.outDir = out;
        fs::create_directories(out);
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone);
    }

    TDrawWindow* Open(const std::string& path)
    {
        TDrawWindow* w = s.form->openFile(path);
        if (w) w->setClock([] { return platform::TimeGetTime(); });
        return w;
    }

    // An older stream written into the session's folder as name; its path.
    std::string WriteWpe(const std::string& name, const WpeStream& ws) const
    {
        const std::string path = s.dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(ws.bytes.data()), std::streamsize(ws.bytes.size()));
        return path;
    }

    // An older stream opened in a window whose clock stands still: after its first instruction it
    // plays only the steps asked for, paced as a person watches it.
    TDrawWindow* OpenStepped(const std::string& path)
    {
        AppProfile().eventWait = 16;
        TDrawWindow* w = s.form->openFile(path);
        if (!w) return nullptr;
        const uint32_t t0 = platform::TimeGetTime();
        w->setClock([t0] { return t0; });
        QTest::qWait(50);
        return w;
    }

    GuiSession s;
    std::string recording;
    std::vector<TEventReportParam> reports;
};

TEST_F(WindowPlayback, PlaysLikeRenderModeAtEveryPace)
{
    Render(recording, s.dir + "/render");
    const std::vector<uint32_t> rendered = PngRGB(s.dir + "/render/mixed.png");
    ASSERT_FALSE(rendered.empty());
    for (int32_t wait : {0, 16}) {
        SCOPED_TRACE(wait);
        AppProfile().eventWait = wait;
        // In a window of its own, ended as a viewer run ends: the picture and the counts are render
        // mode's, byte for byte.
        {
            const std::string out = s.dir + "/viewer" + std::to_string(wait);
            SRenderOptions o;
            o.render = o.viewer = true;
            o.png = o.txt = true;
            o.outDir = out;
            fs::create_directories(out);
            TMainForm viewer(true);
            viewer.setRenderOptions(o);
            viewer.show();
            ASSERT_TRUE(viewer.openFile(recording));
            ASSERT_TRUE(RunUntil([&] { return viewer.renderOutcome() >= 0; }));
            EXPECT_EQ(viewer.renderOutcome(), kRenderDone);
            EXPECT_EQ(ReadAll(out + "/mixed.png"), ReadAll(s.dir + "/render/mixed.png"));
            EXPECT_EQ(ReadAll(out + "/mixed.txt"), ReadAll(s.dir + "/render/mixed.txt"));
        }
        // In the painting window: the merged picture is the rendered one.
        reports.clear();
        QPointer<TDrawWindow> w = Open(recording);
        ASSERT_TRUE(w);
        EXPECT_TRUE(w->isEventPlaying());
        ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].Reason, rrEnd);
        EXPECT_TRUE(reports[0].Continue);
        EXPECT_EQ(reports[0].FileName, "mixed");
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), rendered);
        w->close();
        QApplication::processEvents();
    }
}

// A playback that reaches its end while another modal dialog is open shows no report over it.
TEST_F(WindowPlayback, NoReportOverAnOpenDialog)
{
    QPointer<TDrawWindow> w = Open(recording);
    ASSERT_TRUE(w);
    QDialog other(s.form.get());
    bool ended = false;
    QTimer::singleShot(0, &other, [&] {
        ended = RunUntil([&] { return !w || !w->isEventPlaying(); });
        other.reject();
    });
    other.exec();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(reports.empty());
}

TEST_F(WindowPlayback, PausesStepsOneEventStopsMidStrokeAndRecordsOn)
{
    AppProfile().eventWait = 16;
    const TToolDetail tool = s.form->toolSelection().toolMode();
    TDrawWindow* w = Open(recording);
    ASSERT_TRUE(w);
    // While it plays the palette holds the grabber.
    EXPECT_EQ(s.form->toolSelection().toolMode(), tdGrabberPosition);
    QAction* pause = s.form->action(cmdEventPause);
    ASSERT_TRUE(RunUntil([&] { return Stroking(w); }));
    s.form->updateActions();
    EXPECT_TRUE(pause->isEnabled());
    s.form->execute(cmdEventPause);
    EXPECT_TRUE(w->isEventPlayPaused());
    EXPECT_TRUE(pause->isChecked());
    const uint32_t held = Played(w);
    QTest::qWait(150);
    EXPECT_EQ(Played(w), held);
    // One step, one event: the stroke under way completes and nothing more.
    for (int i = 1; i <= 3; ++i) {
        s.form->execute(cmdEventStep);
        EXPECT_EQ(Played(w), held + uint32_t(i));
        EXPECT_TRUE(w->isEventPlayPaused());
        EXPECT_FALSE(Stroking(w));
    }
    s.form->execute(cmdEventPause);
    EXPECT_FALSE(w->isEventPlayPaused());
    // Stopped in the middle of the next stroke: the question, then the stroke completed.
    ASSERT_TRUE(RunUntil([&] { return Stroking(w); }));
    s.answers.push_back(mrYes);
    s.form->execute(cmdEventStop);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    EXPECT_EQ(s.questions.back(), "イベント再生の途中ですが、再生を終了しますか?");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Reason, rrStop);
    EXPECT_TRUE(reports[0].Continue);
    EXPECT_FALSE(Stroking(w));
    EXPECT_EQ(s.form->toolSelection().toolMode(), tool);
    s.form->updateActions();
    EXPECT_FALSE(pause->isEnabled());
    EXPECT_FALSE(s.form->action(cmdEventStop)->isEnabled());
    // The person paints on, and the recording renders with the new stroke.
    ASSERT_TRUE(w->isEventRecording());
    GuiSession::drag(w, {{30, 30}, {60, 40}, {90, 60}, {120, 70}});
    EXPECT_TRUE(ReplaysAsLive(s, w, "stopped"));
}

TEST_F(WindowPlayback, EndsRecordsOnAndExportsProtectedWithoutProtectingTheDocument)
{
    TDrawWindow* w = Open(recording);
    ASSERT_TRUE(w);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Reason, rrEnd);
    EXPECT_EQ(ReportFileNameText(reports[0].FileName, reports[0].Continue), "mixed : 追記可");
    EXPECT_GT(reports[0].Step, 20u);
    int pictures = 0;
    for (const TMTC* img : reports[0].Image) pictures += img != nullptr;
    EXPECT_GE(pictures, 9);
    // The palette's stroke paints here again, never the player's gone one.
    EXPECT_EQ(w->document()->getActiveStroke(), &s.form->tool().stroke());
    // Making another layer the active one hands that layer's lock to the document's stroke.
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        EXPECT_TRUE(p.EventLayerActive(&p.getActiveFlow(), 0));
        EXPECT_TRUE(p.EventLayerActive(&p.getActiveFlow(), p.getLayerCount() - 1));
    }
    GuiSession::drag(w, {{20, 20}, {50, 50}, {80, 30}});
    EXPECT_TRUE(ReplaysAsLive(s, w, "ended"));

    // A protected export: every flags record of the file is protected, the document's are not,
    // and render mode refuses the file.
    const std::string prot = s.dir + "/prot.ke5";
    ASSERT_TRUE(w->exportEventFile(prot, true));
    CEventMngr& own = *w->document()->__getEventMngr();
    bool query = true;
    ASSERT_TRUE(SetEventStreamProtect(own, false, query));
    EXPECT_FALSE(query);
    EXPECT_FALSE(w->isEventProtected());
    {
        FakeDocument src;
        CEventMngr loaded{&src};
        loaded.start(16, 16);
        ASSERT_EQ(LoadEventFile(prot, &loaded), kEvFileOk);
        query = true;
        ASSERT_TRUE(SetEventStreamProtect(loaded, false, query));
        EXPECT_TRUE(query);
        SRenderOptions o;
        o.render = true;
        o.outDir = s.dir + "/prot_out";
        fs::create_directories(o.outDir);
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        EXPECT_EQ(RunRenderMode(*doc, o, prot).code, kRenderProtected);
    }
    // From the menu, with the protect box ticked in the dialog.
    s.form->setEventDialog([&](std::string& path, bool& option, bool save) {
        EXPECT_TRUE(save);
        EXPECT_FALSE(option);
        path = s.dir + "/menu";
        option = true;
        return true;
    });
    s.form->updateActions();
    ASSERT_TRUE(s.form->action(cmdEventSaveAs)->isEnabled());
    s.form->execute(cmdEventSaveAs);
    ASSERT_TRUE(fs::exists(s.dir + "/menu.ke5"));
    {
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        SRenderOptions o;
        o.render = true;
        o.outDir = s.dir + "/menu_out";
        fs::create_directories(o.outDir);
        EXPECT_EQ(RunRenderMode(*doc, o, s.dir + "/menu.ke5").code, kRenderProtected);
    }
    // A stream already protected is refused with its message, and written nowhere.
    query = false;
    ASSERT_TRUE(SetEventStreamProtect(own, true, query));
    std::string failure;
    EXPECT_FALSE(w->exportEventFile(s.dir + "/again.ke5", true, &failure));
    EXPECT_EQ(failure, "このイベントファイルはすでに保護されているため保存できません");
    EXPECT_FALSE(fs::exists(s.dir + "/again.ke5"));
    query = false;
    ASSERT_TRUE(SetEventStreamProtect(own, false, query));
}

// What the palette is shown while a recording plays.
struct ShownToPalette : IPlayDisplay {
    std::vector<std::pair<bool, eEventType>> modes;
    std::vector<TEventCode> kinds;
    std::vector<TPaintLevel> brushLevels;
    int strokes = 0, progress = 0, colours = 0;
    void setPlayMode(bool on, eEventType kind, bool) override { modes.push_back({on, kind}); }
    void setPlayPaused(bool) override {}
    void setPlayProgress(uint32_t, uint32_t, uint32_t) override { ++progress; }
    // The events played; what the document records once playback has ended is left out.
    void appendEventKind(TEventCode kind) override
    {
        if (!modes.empty() && modes.back().first) kinds.push_back(kind);
    }
    void setPlayStroke(const TStroke&) override { ++strokes; }
    void setPlayPaintParam(const TPaintParam& p, bool, bool) override { brushLevels.push_back(p.PaintLevel()); }
    void setPlayColor(uint32_t, uint32_t) override { ++colours; }
};

TEST_F(WindowPlayback, ThePaletteIsShownPlayModeEventsAndTheBrushOfEveryLevel)
{
    ShownToPalette shown;
    s.form->setPlayDisplay(&shown);
    AppProfile().EventCapacity = 50;
    for (int32_t wait : {0, 16}) {
        SCOPED_TRACE(wait);
        AppProfile().eventWait = wait;
        shown = ShownToPalette();
        TDrawWindow* w = Open(recording);
        ASSERT_TRUE(w);
        ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
        ASSERT_EQ(shown.modes.size(), 2u);
        EXPECT_EQ(shown.modes.front(), std::make_pair(true, evtKES));
        EXPECT_FALSE(shown.modes.back().first);
        // Each event once, whatever the pace: all played but the document's creation.
        EXPECT_EQ(shown.kinds.size(), size_t(reports.back().Step - 1));
        EXPECT_EQ(std::count(shown.kinds.begin(), shown.kinds.end(), ecLayer_Draw_Stroke), 5);
        // The brushes of the two newer engines come from their records, the oldest one's from the
        // play stroke.
        EXPECT_NE(std::find(shown.brushLevels.begin(), shown.brushLevels.end(), pl5), shown.brushLevels.end());
        EXPECT_NE(std::find(shown.brushLevels.begin(), shown.brushLevels.end(), pl4), shown.brushLevels.end());
        EXPECT_GT(shown.strokes, 0);
        EXPECT_GT(shown.colours, 0);
        EXPECT_GT(shown.progress, 0);
        w->setModified(false);
        w->close();
        QApplication::processEvents();
    }
    s.form->setPlayDisplay(nullptr);
    AppProfile().EventCapacity = 0;
}

// Recordings built packet by packet: a document of the size given, then raw packets.
std::string HostileRecording(const std::string& path, int32_t w, int32_t h, const std::vector<uint8_t>& tail,
                             bool end = true)
{
    FakeDocument src;
    CEventMngr m{&src};
    m.startRecording(64, 64);
    m.pushEventCreatePaperEx(w, h, w, h, 72, false, false);
    m.pushEventBegin();
    if (!tail.empty()) m.write(tail.data(), uint32_t(tail.size()));
    if (end) m.pushEventFin();
    struct Doc : IEventFileDocument {
        CEventMngr* mm = nullptr;
        sSize size{0, 0};
        CEventMngr* eventMngr() override { return mm; }
        sSize paperSize() const override { return size; }
        void disposeRedo() override {}
        int writeThumbnailChunk(TStream&, bool) override { return 1; }
    } d;
    d.mm = &m;
    d.size = {w, h};
    ExportEventFile(path, d, false, 0, -1, true);
    return path;
}

// Two strokes recorded through a real document, the last sample of the second made no number:
// the stroke plays up to it and fails there.
std::string NanSampleRecording(const std::string& path)
{
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke(5);
    if (!doc || !BeginSampleDocument(*paper, stroke, "nan", 60, 40) ||
        !PaintSampleStroke(*paper, stroke, {0x00C03020, 6.0f, 5, 10, 55, 12, 4}, 20) ||
        !PaintSampleStroke(*paper, stroke, {0x002090E0, 4.0f, 8, 30, 50, 20, -3}, 20))
        return {};
    CEventMngr& m = *paper->__getEventMngr();
    uint32_t pos = 0, last = 0;
    while (pos + 2 <= m.getCurLength()) {
        uint8_t h[2];
        m.readAt(pos, h, 2);
        if (h[0] == 18) last = pos;
        const int64_t len = (h[0] == 0 && h[1] == 12) ? 2 : m.getPacketLength({h[0], h[1]}, pos + 2);
        if (len < 0) return {};
        pos += 2 + uint32_t(len);
    }
    uint8_t h[2];
    m.readAt(last, h, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    m.writeAt(last + 2 + uint32_t(h[1] - 1) * 12, &nan, 4);
    return ExportEventFile(path, doc->fileDocument(), false, 0, -1, true) ? path : std::string();
}

TEST_F(WindowPlayback, HostileRecordingsEndWithTheirReportOrOneWarning)
{
    const std::string good = ReadAll(recording);
    auto write = [&](const std::string& name, const std::string& bytes) {
        std::ofstream(s.dir + "/" + name, std::ios::binary) << bytes;
        return s.dir + "/" + name;
    };
    const struct {
        const char* what;
        std::string path;
        bool opens;  // played to a report rather than refused
        TReportReason reason;
    } table[] = {
        {"truncated", write("cut.ke5", good.substr(0, good.size() / 2)), false, rrError},
        {"header only", write("head.ke5", good.substr(0, 40)), false, rrError},
        {"unknown group", HostileRecording(s.dir + "/group.ke5", 40, 30, {99, 0}), false, rrError},
        {"overrunning packet", HostileRecording(s.dir + "/over.ke5", 40, 30, {1, 0, 0xFF, 0xFF, 0xFF, 0x0F, 1, 2}), false,
         rrError},
        {"absurd paper", HostileRecording(s.dir + "/huge.ke5", 200000, 200000, {}), false, rrError},
        {"zero size paper", HostileRecording(s.dir + "/zero.ke5", 0, 0, {}), false, rrError},
        {"no end mark", HostileRecording(s.dir + "/noend.ke5", 40, 30, {}, false), true, rrEnd},
        {"sample of no number", NanSampleRecording(s.dir + "/nan.ke5"), true, rrError},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.what);
        ASSERT_FALSE(t.path.empty());
        for (int32_t wait : {0, 16}) {
            AppProfile().eventWait = wait;
            s.warnings.clear();
            reports.clear();
            const auto t0 = std::chrono::steady_clock::now();
            QPointer<TDrawWindow> w = Open(t.path);
            if (!t.opens) {
                EXPECT_FALSE(w);
                EXPECT_EQ(s.warnings.size(), 1u);
                if (w) w->close();
                continue;
            }
            ASSERT_TRUE(w) << (s.warnings.empty() ? std::string() : s.warnings.back());
            ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }, 20));
            EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), 20.0);
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].Reason, t.reason);
            // A failed playback leaves a document that records no more: its stream stops at an
            // event it could not play.
            EXPECT_EQ(reports[0].Continue, t.reason != rrError);
            EXPECT_EQ(w->isEventRecording(), t.reason != rrError);
            EXPECT_EQ(w->document()->getActiveStroke(), &s.form->tool().stroke());
            w->setModified(false);
            w->close();
            QApplication::processEvents();
        }
    }
}

// A recording that cannot be played is refused with one warning that names its file and why, as
// render mode's line does but in the box's own language, not a "file error" of no file.
TEST_F(WindowPlayback, ARefusedRecordingIsToldWithItsFileAndWhy)
{
    const std::string good = ReadAll(recording);
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } table[] = {
        {"cut.ke5", good.substr(0, good.size() / 2), "イベントファイルが壊れています"},
        {"head.ke5", good.substr(0, 40), "イベントファイルが壊れています: 途中で終わっています"},
        {"text.ke5", "not a recording at all, only some words in a file of the recordings' name",
         "イベントファイルではありません"},
    };
    for (const auto& t : table) {
        SCOPED_TRACE(t.name);
        const std::string path = s.dir + "/" + t.name;
        std::ofstream(path, std::ios::binary) << t.bytes;
        s.warnings.clear();
        EXPECT_EQ(Open(path), nullptr);
        ASSERT_EQ(s.warnings.size(), 1u);
        const std::string& box = s.warnings[0];
        EXPECT_EQ(box.rfind("ファイルエラーによりイベント再生の開始に失敗しました\r" + std::string(t.why), 0), 0u) << box;
        EXPECT_NE(box.find("\r    path = " + path), std::string::npos) << box;
        // The program's own causes are in the box's language; only the system's stay its own.
        EXPECT_EQ(box.find("damaged"), std::string::npos) << box;
    }
}

// The protected copy render mode saves starts with the thumbnail of the played picture, byte for
// byte the one the window's export of the same recording starts with, a reduced level of the
// picture standing behind it as it does in the window.
TEST_F(WindowPlayback, TheProtectedCopyOfARenderCarriesTheWindowsThumbnail)
{
    TDrawWindow* w = s.newDocument(600, 400);
    ASSERT_TRUE(w);
    s.palette()->SetToolMode(tdPencil5);
    s.palette()->Model().SetPenRadius(12.0f);
    GuiSession::drag(w, {QPoint(20, 30), QPoint(200, 150), QPoint(380, 60)});
    GuiSession::drag(w, {QPoint(60, 300), QPoint(250, 200)});
    ASSERT_TRUE(GuiSession::settle(w));
    // The window's export, and render mode's run on it with its protected copy.
    std::vector<uint32_t> rendered;
    ASSERT_TRUE(RenderedRGB(s, w, "thumbed", rendered));
    EXPECT_EQ(rendered, MergedRGB(w));
    const std::string exported = s.dir + "/thumbed.ke5", copied = s.dir + "/render_thumbed/thumbed.ke5";
    // The first chunk of each file: its tag, its size and what the size covers.
    const auto firstChunk = [](const std::string& bytes) {
        if (bytes.size() < 8) return std::string();
        uint32_t size = 0;
        std::memcpy(&size, bytes.data() + 4, 4);
        return bytes.substr(0, std::min(bytes.size(), size_t(8) + size));
    };
    const std::string live = firstChunk(ReadAll(exported));
    const std::string copy = firstChunk(ReadAll(copied));
    ASSERT_EQ(live.substr(0, 4), "KTNL");
    EXPECT_EQ(copy.substr(0, 4), "KTNL");
    EXPECT_EQ(copy, live);
    std::unique_ptr<TMTC> thumb;
    sSize paper{0, 0};
    ASSERT_EQ(ReadEventFileThumbnail(copied, [&](TStream& f) { return FindThumbnailChunk(f, thumb); },
                                     &paper),
              0);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->Width(), 256);
    EXPECT_EQ(paper.x, 600);
    w->setModified(false);
}

// An older stream plays in the window too, paced 8 ms whenever a pause is set, to render mode's
// picture; it cannot pause or step, and a stop keeps what was played.
TEST_F(WindowPlayback, OlderStreamsPlayToRenderModesPictureAndStop)
{
    WpeStream ws;
    ws.create(80, 60).code(296).u8(0).i16(0).i16(0).i16(80).i16(30).u8(0).u8(90).u8(200);
    for (uint16_t kind = 0; kind <= 4; ++kind)
        ws.stroke(kind, 0, 0xC03000, 1536,
                  {{int16_t(5 + 15 * kind), 10, 1024}, {int16_t(10 + 15 * kind), 25, 800}, {int16_t(12 + 15 * kind), 45, 600}});
    ws.end();
    const std::string path = WriteWpe("older.wpe", ws);
    Render(path, s.dir + "/older_render");
    const std::vector<uint32_t> rendered = PngRGB(s.dir + "/older_render/older.png");
    ASSERT_FALSE(rendered.empty());
    for (int32_t wait : {0, 16}) {
        SCOPED_TRACE(wait);
        AppProfile().eventWait = wait;
        s.infos.clear();
        TDrawWindow* w = Open(path);
        ASSERT_TRUE(w);
        s.form->updateActions();
        EXPECT_FALSE(s.form->action(cmdEventPause)->isEnabled());
        EXPECT_FALSE(s.form->action(cmdEventStep)->isEnabled());
        EXPECT_TRUE(s.form->action(cmdEventStop)->isEnabled());
        ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
        ASSERT_EQ(s.infos.size(), 1u);
        EXPECT_EQ(s.infos[0], "イベントの再生が終了しました");
        ASSERT_TRUE(GuiSession::settle(w));
        EXPECT_EQ(MergedRGB(w), rendered);
        w->setModified(false);
        w->close();
        QApplication::processEvents();
    }
    // Stopped half-way.
    AppProfile().eventWait = 16;
    s.infos.clear();
    TDrawWindow* w = Open(path);
    ASSERT_TRUE(w);
    QTest::qWait(40);
    s.form->execute(cmdEventStop);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    ASSERT_EQ(s.infos.size(), 1u);
    EXPECT_EQ(s.infos[0], "イベントの再生を中断しました");
    EXPECT_NE(MergedRGB(w), rendered);
}

// An older stream that turns, flips, resizes and resamples the whole document plays in the window
// to render mode's picture, and the navigator lays out each new paper size as it comes, also one
// smaller than the one before in one direction only.
TEST_F(WindowPlayback, OlderStreamsTurnAndResizeTheWholeDocumentAsRenderModeDoes)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_TRUE(panes);
    WpeStream ws;
    ws.create(80, 60).code(296).u8(0).i16(0).i16(0).i16(50).i16(20).u8(0).u8(90).u8(200);
    ws.stroke(0, 0, 0xC03000, 1536, {{5, 10, 1024}, {40, 50, 800}, {70, 30, 600}});
    ws.code(516).code(529).code(531);
    ws.code(514).u16(70).u16(90).u8(2);
    ws.stroke(0, 0, 0x208040, 1024, {{10, 10, 1024}, {60, 80, 1024}});
    ws.code(515).u16(35).u16(60).code(517).code(530).code(528);
    ws.end();
    const std::string path = WriteWpe("turned.wpe", ws);
    Render(path, s.dir + "/turned_render");
    const std::vector<uint32_t> rendered = PngRGB(s.dir + "/turned_render/turned.png");
    ASSERT_EQ(rendered.size(), size_t(60 * 35));
    s.infos.clear();
    // One step at a time, the navigator looked at after each.
    TDrawWindow* w = OpenStepped(path);
    ASSERT_TRUE(w);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    int resized = 0;
    for (int i = 0; i < 40 && w->isEventPlaying(); ++i) {
        SCOPED_TRACE(i);
        const sSize before = w->document()->PaperSize();
        ASSERT_TRUE(w->stepEventPlay());
        QApplication::processEvents();
        const sSize after = w->document()->PaperSize();
        resized += after.x != before.x || after.y != before.y;
        const sSize shown = panes->navigator()->previewGeometry().displaySize;
        EXPECT_EQ(shown.x, after.x);
        EXPECT_EQ(shown.y, after.y);
    }
    EXPECT_EQ(resized, 4);
    w->setClock([] { return platform::TimeGetTime(); });
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    ASSERT_EQ(s.infos.size(), 1u);
    EXPECT_EQ(s.infos[0], "イベントの再生が終了しました");
    EXPECT_EQ(w->document()->PaperSize().x, 60);
    EXPECT_EQ(w->document()->PaperSize().y, 35);
    ASSERT_TRUE(GuiSession::settle(w));
    EXPECT_EQ(MergedRGB(w), rendered);
    w->setModified(false);
    w->close();
    QApplication::processEvents();
}

// While a window plays, paused too, the layer pane's blend box, opacity glyph and field and its
// protection button, and the ruler pane's buttons show the document and take no press; once the
// playback has ended they take presses again.
TEST_F(WindowPlayback, TheLayerAndRulerPanesOnlyShowAPlayingDocument)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_TRUE(panes);
    TDrawWindow* w = OpenRecordingPaused(*s.form, recording);
    ASSERT_TRUE(w);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    ASSERT_TRUE(w->isEventPlayPaused());
    TLayerPane* layers = panes->layerPane();
    TRulerPane* rulers = panes->rulerPane();
    const std::vector<TGraphicControl*> controls{
        layers->BlendDrop(),     layers->OpacityLabel(),   layers->OpacityEdit(),   layers->ProtectButton(),
        rulers->SnapButton(),    rulers->DisplayButton(),  rulers->EditButton(),    rulers->PlaneButton(0),
        rulers->PlaneButton(1),  rulers->PlaneButton(2),   rulers->DeleteButton()};
    for (size_t i = 0; i < controls.size(); ++i) EXPECT_TRUE(controls[i]->ReadOnly()) << i;
    s.form->execute(cmdEventPause);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    QApplication::processEvents();
    for (size_t i = 0; i < controls.size(); ++i) EXPECT_FALSE(controls[i]->ReadOnly()) << i;
    w->setModified(false);
    w->close();
    QApplication::processEvents();
}

// The event frame's menu offers a step while an older stream plays too, and a step plays the
// stream's next instruction at once, whatever the pace; pause stays off for it, as does the frame's
// step button, since the stream cannot pause.
TEST_F(WindowPlayback, TheFrameMenuStepsAnOlderStream)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    ASSERT_TRUE(WaitForPanes(*s.form));
    WpeStream ws;
    ws.create(80, 60);
    for (uint16_t kind = 0; kind <= 4; ++kind)
        ws.stroke(kind, 0, 0xC03000, 1536, {{int16_t(5 + 15 * kind), 10, 1024}, {int16_t(10 + 15 * kind), 45, 600}});
    ws.end();
    const std::string path = WriteWpe("stepped.wpe", ws);
    AppProfile().eventWait = 16;
    TDrawWindow* w = s.form->openFile(path);
    ASSERT_TRUE(w);
    // The clock stands still: after its first instruction the pace lets the stream play no further.
    const uint32_t t0 = platform::TimeGetTime();
    w->setClock([t0] { return t0; });
    QTest::qWait(100);
    ASSERT_TRUE(w->isEventPlaying());
    const float before = w->getEventPlayProgress();
    TFrameOptEvent* f = &s.form->palettePlay()->Frame();
    ASSERT_TRUE(f->isVisible());
    EXPECT_FALSE(f->BtnStep()->isEnabled());
    TSystemMouse mouse;
    mouse.click(f, {f->width() / 2, f->height() - 10}, Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, f->PopEvent());
    std::map<QString, QAction*> items;
    for (QAction* a : menu->actions()) items[a->text()] = a;
    EXPECT_FALSE(items[QString::fromUtf8("一時停止(&P)")]->isEnabled());
    EXPECT_TRUE(items[QString::fromUtf8("再生中止(&D)")]->isEnabled());
    QAction* step = items[QString::fromUtf8("ステップ実行(&S)")];
    ASSERT_TRUE(step->isEnabled());
    mouse.click(menu, menu->actionGeometry(step).center());
    QApplication::processEvents();
    EXPECT_GT(w->getEventPlayProgress(), before);
    // The main menu's step stays off: it pauses as well, which the stream cannot.
    s.form->updateActions();
    EXPECT_FALSE(s.form->action(cmdEventStep)->isEnabled());
    // A stop waits for the stroke under way, which needs the clock going again.
    w->setClock([] { return platform::TimeGetTime(); });
    s.form->execute(cmdEventStop);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    // Nothing plays: the menu offers neither step nor stop.
    mouse.click(f, {f->width() / 2, f->height() - 10}, Qt::RightButton);
    if (auto* again = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
        for (QAction* a : again->actions()) {
            if (a->text() == QString::fromUtf8("ステップ実行(&S)") || a->text() == QString::fromUtf8("再生中止(&D)")) {
                EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
            }
        }
        again->close();
    }
    w->setModified(false);
    w->close();
    QApplication::processEvents();
}

// An older stream that adds layers, makes another one active and sets its opacity and mode: the
// layer pane shows the active layer of the played document after every instruction.
TEST_F(WindowPlayback, TheLayerPaneFollowsAnOlderStreamsLayers)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_TRUE(panes);
    WpeStream ws;
    ws.create(80, 60);
    ws.code(256).u8(3);                   // a standard layer above
    ws.code(273).u8(1);                   // which becomes the active one
    ws.code(275).u8(1).u8(128);           // half opaque
    ws.code(276).u8(1).u8(0);             // multiplying
    ws.code(256).u8(1);                   // an adding layer, active as it comes
    ws.code(273).u8(1);                   // the half opaque one again
    ws.stroke(0, 1, 0xC03000, 1536, {{5, 10, 1024}, {10, 45, 600}});
    ws.end();
    const std::string path = WriteWpe("layers.wpe", ws);
    // Only the steps below play.
    TDrawWindow* w = OpenStepped(path);
    ASSERT_TRUE(w);
    ASSERT_TRUE(PanesBoundTo(*s.form, w));
    TLayerPane* pane = panes->layerPane();
    int notPlain = 0;
    for (int i = 0; i < 6 && w->isEventPlaying(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(w->stepEventPlay());
        QApplication::processEvents();
        const CLayerData* ld = w->document()->getActiveLayerData();
        ASSERT_TRUE(ld);
        EXPECT_EQ(pane->Opacity().Value(), float(OpacityByteToPercent(ld->Trans())));
        EXPECT_EQ(pane->BlendDrop()->BlendMode(), LayerModeToBlendMode(ld->Mode()));
        notPlain += ld->Trans() != 255 || ld->Mode() != LM_STD;
    }
    // The stream did give the pane something to follow.
    EXPECT_GE(notPlain, 3);
    w->setClock([] { return platform::TimeGetTime(); });
    s.form->execute(cmdEventStop);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    w->setModified(false);
    w->close();
    QApplication::processEvents();
}

// The palette in play mode: its drawing tools off, the event frame in the option pane, held at
// 260 x 420 while the window plays, whose buttons pause, step one event and stop, and whose rows
// show the brush played; after the report the pane has the size the person gave it.
TEST_F(WindowPlayback, TheEventFrameShowsThePlaybackAndItsButtonsDriveIt)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    ASSERT_TRUE(WaitForPanes(*s.form));
    TToolForm& palette = *s.form->toolForm();
    TOptionView* options = palette.OptionView();
    ASSERT_TRUE(options);
    TCustomDockView* pane = palette.OptionDockView();
    TDockFloatForm* box = pane->DockFloatForm();
    ASSERT_TRUE(box);
    // The person made the pane's window wider and the pane lower first.
    box->setClientSize(236, box->clientSize().height());
    box->AlignPanes(true);
    pane->setViewHeight(250);
    box->AlignPanes(true);
    box->move(300, box->pos().y());
    const QSize before(pane->width(), pane->viewHeight());
    const QSize boxBefore = box->clientSize();
    const QRect boxAt = box->frameGeometry();
    ASSERT_EQ(before.width(), 236);
    // The report is read while the pane still shows the playback.
    QSize atReport;
    s.form->setEventReportDialog([&](const TEventReportParam& r) {
        reports.push_back(r);
        atReport = QSize(pane->width(), pane->height());
    });
    AppProfile().eventWait = 16;
    AppProfile().EventCapacity = 10;
    ASSERT_TRUE(s.form->palettePlay());
    s.form->palettePlay()->EventPane().List()->setCapacity(10);
    TDrawWindow* w = Open(recording);
    ASSERT_TRUE(w);
    ASSERT_TRUE(s.form->palettePlay());
    TFrameOptEvent* f = &s.form->palettePlay()->Frame();
    // A page of the option pane, which is held at the frame's size in its window.
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(f->parentWidget(), options);
    EXPECT_EQ(f->window(), box);
    EXPECT_TRUE(options->isVisible());
    EXPECT_EQ(QSize(pane->width(), pane->height()), QSize(260, 420));
    EXPECT_EQ(f->size(), QSize(260, 420));
    EXPECT_EQ(box->clientSize().width(), 260);
    EXPECT_EQ(pane->minimumSize(), pane->maximumSize());
    // The window grew to the left, over the document area, not over the panes beside it.
    EXPECT_EQ(box->frameGeometry().right(), boxAt.right());
    // No window of its own shows the playback.
    for (QWidget* t : QApplication::topLevelWidgets())
        EXPECT_FALSE(t->isVisible() && t->windowTitle() == QString::fromUtf8("イベント - 再生"));
    EXPECT_EQ(pane->Caption(), "イベント - 再生");
    EXPECT_FALSE(palette.KindButton(tkPencil)->isEnabled());
    EXPECT_FALSE(palette.KindButton(tkText)->isEnabled());
    EXPECT_TRUE(palette.KindButton(tkGrabber)->isEnabled());
    EXPECT_TRUE(palette.KindButton(tkZoom)->isEnabled());
    ASSERT_TRUE(RunUntil([&] { return Stroking(w); }));
    // The brush of the stroke under way, in the frame's units.
    QLabel* radius = f->valueLabel("最大半径");
    ASSERT_TRUE(radius);
    EXPECT_FALSE(radius->text().isEmpty());
    EXPECT_GT(f->Progress()->PositionMax(), 0);
    // The strip above the rows draws that brush's nib and takes no input; beside it, a sample
    // stroke painted by that brush's engine.
    TAspectRotation* nib = f->BrushImage()->AspRot();
    EXPECT_TRUE(RunUntil([&] { return QString::number(nib->Radius(), 'f', 1) == radius->text(); }, 5))
        << radius->text().toStdString();
    EXPECT_TRUE(nib->ReadOnly());
    // The rows shown close up: none overlaps another and the group keeps no empty row under them.
    {
        QWidget* group = radius->parentWidget();
        std::vector<QRect> rows;
        for (QLabel* l : group->findChildren<QLabel*>())
            if (l->isVisibleTo(group) && l->x() < 100) rows.push_back(l->geometry());
        ASSERT_GE(rows.size(), 2u);
        int lowest = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            lowest = std::max(lowest, rows[i].bottom());
            for (size_t j = i + 1; j < rows.size(); ++j) EXPECT_FALSE(rows[i].intersects(rows[j]));
        }
        EXPECT_LT(group->height() - lowest, 2 * rows[0].height());
    }
    const TMTC& sample = f->BrushImage()->StrokePreview()->PreviewImage();
    const auto painted = [&] {
        int n = 0;
        for (int32_t y = 0; y < sample.Height(); ++y)
            for (int32_t x = 0; x < sample.Width(); ++x) n += (sample.pixelAt(x, y)->all & 0xFFFFFF) < 0x808080;
        return n;
    };
    EXPECT_TRUE(RunUntil([&] { return painted() > 0; }, 5));

    // Every shown control lies within the pane, the rows of the brush played included.
    for (QWidget* c : f->findChildren<QWidget*>())
        if (c->isVisibleTo(f)) {
            const QRect r(c->mapTo(f, QPoint(0, 0)), c->size());
            EXPECT_TRUE(f->rect().contains(r)) << c->metaObject()->className();
        }

    QTest::mouseClick(f->BtnPlay(), Qt::LeftButton);
    EXPECT_TRUE(w->isEventPlayPaused());
    EXPECT_EQ(pane->Caption(), "イベント - 一時停止");
    EXPECT_EQ(f->BtnPlay()->GlyphType(), kgPlay);
    const uint32_t held = Played(w);
    QTest::mouseClick(f->BtnStep(), Qt::LeftButton);
    EXPECT_EQ(Played(w), held + 1);
    // A step's progress shows at once, however soon after the last.
    EXPECT_EQ(f->Progress()->Position(), int32_t(held + 1));
    EXPECT_TRUE(w->isEventPlayPaused());
    QTest::mouseClick(f->BtnPlay(), Qt::LeftButton);
    EXPECT_FALSE(w->isEventPlayPaused());
    EXPECT_EQ(f->BtnPlay()->GlyphType(), kgPause);
    // Each press on the bar shows the next text.
    QTest::mouseClick(f->Progress(), Qt::LeftButton);
    EXPECT_EQ(f->Progress()->TextType(), gpbPosition);
    QTest::mouseClick(f->Progress(), Qt::LeftButton);
    EXPECT_EQ(f->Progress()->TextType(), gpbPastTime);
    QTest::mouseClick(f->Progress(), Qt::LeftButton);
    EXPECT_EQ(f->Progress()->TextType(), gpbPercent);

    s.answers.push_back(mrYes);
    QTest::mouseClick(f->BtnStop(), Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Reason, rrStop);
    EXPECT_EQ(atReport, QSize(260, 420));
    // The bar stood where playback ended while the report was read.
    EXPECT_EQ(f->Progress()->Position(), int32_t(reports[0].Step));
    EXPECT_FALSE(f->isVisible());
    // The event pane came up with the playback and logged what played, strokes in one row each
    // run.
    TDockFloatForm* log = s.form->palettePlay()->EventWindow();
    ASSERT_TRUE(log);
    EXPECT_TRUE(log->isVisible());
    const TEventListView& played = *s.form->palettePlay()->EventPane().List();
    const auto last = [&] { return played.item(played.GetItemCount() - 1); };
    // The recording that goes on begins with its own event.
    ASSERT_TRUE(RunUntil([&] { return played.GetItemCount() > 1 && last()->FCode == ecEvent_Begin; }, 5));
    EXPECT_EQ(played.item(played.GetItemCount() - 2)->FCode, ecLayer_Draw_Stroke);
    EXPECT_TRUE(options->isVisible());
    // What the person paints afterwards is logged too.
    GuiSession::drag(w, {{20, 20}, {50, 50}, {80, 30}});
    ASSERT_TRUE(RunUntil([&] { return last()->FCode == ecLayer_Draw_Stroke; }, 5));
    EXPECT_EQ(last()->FCount, 1);
    // The pane is the tool's again, at the size the person gave it, free to be sized.
    EXPECT_EQ(QSize(pane->width(), pane->viewHeight()), before);
    EXPECT_EQ(box->clientSize(), boxBefore);
    EXPECT_EQ(box->frameGeometry(), boxAt);
    EXPECT_EQ(pane->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_EQ(pane->minimumWidth(), 210);
    EXPECT_NE(pane->Caption().rfind("イベント", 0), 0u);
    EXPECT_TRUE(palette.KindButton(tkPencil)->isEnabled());
}

// A recording opened paused from the File menu shows its frame at once, paused at its start: no
// event played, no time played yet. Quitting then stores the pane's own size, not the frame's.
TEST_F(WindowPlayback, ARecordingOpenedPausedShowsItsFrameAtItsStart)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    ASSERT_TRUE(WaitForPanes(*s.form));
    TToolForm& palette = *s.form->toolForm();
    const QSize before(palette.OptionDockView()->width(), palette.OptionDockView()->viewHeight());
    ASSERT_NE(before, QSize(260, 420));
    s.form->updateActions();
    TDrawWindow* w = OpenRecordingPaused(*s.form, recording);
    ASSERT_TRUE(w && w->isEventPlaying());
    ASSERT_TRUE(w->isEventPlayPaused());
    TFrameOptEvent& f = s.form->palettePlay()->Frame();
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(palette.OptionDockView()->Caption(), "イベント - 一時停止");
    EXPECT_EQ(QSize(palette.OptionDockView()->width(), palette.OptionDockView()->height()), QSize(260, 420));
    EXPECT_EQ(f.Progress()->Position(), 0);
    // Counted from the opening, not from the clock's origin.
    EXPECT_LT(f.Progress()->PastTime(), 60000u);
    EXPECT_EQ(f.BtnPlay()->GlyphType(), kgPlay);
    // The settings' save gives the pane its size back before the layout takes it.
    {
        CAppProfile p = AppProfile();
        palette.SaveSettings(p);
        s.form->palettePanes()->SaveLayout(p);
        EXPECT_EQ(QSize(PaneViewParam(p, pidOption).Width, PaneViewParam(p, pidOption).Height), before);
    }
    for (int i = 0; i < 4; ++i) s.answers.push_back(mrYes);
    // The layout the quit stores is not left to the sessions that follow.
    const CAppProfile kept = AppProfile();
    ASSERT_TRUE(s.form->close());
    const TDockFloatViewParam stored = PaneViewParam(AppProfile(), pidOption);
    AppProfile() = kept;
    EXPECT_EQ(QSize(stored.Width, stored.Height), before);
}

// A recording named at the program's start is opened before the palette is made: once the palette
// is there, its option pane shows the playback's frame, held at the frame's size, as for one opened
// from the menu; afterwards the pane is the tool's again.
TEST_F(WindowPlayback, ARecordingGivenAtTheStartShowsItsFrame)
{
    AppProfile().eventWait = 32;
    s.form.reset();
    s.form = std::make_unique<TMainForm>();
    s.form->setEventReportDialog([this](const TEventReportParam& r) { reports.push_back(r); });
    s.form->resize(1000, 760);
    s.form->show();
    // As the start opens the files of its command line: the event loop has not run yet.
    QPointer<TDrawWindow> w = Open(recording);
    ASSERT_TRUE(w);
    ASSERT_EQ(s.form->toolForm(), nullptr);
    ASSERT_TRUE(WaitForPanes(*s.form));
    ASSERT_TRUE(w->isEventPlaying());
    TToolForm& palette = *s.form->toolForm();
    TCustomDockView* pane = palette.OptionDockView();
    TFrameOptEvent& f = s.form->palettePlay()->Frame();
    EXPECT_TRUE(palette.OptionView()->playMode());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(pane->Caption(), "イベント - 再生");
    EXPECT_EQ(QSize(pane->width(), pane->height()), QSize(260, 420));
    EXPECT_EQ(pane->minimumSize(), pane->maximumSize());
    EXPECT_FALSE(palette.KindButton(tkPencil)->isEnabled());
    EXPECT_TRUE(s.form->palettePlay()->EventWindow()->isVisible());
    // Its buttons drive it, and at the end the pane is free again.
    QTest::mouseClick(f.BtnPlay(), Qt::LeftButton);
    EXPECT_TRUE(w->isEventPlayPaused());
    s.answers.push_back(mrYes);
    QTest::mouseClick(f.BtnStop(), Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(pane->maximumHeight(), QWIDGETSIZE_MAX);
    EXPECT_TRUE(palette.KindButton(tkPencil)->isEnabled());
}

// The pace keys reach a window whose played stroke is under way (at the slowest pace that is most
// of the playback), typed as the window system delivers keys; other keys still wait for the
// stroke, and a pace of 0 plays the rest to the end.
TEST_F(WindowPlayback, ThePaceKeysServeWhileAPlayedStrokeRuns)
{
    ASSERT_TRUE(WaitForPanes(*s.form));
    TPalettePanes& panes = *s.form->palettePanes();
    AppProfile().eventWait = 32;
    QPointer<TDrawWindow> w = Open(recording);
    ASSERT_TRUE(w);
    w->canvas()->setFocus();
    const auto press = [&](Qt::Key k) {
        ASSERT_TRUE(RunUntil([&] { return Stroking(w); }));
        QTest::keyClick(s.form->windowHandle(), k);
        // The key met the stroke: it was not let through between two strokes.
        ASSERT_TRUE(Stroking(w));
    };
    press(Qt::Key_3);
    EXPECT_EQ(AppProfile().eventWait, 8);
    // Tab, which hides the palette's windows between strokes, is no pace key.
    press(Qt::Key_Tab);
    EXPECT_FALSE(panes.Minimized());
    press(Qt::Key_5);
    EXPECT_EQ(AppProfile().eventWait, 32);
    press(Qt::Key_0);
    EXPECT_EQ(AppProfile().eventWait, 0);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Reason, rrEnd);
}

// The keys that pause and resume a playing recording, as the window system reports them.
struct SPauseKey {
    const char* name;
    int key;
    uint32_t code, sym;
    const char* text;
    Qt::KeyboardModifiers keypad;
};
const SPauseKey kPauseKeys[] = {{"Return", Qt::Key_Return, 36, 0xff0d, "\r", {}},
                                {"keypad Enter", Qt::Key_Enter, 104, 0xff8d, "\r", Qt::KeypadModifier},
                                {"Esc", Qt::Key_Escape, 9, 0xff1b, "\x1b", {}}};

// Enter, the keypad's Enter and Esc pause a playing recording and set it going again, typed as the
// window system delivers keys after a press on the document's title bar or on the empty area
// around it, in a played stroke and between two.
TEST_F(WindowPlayback, EnterAndEscPauseAndResumeAPlayingRecording)
{
    for (const bool onTitleBar : {true, false}) {
        SCOPED_TRACE(onTitleBar ? "title bar" : "empty area");
        AppProfile().eventWait = 32;
        QPointer<TDrawWindow> w = Open(recording);
        ASSERT_TRUE(w);
        QWidget* top = s.form.get();
        if (onTitleBar) {
            ClickTitleBar(w);
        } else {
            QWidget* area = s.form->mdiArea()->viewport();
            const QPoint at(area->width() - 5, area->height() - 5);
            ASSERT_EQ(top->childAt(area->mapTo(top, at)), area);
            QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, area->mapTo(top, at));
            QApplication::processEvents();
        }
        for (const SPauseKey& k : kPauseKeys) {
            for (const bool inStroke : {true, false}) {
                SCOPED_TRACE(::testing::Message() << k.name << (inStroke ? " in a stroke" : " between strokes"));
                ASSERT_TRUE(RunUntil([&] { return Stroking(w) == inStroke; }));
                KeyClick(top->windowHandle(), k.key, k.code, k.sym, k.text, k.keypad);
                EXPECT_TRUE(w->isEventPlayPaused());
                KeyClick(top->windowHandle(), k.key, k.code, k.sym, k.text, k.keypad);
                EXPECT_FALSE(w->isEventPlayPaused());
                ASSERT_TRUE(w->isEventPlaying());
            }
        }
        AppProfile().eventWait = 0;
        ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
        w->close();
        QApplication::processEvents();
    }
}

// A held Enter or Esc pauses a playing recording once, however long it is held and whether or not
// the platform marked each of its repeats as one (on a busy machine it misses some), and a second
// hold sets it going again.
TEST_F(WindowPlayback, AHeldEnterOrEscTogglesThePauseOnce)
{
    struct SHold {
        int repeats;
        std::initializer_list<int> unmarked;
    } holds[] = {{1, {}}, {25, {}}, {25, {3}}, {24, {0, 7, 8}}};
    AppProfile().eventWait = 32;
    QPointer<TDrawWindow> w = Open(recording);
    ASSERT_TRUE(w);
    ClickTitleBar(w);
    QWindow* top = s.form->windowHandle();
    for (const SPauseKey& k : kPauseKeys)
        for (const SHold& h : holds) {
            SCOPED_TRACE(::testing::Message() << k.name << " repeated " << h.repeats << " times, "
                                              << h.unmarked.size() << " unmarked");
            ASSERT_FALSE(w->isEventPlayPaused());
            KeyHold(top, k.key, k.code, k.sym, k.text, h.repeats, h.unmarked, k.keypad);
            EXPECT_TRUE(w->isEventPlayPaused());
            KeyHold(top, k.key, k.code, k.sym, k.text, h.repeats, h.unmarked, k.keypad);
            EXPECT_FALSE(w->isEventPlayPaused());
            ASSERT_TRUE(w->isEventPlaying());
        }
    // Two presses of a person's, however quick, are two.
    KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
    KeyClick(top, Qt::Key_Return, 36, 0xff0d, "\r");
    EXPECT_FALSE(w->isEventPlayPaused());
    AppProfile().eventWait = 0;
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
}

// With the old option layout the option pane itself shows the playback: its play controls stand
// where the brush list, the name and its buttons were, the played brush fills its fields, and its
// buttons pause, step and stop; the pane keeps its own size. The layouts switched while the window
// plays hand the playback over, the frame holding the pane at its size and giving it back.
// Afterwards the pane is the brush's again.
TEST_F(WindowPlayback, TheOldLayoutShowsThePlaybackInTheOptionPane)
{
    ASSERT_TRUE(RunUntil([&] { return s.form->toolForm() != nullptr; }, 10));
    ASSERT_TRUE(WaitForPanes(*s.form));
    TToolForm& palette = *s.form->toolForm();
    TOptionView& view = *palette.OptionView();
    view.setUseOldOptionView(true);
    TOldOptionControls& o = *view.oldControls();
    TCustomDockView* pane = palette.OptionDockView();
    ASSERT_TRUE(pane->DockFloatForm());
    const QSize before(pane->width(), pane->viewHeight());
    AppProfile().eventWait = 16;
    TDrawWindow* w = Open(recording);
    ASSERT_TRUE(w);
    ASSERT_TRUE(s.form->palettePlay());
    TFrameOptEvent* f = &s.form->palettePlay()->Frame();
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(view.oldPlayMode());
    EXPECT_TRUE(o.FBtnPlay->isVisibleTo(&view));
    EXPECT_TRUE(o.FPlayProgress->isVisibleTo(&view));
    EXPECT_FALSE(o.FDrpPenMtd->isVisibleTo(&view));
    EXPECT_FALSE(o.EdtToolName->isVisibleTo(&view));
    EXPECT_EQ(pane->Caption(), "イベント - 再生");
    EXPECT_FALSE(view.sizeLocked());
    EXPECT_EQ(QSize(pane->width(), pane->viewHeight()), before);
    // The brush and nib sets are not edited while the window plays.
    TBrushPane& brushes = *palette.PresetWindows()->BrushPane();
    EXPECT_FALSE(brushes.List()->isEnabled());
    EXPECT_FALSE(palette.PresetWindows()->NibPane()->List()->isEnabled());
    ASSERT_TRUE(RunUntil([&] { return Stroking(w); }));
    // The played brush in the old fields.
    EXPECT_TRUE(RunUntil([&] { return o.FAspRot->Radius() > 0.0f && o.NumNibRadius.Value() == o.FAspRot->Radius(); }, 5));
    EXPECT_GT(o.FPlayProgress->PositionMax(), 0);

    QTest::mouseClick(o.FBtnPlay, Qt::LeftButton);
    EXPECT_TRUE(w->isEventPlayPaused());
    EXPECT_EQ(o.FBtnPlay->GlyphType(), kgPlay);
    const uint32_t held = Played(w);
    QTest::mouseClick(o.FBtnStep, Qt::LeftButton);
    EXPECT_EQ(Played(w), held + 1);
    EXPECT_EQ(o.FPlayProgress->Position(), int32_t(held + 1));
    EXPECT_EQ(pane->Caption(), "イベント - 一時停止");

    // Paused, the bar showing the position: the new layout's frame takes over the bar and the
    // paused glyph, and the pane is held at the frame's size.
    QTest::mouseClick(o.FPlayProgress, Qt::LeftButton);
    ASSERT_EQ(o.FPlayProgress->TextType(), gpbPosition);
    view.setUseOldOptionView(false);
    EXPECT_TRUE(view.playMode());
    EXPECT_FALSE(view.oldPlayMode());
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(o.FBtnPlay->isVisibleTo(&view));
    EXPECT_EQ(QSize(pane->width(), pane->height()), QSize(260, 420));
    EXPECT_EQ(f->Progress()->TextType(), gpbPosition);
    EXPECT_EQ(f->Progress()->Position(), int32_t(held + 1));
    EXPECT_EQ(f->BtnPlay()->GlyphType(), kgPlay);
    EXPECT_EQ(pane->Caption(), "イベント - 一時停止");
    QTest::mouseClick(f->BtnStep(), Qt::LeftButton);
    EXPECT_EQ(Played(w), held + 2);
    // And back: the old controls take the bar, the glyph and the played brush, the pane its size.
    QTest::mouseClick(f->Progress(), Qt::LeftButton);
    view.setUseOldOptionView(true);
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(view.oldPlayMode());
    EXPECT_TRUE(o.FBtnPlay->isVisibleTo(&view));
    EXPECT_FALSE(view.sizeLocked());
    EXPECT_EQ(QSize(pane->width(), pane->viewHeight()), before);
    EXPECT_EQ(o.FPlayProgress->TextType(), gpbPastTime);
    EXPECT_EQ(o.FPlayProgress->Position(), int32_t(held + 2));
    EXPECT_EQ(o.FBtnPlay->GlyphType(), kgPlay);
    EXPECT_GT(o.FAspRot->Radius(), 0.0f);
    EXPECT_EQ(o.NumNibRadius.Value(), o.FAspRot->Radius());

    s.answers.push_back(mrYes);
    QTest::mouseClick(o.FBtnStop, Qt::LeftButton);
    ASSERT_TRUE(RunUntil([&] { return !w->isEventPlaying(); }));
    EXPECT_FALSE(view.oldPlayMode());
    EXPECT_FALSE(view.playMode());
    EXPECT_EQ(QSize(pane->width(), pane->viewHeight()), before);
    EXPECT_FALSE(o.FBtnPlay->isVisibleTo(&view));
    EXPECT_TRUE(o.FDrpPenMtd->isVisibleTo(&view));
    EXPECT_TRUE(view.oldLayoutShown());
    EXPECT_TRUE(brushes.List()->isEnabled());
    view.setUseOldOptionView(false);
}

}  // namespace
