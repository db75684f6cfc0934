// The quit with several documents open, as a person does it: pictures opened through the program's
// own open path and painted with the mouse, Ctrl+Q or the window's close box through the window
// system, and each save question answered on the program's own message box. Every document is
// asked before any closes, so that a Cancel leaves them all open, as they were, and still painting.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <qpa/qwindowsysteminterface.h>

#include "palette/ui/tool_form.h"
#include "platform/sablewick_image.h"
#include "shell/ui/message_boxes_ui.h"
#include "tests/shell/canvas_session.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPictureColour = 0x406080u;

// Answers each message box as it shows, in order, by a click on its button; a box past the
// answers given is cancelled, so that a quit that asks more than it should still ends.
class TBoxAnswers {
public:
    // before runs as each box shows, with its number, before it is answered.
    explicit TBoxAnswers(std::vector<QMessageBox::StandardButton> answers,
                         std::function<void(size_t)> before = nullptr)
        : m_answers(std::move(answers)), m_before(std::move(before))
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { answerShownBox(); });
        m_poll.start();
    }
    // The texts of the boxes answered, in order.
    const std::vector<std::string>& texts() const { return m_texts; }

private:
    void answerShownBox()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box == m_answered) return;
        m_answered = box;
        m_texts.push_back(box->text().toStdString());
        const size_t i = m_texts.size() - 1;
        if (m_before) m_before(i);
        QAbstractButton* b = box->button(i < m_answers.size() ? m_answers[i] : QMessageBox::Cancel);
        if (b == nullptr) {
            ADD_FAILURE() << "no such button on " << box->text().toStdString();
            box->reject();
            return;
        }
        QWindow* win = box->windowHandle();
        const QPoint at = b->mapTo(box, b->rect().center());
        QTest::mouseClick(win, Qt::LeftButton, {}, at);
    }
    std::vector<QMessageBox::StandardButton> m_answers;
    std::function<void(size_t)> m_before;
    std::vector<std::string> m_texts;
    QPointer<QMessageBox> m_answered;
    QTimer m_poll;
};

struct SQuitSession : GuiSession {
    std::string pathA, pathB, pathC;
    QPointer<TDrawWindow> a, b, c;

    // A and B painted on, C as it was opened (before the others when cleanFirst); the boxes are
    // the program's own.
    explicit SQuitSession(bool cleanFirst = false)
    {
        InstallMessageBoxes(form.get());
        (void)palette();
        pathA = writePicture("A.png");
        pathB = writePicture("B.png");
        pathC = writePicture("C.png");
        if (cleanFirst) c = form->openFile(pathC);
        a = form->openFile(pathA);
        b = form->openFile(pathB);
        if (!cleanFirst) c = form->openFile(pathC);
        // The save question's Yes saves under a name of its own beside the picture.
        form->setFileDialog([this](std::string& path, eFileDialogKind, const std::string& proposed,
                                   const std::string&) {
            path = dir + "/saved_" + proposed;
            return true;
        });
        if (a) stroke(a, 10);
        if (b) stroke(b, 30);
    }

    std::string writePicture(const std::string& name) const
    {
        const int32_t w = 80, h = 60;
        std::vector<uint32_t> px(size_t(w) * size_t(h), 0xFF000000u | kPictureColour);
        const std::string path = dir + "/" + name;
        EXPECT_EQ(sablewick::EncodePNG(path, px.data(), w, h, w, {}), 0);
        return path;
    }

    // A mouse stroke across the picture at row y, through the window system on the main window,
    // and the picture it leaves once the merge thread has composed it.
    static void stroke(TDrawWindow* w, int y)
    {
        w->mdiArea()->setActiveSubWindow(w);
        QApplication::processEvents();
        QWidget* top = w->window();
        QWindow* win = top->windowHandle();
        auto at = [&](float x) { return w->canvas()->mapTo(top, V(w, x, float(y))); };
        QTest::mousePress(win, Qt::LeftButton, {}, at(10));
        for (float x = 20; x <= 70; x += 10) QTest::mouseMove(win, at(x));
        QTest::mouseRelease(win, Qt::LeftButton, {}, at(70));
        EXPECT_TRUE(settle(w));
    }

    static bool paintedAt(TDrawWindow* w, int y) { return PixelAt(w, 40, y) != kPictureColour; }

    // Ctrl+Q as the keyboard gives it to the main window.
    bool quitByKey()
    {
        form->activateWindow();
        QApplication::processEvents();
        QTest::keyClick(form->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        QApplication::processEvents();
        return !form->isVisible();
    }

    // The window's close box, as the window manager asks.
    bool quitByCloseBox()
    {
        const bool closed = QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(
            form->windowHandle());
        QApplication::processEvents();
        return closed && !form->isVisible();
    }

    std::vector<QPointer<TDrawWindow>> documents() const { return {a, b, c}; }

    // The close box pressed (or the session ending) while something of the quit is up: the program
    // goes on, nothing has closed, and the box or dialog up is still the one in front.
    void closeRequestMeanwhile(bool sessionEnds, const char* what)
    {
        QWidget* up = QApplication::activeModalWidget();
        // What the toolkit answers says little: a close it drops under a modal box counts as taken.
        if (sessionEnds)
            QWindowSystemInterface::handleApplicationTermination<QWindowSystemInterface::SynchronousDelivery>();
        else
            QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::SynchronousDelivery>(form->windowHandle());
        QApplication::processEvents();
        EXPECT_TRUE(form->isVisible() && form->windowHandle()->handle() != nullptr) << what;
        EXPECT_EQ(form->drawWindows().size(), 3u) << what;
        EXPECT_EQ(QApplication::activeModalWidget(), up) << what;
        EXPECT_TRUE(up == nullptr || up->isVisible()) << what;
    }
};

// Cancel on a question (the first, or the second after No on the first): the quit is called off
// there, every document stays open with its changes, and a stroke paints in each.
TEST(QuitQuestions, CancelKeepsEveryDocumentOpen)
{
    struct SCase {
        const char* what;
        std::vector<QMessageBox::StandardButton> answers;
        bool byKey;
    } cases[] = {
        {"Cancel on the first, Ctrl+Q", {QMessageBox::Cancel}, true},
        {"No on the first, Cancel on the second, the close box", {QMessageBox::No, QMessageBox::Cancel}, false},
    };
    for (const SCase& t : cases) {
        SQuitSession s;
        ASSERT_TRUE(s.a && s.b && s.c) << t.what;
        ASSERT_TRUE(SQuitSession::paintedAt(s.a, 10) && SQuitSession::paintedAt(s.b, 30)) << t.what;
        bool ended = false;
        std::vector<std::string> asked;
        {
            TBoxAnswers answers(t.answers);
            ended = t.byKey ? s.quitByKey() : s.quitByCloseBox();
            asked = answers.texts();
        }
        EXPECT_FALSE(ended) << t.what;
        // Nobody is asked past the Cancel, and nothing has closed.
        EXPECT_EQ(asked.size(), t.answers.size()) << t.what;
        const char* names[] = {"A.png", "B.png"};
        for (size_t i = 0; i < std::min<size_t>(asked.size(), 2); ++i)
            EXPECT_NE(asked[i].find(names[i]), std::string::npos) << asked[i];
        ASSERT_TRUE(s.a && s.b && s.c) << t.what << ": a document has closed";
        EXPECT_EQ(s.form->drawWindows().size(), 3u) << t.what;
        EXPECT_TRUE(s.a->isModified() && s.b->isModified()) << t.what;
        EXPECT_FALSE(s.c->isModified()) << t.what;
        EXPECT_TRUE(SQuitSession::paintedAt(s.a, 10)) << t.what;
        EXPECT_TRUE(SQuitSession::paintedAt(s.b, 30)) << t.what;
        EXPECT_FALSE(fs::exists(s.dir + "/saved_A.png")) << t.what;
        for (const QPointer<TDrawWindow>& w : s.documents()) {
            ASSERT_FALSE(SQuitSession::paintedAt(w, 50)) << t.what;
            SQuitSession::stroke(w, 50);
            EXPECT_TRUE(SQuitSession::paintedAt(w, 50)) << t.what << ": " << w->windowTitle().toStdString();
        }
    }
}

// Yes on both questions: each changed document is saved with its stroke, and the program ends.
TEST(QuitQuestions, YesOnEverySaveEndsTheProgram)
{
    SQuitSession s;
    ASSERT_TRUE(s.a && s.b && s.c);
    std::vector<std::string> asked;
    bool ended = false;
    {
        // Each save tells that the picture was saved.
        TBoxAnswers answers({QMessageBox::Yes, QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Ok});
        ended = s.quitByKey();
        asked = answers.texts();
    }
    EXPECT_TRUE(ended);
    EXPECT_EQ(asked.size(), 4u);
    EXPECT_TRUE(s.form->drawWindows().empty());
    for (const auto& [name, row] : {std::pair{"saved_A.png", 10}, std::pair{"saved_B.png", 30}}) {
        sablewick::DecodedImage saved;
        ASSERT_EQ(sablewick::DecodePNG(s.dir + "/" + name, saved), 0) << name;
        ASSERT_EQ(saved.width, 80);
        EXPECT_NE(saved.pixels[size_t(row) * 80 + 40] & 0xFFFFFFu, kPictureColour) << name;
        EXPECT_EQ(saved.pixels[size_t(row + 20) * 80 + 40] & 0xFFFFFFu, kPictureColour) << name;
    }
    EXPECT_FALSE(fs::exists(s.dir + "/saved_C.png"));
}

// The close box pressed while a quit begun by Ctrl+Q asks (its first question, the save dialog of a Yes,
// a quit asked again after a Cancel) joins that quit, and so does the session's end: the program and
// the question wait, and the answers act as without it.
TEST(QuitQuestions, ACloseRequestDuringAQuitJoinsIt)
{
    using B = QMessageBox;
    struct SCase {
        const char* what;
        std::vector<B::StandardButton> answers;
        bool duringSaveDialog, cancelledBefore, sessionEnds, ends;
    } cases[] = {
        {"the close box at the first question, then Cancel", {B::Cancel}, false, false, false, false},
        {"the close box at the first question, then No and Yes", {B::No, B::Yes, B::Ok}, false, false, false, true},
        {"the close box in the save dialog of Yes, then No", {B::Yes, B::Ok, B::No}, true, false, false, true},
        {"the close box at the first question of a second quit, then No and Cancel", {B::No, B::Cancel}, false, true,
         false, false},
        {"the session's end at the first question, then No and No", {B::No, B::No}, false, false, true, true},
    };
    for (const SCase& t : cases) {
        SQuitSession s;
        ASSERT_TRUE(s.a && s.b && s.c) << t.what;
        if (t.cancelledBefore) {
            TBoxAnswers answers({B::Cancel});
            ASSERT_FALSE(s.quitByKey()) << t.what;
        }
        if (t.duringSaveDialog)
            s.form->setFileDialog([&](std::string& path, eFileDialogKind, const std::string& proposed,
                                      const std::string&) {
                s.closeRequestMeanwhile(t.sessionEnds, t.what);
                path = s.dir + "/saved_" + proposed;
                return true;
            });
        bool ended = false;
        std::vector<std::string> asked;
        {
            TBoxAnswers answers(t.answers, [&](size_t i) {
                if (i == 0 && !t.duringSaveDialog) s.closeRequestMeanwhile(t.sessionEnds, t.what);
            });
            ended = s.quitByKey();
            asked = answers.texts();
        }
        EXPECT_EQ(ended, t.ends) << t.what;
        EXPECT_EQ(asked.size(), t.answers.size()) << t.what;
        const bool savedA = t.answers[0] == B::Yes, savedB = t.answers.size() > 1 && t.answers[1] == B::Yes;
        EXPECT_EQ(fs::exists(s.dir + "/saved_A.png"), savedA) << t.what;
        EXPECT_EQ(fs::exists(s.dir + "/saved_B.png"), savedB) << t.what;
        if (t.ends) {
            EXPECT_TRUE(s.form->drawWindows().empty()) << t.what;
            continue;
        }
        ASSERT_TRUE(s.a && s.b && s.c) << t.what << ": a document has closed";
        EXPECT_TRUE(s.a->isModified() && s.b->isModified()) << t.what;
        EXPECT_TRUE(SQuitSession::paintedAt(s.a, 10) && SQuitSession::paintedAt(s.b, 30)) << t.what;
    }
}

// A close request while a document's own close question is up (Ctrl+W) waits for that question: the
// program and the question stay, and its No closes that document alone.
TEST(QuitQuestions, ACloseRequestDuringADocumentsQuestionWaitsForIt)
{
    for (const bool sessionEnds : {false, true}) {
        const char* what = sessionEnds ? "the session's end" : "the close box";
        SQuitSession s;
        ASSERT_TRUE(s.a && s.b && s.c) << what;
        s.form->activateWindow();
        s.a->mdiArea()->setActiveSubWindow(s.a);
        QApplication::processEvents();
        std::vector<std::string> asked;
        {
            TBoxAnswers answers({QMessageBox::No}, [&](size_t) { s.closeRequestMeanwhile(sessionEnds, what); });
            QTest::keyClick(s.form->windowHandle(), Qt::Key_W, Qt::ControlModifier);
            QApplication::processEvents();
            asked = answers.texts();
        }
        ASSERT_EQ(asked.size(), 1u) << what;
        EXPECT_NE(asked[0].find("A.png"), std::string::npos) << asked[0];
        EXPECT_FALSE(s.a) << what;
        EXPECT_TRUE(s.b && s.c && s.b->isModified()) << what;
        EXPECT_TRUE(s.form->isVisible()) << what;
    }
}

// A document that had nothing to save when it was asked and changes while a later question is up
// (a recording it plays goes on under the box) is asked again before anything closes.
TEST(QuitQuestions, ADocumentChangedUnderALaterQuestionIsAskedAgain)
{
    SQuitSession s(true);
    ASSERT_TRUE(s.a && s.b && s.c);
    std::vector<std::string> asked;
    bool ended = false;
    {
        TBoxAnswers answers({QMessageBox::No, QMessageBox::No, QMessageBox::Cancel}, [&](size_t i) {
            if (i == 0) {
                EXPECT_TRUE(s.c->changePaperColor(0x00FF00u));
            }
        });
        ended = s.quitByKey();
        asked = answers.texts();
    }
    EXPECT_FALSE(ended);
    ASSERT_TRUE(s.a && s.b && s.c) << "a document has closed";
    EXPECT_TRUE(s.c->isModified());
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_NE(asked[2].find("C.png"), std::string::npos) << asked[2];
}

// A free transform begun on a document with nothing to save is still under way after a Cancel on
// a later document's question: the quit drops it only as the window closes.
TEST(QuitQuestions, ATransformOfAnUnchangedDocumentOutlivesACancel)
{
    SQuitSession s(true);
    ASSERT_TRUE(s.a && s.b && s.c);
    s.c->mdiArea()->setActiveSubWindow(s.c);
    QApplication::processEvents();
    QTest::keyClick(s.form->windowHandle(), Qt::Key_T, Qt::ControlModifier);
    ASSERT_TRUE(s.c->isFreeTransform());
    ASSERT_FALSE(s.c->isModified());
    {
        TBoxAnswers answers({QMessageBox::Cancel});
        EXPECT_FALSE(s.quitByKey());
    }
    ASSERT_TRUE(s.a && s.b && s.c);
    EXPECT_TRUE(s.c->isFreeTransform());
}

// The palette's changed brush set is asked about after the documents, and its Cancel calls the quit
// off as theirs does: the documents whose questions were answered No are still open and changed.
TEST(QuitQuestions, CancelOnThePresetQuestionKeepsTheDocuments)
{
    CAppProfile& prof = AppProfile();
    const CAppProfile kept = prof;
    {
        SQuitSession s;
        ASSERT_TRUE(s.a && s.b && s.c);
        prof.PresetSaveAsQuit = 0;
        s.palette()->Presets().PenMtdMngr().setModified(true);
        std::vector<std::string> asked;
        {
            TBoxAnswers answers({QMessageBox::No, QMessageBox::No, QMessageBox::Cancel});
            EXPECT_FALSE(s.quitByKey());
            asked = answers.texts();
        }
        ASSERT_TRUE(s.a && s.b && s.c) << "a document has closed";
        EXPECT_TRUE(s.a->isModified() && s.b->isModified());
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_NE(asked[2].find("ブラシ集"), std::string::npos) << asked[2];
    }
    prof = kept;
}

}  // namespace
