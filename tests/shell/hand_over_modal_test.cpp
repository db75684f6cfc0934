// Files handed over by a second start while the program is in the middle of something: a modal
// dialog or box of its own, or a question whose second start has gone. The running program keeps
// its windows and documents (and their changed marks), never touches a connection that has ended,
// answers the second start at once, and opens the file when the dialogs have closed.
#include <QDialog>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <thread>

#include "controls/ui/modal_record.h"
#include "platform/instance.h"
#include "platform/sablewick_image.h"
#include "shell/ui/message_boxes_ui.h"
#include "tests/second_start.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/mixed_recording.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFilterNoise = 194;
constexpr int kImgSize = 64;

std::string WritePicture(const std::string& path, int32_t w, int32_t h, uint32_t colour)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF000000u | colour);
    fs::create_directories(fs::path(path).parent_path());
    EXPECT_EQ(sablewick::EncodePNG(path, px.data(), w, h, w, {}), 0);
    return path;
}

// A PNG cut short inside its pixel data: it names itself a PNG and cannot be read.
std::string WriteDamagedPicture(const std::string& path)
{
    const std::string whole = WritePicture(path + ".whole.png", 64, 64, 0x336699);
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(std::min<size_t>(bytes.size(), 60)));
    return path;
}

// The program as a person runs it: a lock held, the server listening, real message boxes.
struct HandOverSession : GuiSession {
    platform::TInstanceLock lock;
    std::unique_ptr<platform::TInstanceServer> server;

    HandOverSession()
    {
        const std::string run = dir + "/run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all, fs::perm_options::replace);
        platform::SetInstanceFolder(run + "/kestrova");
        EXPECT_EQ(lock.acquire(), 0);
        server = std::make_unique<platform::TInstanceServer>(platform::eInstanceKind::ordinary);
        EXPECT_TRUE(server->listen());
        form->serveHandOvers(server.get());
    }

    ~HandOverSession()
    {
        // Nothing may wait to open while the window goes.
        QApplication::processEvents();
        endProgram();
        platform::SetInstanceFolder({});
    }

    // What the program does as it ends, once its window has closed: the lock goes, then the socket.
    void endProgram()
    {
        lock.release();
        server.reset();
    }

    // The boxes of the program itself instead of the fixture's answers.
    void realWarnings() { InstallMessageBoxes(form.get()); }

    // A picture written into the session's folder, opened and painted on: a changed document.
    QPointer<TDrawWindow> openChanged(const std::string& path)
    {
        WritePicture(path, 80, 60, 0x406080);
        QPointer<TDrawWindow> w = form->openFile(path);
        if (w) GuiSession::drag(w, {QPoint(10, 10), QPoint(50, 30)});
        return w;
    }

    std::vector<TDrawWindow*> windowsOf(const std::string& path) const
    {
        std::vector<TDrawWindow*> out;
        for (TDrawWindow* w : form->drawWindows())
            if (w->filePath() == path) out.push_back(w);
        return out;
    }
};

// Runs inside once a modal dialog or box is up, from within its event loop.
void WhenModalShows(std::function<void(QWidget*)> inside)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, inside] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !modal->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        inside(modal);
    });
    timer->start();
}

void PressButton(QWidget* box, const QString& text)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text().contains(text)) {
            b->click();
            return;
        }
    ADD_FAILURE() << "no button " << text.toStdString();
    static_cast<QDialog*>(box)->reject();
}

// What the program showed while the dialog was up.
struct SUnderDialog {
    int handed = -1;
    size_t windows = 0;
    size_t questions = 0;
    bool waiting = false;
};

// Hands path over while the next modal dialog is up and closes it (Esc) once the start has ended.
void HandOverUnderNextDialog(HandOverSession& s, const std::string& path, SUnderDialog& seen)
{
    WhenModalShows([&s, &seen, path](QWidget* modal) {
        SecondStart start({path});
        seen.handed = start.waitEnded(10000);
        seen.windows = s.form->drawWindows().size();
        seen.questions = s.questions.size();
        seen.waiting = !s.form->waitingHandedOver().empty();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
}


// The second start is ended (as Ctrl+C in its terminal) while the running program's warning about
// its first file is up; OK is pressed after: the running program stays with its document, and the
// start's second file, handed over with the first, opens.
TEST(HandOver, SecondStartEndedWhileTheWarningIsUp)
{
    HandOverSession s;
    s.realWarnings();
    QPointer<TDrawWindow> kept = s.newDocument(120, 80);
    ASSERT_NE(kept, nullptr);
    GuiSession::drag(kept, {QPoint(10, 10), QPoint(60, 40)});
    const std::string bad = WriteDamagedPicture(s.dir + "/bad.png");
    const std::string good = WritePicture(s.dir + "/good.png", 40, 30, 0x102030);
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(s.dir + "/run"));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(s.dir + "/config"));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    second.setProcessEnvironment(env);
    bool boxSeen = false;
    WhenModalShows([&](QWidget* box) {
        boxSeen = true;
        EXPECT_NE(qobject_cast<QMessageBox*>(box), nullptr);
        second.terminate();
        WaitUntil([&] { return second.state() == QProcess::NotRunning; });
        // The ended connection is noticed (and its socket freed) while the box is still up.
        QTest::qWait(50);
        PressButton(box, "OK");
    });
    second.start(QString::fromUtf8(KESTROVA_PROGRAM), {QString::fromStdString(bad), QString::fromStdString(good)});
    ASSERT_TRUE(second.waitForStarted(10000));
    ASSERT_TRUE(WaitUntil([&] { return boxSeen; }));
    // The queued open of the good file runs once the box has closed.
    WaitUntil([&] { return s.windowsOf(good).size() == 1u; });
    second.waitForFinished(10000);
    // The running program has its document as it was, and the good file beside it.
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->isModified());
    EXPECT_EQ(s.windowsOf(good).size(), 1u);
    EXPECT_EQ(s.form->drawWindows().size(), 2u);
}

// A handed-over path whose start has gone before the running program could answer is still opened
// (or warned about) exactly once, and a later hand-over is served as usual.
TEST(HandOver, PathOfAGoneStartIsOpenedOnce)
{
    HandOverSession s;
    const std::string png = WritePicture(s.dir + "/gone.png", 30, 20, 0x804020);
    // The start is its own thread, as another process: it reads the answer, sends the path and
    // is gone.
    const QString server =
        QString::fromStdString(s.dir + "/run/kestrova/instance-" + std::to_string(QCoreApplication::applicationPid()));
    std::atomic<int> sent{-1};
    std::thread gone([&] {
        QLocalSocket raw;
        raw.connectToServer(server);
        bool ok = raw.waitForConnected(2000);
        while (ok && raw.bytesAvailable() < 4) ok = raw.waitForReadyRead(2000);
        ok = ok && raw.read(4) == QByteArray("KV40");
        QByteArray rec(1, 'P');
        for (int i = 0; i < 4; ++i) rec.append(char((uint32_t(png.size()) >> (8 * i)) & 0xFF));
        rec.append(png.data(), qsizetype(png.size()));
        ok = ok && raw.write(rec) == rec.size() && raw.waitForBytesWritten(2000);
        raw.abort();
        sent = ok ? 1 : 0;
    });
    while (sent < 0) QApplication::processEvents(QEventLoop::AllEvents, 10);
    gone.join();
    ASSERT_EQ(sent, 1);
    WaitUntil([&] { return !s.windowsOf(png).empty(); });
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
    const std::string next = WritePicture(s.dir + "/next.png", 30, 20, 0x204080);
    SecondStart start({next});
    EXPECT_EQ(start.waitEnded(10000), 1);
    EXPECT_EQ(s.windowsOf(next).size(), 1u);
}

// Under each modal dialog the hand-over is answered at once and nothing opens; the picture opens
// when the dialog has closed.
TEST(HandOver, WaitsForTheModalDialogs)
{
    struct SCase {
        const char* name;
        std::function<void(HandOverSession&)> show;
    };
    const std::vector<SCase> cases = {
        {"image size", [](HandOverSession& s) { s.form->execute(kImgSize); }},
        {"preferences", [](HandOverSession& s) { s.form->execute(cmdEditPreferences); }},
        {"new document",
         [](HandOverSession& s) {
             s.form->setNewDocumentDialog(nullptr);
             s.form->execute(cmdFileNew);
         }},
        {"filter", [](HandOverSession& s) { s.form->execute(kFilterNoise); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        HandOverSession s;
        ASSERT_NE(s.newDocument(90, 60), nullptr);
        const std::string png = WritePicture(s.dir + "/handed.png", 40, 30, 0x102030);
        SUnderDialog seen;
        HandOverUnderNextDialog(s, png, seen);
        c.show(s);
        EXPECT_EQ(seen.handed, 1);
        EXPECT_EQ(seen.windows, 1u);
        EXPECT_TRUE(seen.waiting);
        WaitUntil([&] { return s.windowsOf(png).size() == 1u && s.form->waitingHandedOver().empty(); });
        EXPECT_EQ(s.windowsOf(png).size(), 1u);
        EXPECT_TRUE(s.form->waitingHandedOver().empty());
    }
}

// The report at the end of a playback is a modal dialog too.
TEST(HandOver, WaitsForThePlaybackReport)
{
    HandOverSession s;
    AppProfile().eventWait = 0;
    const std::string recording = s.dir + "/mixed.ke5";
    std::string failed;
    ASSERT_TRUE(WriteMixedRecording(recording, &failed)) << failed;
    const std::string png = WritePicture(s.dir + "/handed.png", 40, 30, 0x102030);
    SUnderDialog seen;
    HandOverUnderNextDialog(s, png, seen);
    ASSERT_NE(s.form->openFile(recording), nullptr);
    WaitUntil([&] { return seen.handed >= 0; });
    EXPECT_EQ(seen.handed, 1);
    EXPECT_EQ(seen.windows, 1u);
    WaitUntil([&] { return s.windowsOf(png).size() == 1u; });
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
}

// The file of a window whose filter dialog is open is handed over again and its reload accepted:
// the window and its dialog stay until the dialog is closed, then the reload runs.
TEST(HandOver, ReloadWaitsForTheWindowsFilterDialog)
{
    HandOverSession s;
    const std::string png = s.dir + "/f.png";
    QPointer<TDrawWindow> w = s.openChanged(png);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isModified());
    s.answers = {mrYes};
    SUnderDialog seen;
    HandOverUnderNextDialog(s, png, seen);
    s.form->execute(kFilterNoise);
    EXPECT_EQ(seen.handed, 1);
    EXPECT_EQ(seen.questions, 0u);
    WaitUntil([&] { return !w && s.windowsOf(png).size() == 1u; });
    // Reloaded once the dialog had closed: the old window gone, one fresh window of the file.
    EXPECT_EQ(s.questions.size(), 1u);
    EXPECT_FALSE(w);
    ASSERT_EQ(s.windowsOf(png).size(), 1u);
    EXPECT_FALSE(s.windowsOf(png)[0]->isModified());
}

// The save dialog of a window is up when its file is handed over and the reload accepted: the
// save is still written from the living window, and the handed-over file opens afterwards.
TEST(HandOver, SaveAsFinishesBeforeTheHandedOverFileOpens)
{
    HandOverSession s;
    const std::string png = s.dir + "/f.png";
    QPointer<TDrawWindow> w = s.openChanged(png);
    ASSERT_TRUE(w);
    s.answers = {mrYes};
    const std::string saved = s.dir + "/saved.kvi";
    SUnderDialog seen;
    s.form->setFileDialog([&](std::string& path, eFileDialogKind, const std::string&, const std::string&) {
        QDialog chooser(s.form.get());
        HandOverUnderNextDialog(s, png, seen);
        chooser.exec();
        path = saved;
        return true;
    });
    QTest::keyClick(s.form.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(seen.handed, 1);
    EXPECT_EQ(seen.questions, 0u);
    ASSERT_TRUE(w);
    EXPECT_TRUE(fs::exists(saved));
    EXPECT_EQ(w->filePath(), saved);
    WaitUntil([&] { return s.windowsOf(png).size() == 1u; });
    EXPECT_TRUE(w);
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
    EXPECT_EQ(s.windowsOf(saved).size(), 1u);
}

// A hand-over at the quit's transform question waits while the quit's questions are up; the save
// question cancelled, the document still has its changes and its mark, and the path is taken then:
// its reload is asked after the quit's questions, and no second window of it opens.
TEST(HandOver, QuitQuestionsKeepTheChangedMark)
{
    HandOverSession s;
    const std::string png = s.dir + "/d.png";
    QPointer<TDrawWindow> w = s.openChanged(png);
    ASSERT_TRUE(w);
    QTest::keyClick(s.form.get(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(w->isFreeTransform());
    GuiSession::drag(w, {QPoint(40, 30), QPoint(44, 33)});
    // The save question of the quit: cancel; the reload question after it: no.
    s.answers = {mrCancel, mrNo};
    std::unique_ptr<SecondStart> start;
    WhenModalShows([&](QWidget* box) {
        start = std::make_unique<SecondStart>(std::vector<std::string>{png});
        EXPECT_EQ(start->waitEnded(300), SecondStart::kWaiting);
        EXPECT_TRUE(s.questions.empty());
        PressButton(box, QString::fromUtf8("適用しない"));
    });
    EXPECT_FALSE(s.form->close());
    ASSERT_TRUE(start);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isModified());
    EXPECT_TRUE(w->windowTitle().contains('*')) << w->windowTitle().toStdString();
    EXPECT_EQ(start->waitEnded(10000), 1);
    // The reload question came after the quit's questions and was answered no.
    ASSERT_EQ(s.questions.size(), 2u);
    ASSERT_EQ(s.windowsOf(png).size(), 1u);
    EXPECT_TRUE(w->isModified());
}

// A path handed over while the quit's save question is up is not taken: the program quits without
// it, and its start, once the program has ended, runs as the program with it.
TEST(HandOver, APathHandedOverDuringTheQuitGoesBackToItsStart)
{
    HandOverSession s;
    QPointer<TDrawWindow> w = s.openChanged(s.dir + "/d.png");
    ASSERT_TRUE(w);
    const std::string png = WritePicture(s.dir + "/handed.png", 40, 30, 0x102030);
    s.answers = {mrNo};
    std::unique_ptr<SecondStart> start;
    bool asked = false;
    SetConfirmBox([&](std::string_view t, eConfirmButtons) {
        asked = true;
        s.questions.emplace_back(t);
        start = std::make_unique<SecondStart>(std::vector<std::string>{png});
        EXPECT_EQ(start->waitEnded(300), SecondStart::kWaiting);
        return int(mrNo);
    });
    EXPECT_TRUE(s.form->close());
    ASSERT_TRUE(asked);
    // Nothing is to come: a moment for what would wrongly open.
    QTest::qWait(200);
    EXPECT_TRUE(s.windowsOf(png).empty());
    EXPECT_EQ(start->waitEnded(100), SecondStart::kWaiting);
    s.endProgram();
    EXPECT_EQ(start->waitEnded(10000), 0);
    EXPECT_EQ(start->paths(), std::vector<std::string>{png});
}

// A path handed over while the File menu is open waits for the menu, and its Exit is chosen at
// once: the path was answered as taken, so it opens, and the program stays to be quit again.
TEST(HandOver, APathWaitingBehindTheMenuIsNotDroppedByItsExit)
{
    HandOverSession s;
    const std::string png = WritePicture(s.dir + "/handed.png", 40, 30, 0x102030);
    QMenuBar* bar = s.form->menuBar();
    QAction* fileMenu = bar->actions().front();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileMenu).center());
    QMenu* file = fileMenu->menu();
    ASSERT_TRUE(file->isVisible());
    {
        SecondStart start({png});
        EXPECT_EQ(start.waitEnded(10000), 1);
    }
    ASSERT_EQ(s.form->waitingHandedOver().size(), 1u);
    QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(s.form->action(cmdFileExit)).center());
    WaitUntil([&] { return s.windowsOf(png).size() == 1u; });
    EXPECT_TRUE(s.form->isVisible());
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
}

// A file opened by a path relative to the working folder (the command line's) is the document a
// second start hands over by its absolute path: its reload is asked, no second window opens.
TEST(HandOver, ARelativePathNamesTheSameDocument)
{
    HandOverSession s;
    const std::string png = WritePicture(s.dir + "/files/r.png", 40, 30, 0x406080);
    const fs::path before = fs::current_path();
    fs::current_path(s.dir);
    QPointer<TDrawWindow> w = s.form->openFile("files/../files/r.png");
    fs::current_path(before);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->filePath(), png);
    GuiSession::drag(w, {QPoint(10, 10), QPoint(30, 20)});
    s.answers = {mrNo};
    SecondStart start({png});
    EXPECT_EQ(start.waitEnded(10000), 1);
    EXPECT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.form->drawWindows().size(), 1u);
}

// A reload asked for a window that cannot close (it is closing already) keeps the window, its
// changes and its mark, and opens no second window of the file.
TEST(HandOver, ReloadOfAWindowThatStaysKeepsItsChanges)
{
    HandOverSession s;
    const std::string png = s.dir + "/d.png";
    QPointer<TDrawWindow> w = s.openChanged(png);
    ASSERT_TRUE(w);
    // The close's save question opens the same file again, whose reload is accepted; then the
    // close is cancelled.
    bool reopened = false;
    SetConfirmBox([&](std::string_view t, eConfirmButtons) {
        s.questions.emplace_back(t);
        if (!reopened) {
            reopened = true;
            EXPECT_EQ(s.form->openFile(png), w.data());
            return int(mrCancel);
        }
        return int(mrYes);
    });
    EXPECT_FALSE(w->close());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isModified());
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
}

// A start waits for as long as the running program's question about its path stays open, and then
// ends as a start whose path was taken: it never goes on as a second program.
TEST(HandOver, AStartWaitsForTheQuestionAboutItsPath)
{
    HandOverSession s;
    const std::string png = s.dir + "/slow.png";
    ASSERT_TRUE(s.openChanged(png));
    std::unique_ptr<SecondStart> start;
    int whileAsked = 0;
    SetConfirmBox([&](std::string_view t, eConfirmButtons) {
        s.questions.emplace_back(t);
        whileAsked = start->waitEnded(300);
        return int(mrNo);
    });
    start = std::make_unique<SecondStart>(std::vector<std::string>{png});
    EXPECT_EQ(start->waitEnded(10000), 1);
    EXPECT_EQ(whileAsked, SecondStart::kWaiting);
    EXPECT_EQ(s.questions.size(), 1u);
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
}

// A start with several paths: the first one's warning stays up long, and every path after it is
// still delivered and opened, in order, once it has been answered.
TEST(HandOver, EveryPathOfAStartOpensAfterALongWarning)
{
    HandOverSession s;
    s.realWarnings();
    const std::string missing = s.dir + "/missing.png";
    const std::string good = WritePicture(s.dir + "/good.png", 40, 30, 0x102030);
    std::unique_ptr<SecondStart> start;
    bool warned = false;
    WhenModalShows([&](QWidget* box) {
        warned = true;
        EXPECT_NE(qobject_cast<QMessageBox*>(box), nullptr);
        EXPECT_EQ(start->waitEnded(300), SecondStart::kWaiting);
        EXPECT_TRUE(s.windowsOf(good).empty());
        PressButton(box, "OK");
    });
    start = std::make_unique<SecondStart>(std::vector<std::string>{missing, good});
    EXPECT_EQ(start->waitEnded(10000), 1);
    EXPECT_TRUE(warned);
    EXPECT_EQ(s.windowsOf(good).size(), 1u);
}

// A file handed over to the program minimised from maximised brings it back maximised, as the
// window manager's own restore does.
TEST(HandOver, AMinimisedMaximisedWindowComesBackMaximised)
{
    HandOverSession s;
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    const QSize normal = s.form->size();
    s.form->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return s.form->isMaximized() && s.form->size() != normal; }));
    const QSize maximised = s.form->size();
    s.form->showMinimized();
    ASSERT_TRUE(WaitUntil([&] { return s.form->isMinimized(); }));
    const std::string png = WritePicture(s.dir + "/a.png", 40, 30, 0x336699);
    SecondStart start({png});
    EXPECT_EQ(start.waitEnded(10000), 1);
    EXPECT_EQ(s.windowsOf(png).size(), 1u);
    EXPECT_FALSE(s.form->isMinimized());
    EXPECT_TRUE(s.form->isMaximized());
    EXPECT_TRUE(WaitUntil([&] { return s.form->size() == maximised; }))
        << s.form->width() << " x " << s.form->height();
}

// One warning for each dropped file that opens no window: the open's own where it names the cause,
// else the drop's.
TEST(DroppedFiles, OneWarningForEachFileThatDoesNotOpen)
{
    struct SCase {
        const char* name;
        std::string bytes;
        const char* expected;
    };
    const std::string psd16 = std::string("8BPS\0\1\0\0\0\0\0\0\0\3\0\0\0\x10\0\0\0\x10\0\x10\0\3", 26) + std::string(16, '\0');
    const std::vector<SCase> cases = {
        {"damaged.png", "", "画像ファイルを開くことができませんでした"},
        {"short.bmp", "BM\x10\0\0\0", nullptr},
        {"deep.psd", psd16, nullptr},
        {"picture.gif", "GIF89a", "未対応の形式です"},
        {"empty.wpb", "WP", "画像ファイルを開くことができませんでした"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        GuiSession s;
        const std::string path = s.dir + "/" + c.name;
        if (std::string(c.name) == "damaged.png")
            WriteDamagedPicture(path);
        else
            std::ofstream(path, std::ios::binary) << c.bytes;
        s.form->openDroppedFiles({path});
        EXPECT_TRUE(s.form->drawWindows().empty());
        ASSERT_EQ(s.warnings.size(), 1u);
        if (c.expected) {
            EXPECT_NE(s.warnings[0].find(c.expected), std::string::npos) << s.warnings[0];
        }
    }
}

}  // namespace
