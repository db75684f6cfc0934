// Where the program's questions and warnings open: over the main window and centred on it,
// whichever palette or pane window had the focus last, and in front of a dialog that is open.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <fstream>

#include "controls/ui/dock_float_form.h"
#include "palette/ui/option_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/message_boxes_ui.h"
#include "tests/shell/gui_fixture.h"

namespace {

struct SSeenBox {
    QWidget* parent = nullptr;
    QPoint centre;
};

// The next question, once it shows, looked at and answered with Cancel.
void SeeAndCancel(SSeenBox& seen)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, &seen, tries = 0]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr && ++tries < 2000) return;
        poll->stop();
        poll->deleteLater();
        ASSERT_NE(box, nullptr) << "no question was shown";
        seen.parent = box->parentWidget();
        seen.centre = box->frameGeometry().center();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    poll->start();
}

// A session whose boxes are the program's own, with a document and the palette's panes.
struct SBoxSession {
    GuiSession s;
    TDrawWindow* w = nullptr;
    TPalettePanes* panes = nullptr;
    void SetUp()
    {
        InstallMessageBoxes(s.form.get());
        w = s.newDocument(64, 48);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(s.palette(), nullptr);
        panes = WaitForPanes(*s.form);
        ASSERT_NE(panes, nullptr);
        ASSERT_GT(panes->manager().Count(), 0);
    }
};

TEST(MessageBoxes, TheSaveQuestionOpensCentredOverTheMainWindow)
{
    SBoxSession b;
    ASSERT_NO_FATAL_FAILURE(b.SetUp());
    GuiSession& s = b.s;
    TDrawWindow* w = b.w;
    TPalettePanes* panes = b.panes;
    const std::pair<const char*, QWidget*> palettes[] = {{"tool palette", s.palette()},
                                                         {"pane window", panes->manager().GetForm(0)}};
    for (const auto& [name, palette] : palettes) {
        SCOPED_TRACE(name);
        ASSERT_NE(palette, nullptr);
        w->setModified(true);
        palette->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), palette);
        SSeenBox seen;
        SeeAndCancel(seen);
        EXPECT_FALSE(s.form->close());  // the question cancelled keeps the program
        EXPECT_EQ(seen.parent, s.form.get());
        const QPoint d = seen.centre - s.form->frameGeometry().center();
        EXPECT_LE(d.manhattanLength(), 2) << d.x() << "," << d.y();
        ASSERT_EQ(s.form->drawWindows().size(), 1u);
    }
    // An open dialog keeps its questions in front of it.
    QDialog dlg(s.form.get());
    SSeenBox seen;
    WhenModalShows([&](QWidget*) {
        SeeAndCancel(seen);
        EXPECT_EQ(ConfirmYesNoCancel("?"), mrCancel);
        dlg.reject();
    });
    dlg.exec();
    EXPECT_EQ(seen.parent, &dlg);
}

// A save that fails after its file dialog closed warns over the main window, wherever the window
// manager has put the focus meanwhile (on the option pane, say); a warning raised inside an open
// dialog stays in front of it.
TEST(MessageBoxes, AFailedSaveWarnsCentredOverTheMainWindow)
{
    SBoxSession b;
    ASSERT_NO_FATAL_FAILURE(b.SetUp());
    GuiSession& s = b.s;
    TPalettePanes* panes = b.panes;
    const std::string pipe = s.dir + "/pipe.png";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    const std::pair<const char*, QWidget*> focused[] = {{"tool palette", s.palette()},
                                                        {"option pane", s.palette()->OptionView()->window()},
                                                        {"pane window", panes->manager().GetForm(0)}};
    for (const auto& [name, window] : focused) {
        SCOPED_TRACE(name);
        ASSERT_NE(window, nullptr);
        window->activateWindow();
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeWindow(), window);
        s.nextPath = pipe;
        SSeenBox seen;
        SeeAndCancel(seen);
        s.form->execute(cmdFileSaveAs);
        EXPECT_EQ(seen.parent, s.form.get());
        const QPoint d = seen.centre - s.form->frameGeometry().center();
        EXPECT_LE(d.manhattanLength(), 2) << d.x() << "," << d.y();
    }
    QDialog dlg(s.form.get());
    SSeenBox seen;
    WhenModalShows([&](QWidget*) {
        SeeAndCancel(seen);
        ShowWarningMessage("!");
        dlg.reject();
    });
    dlg.exec();
    EXPECT_EQ(seen.parent, &dlg);
}

// The message of a box, as laid out: whether the text after the name at its start ("ציור
// ראשון.kvi ...") follows the name to its right, as it does in a paragraph read left to right.
bool MessageFollowsTheName(QMessageBox& box, std::string& text)
{
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (label == nullptr) return false;
    text = label->text().toStdString();
    const QTextDocument* doc = label->findChild<QTextDocument*>();
    if (doc == nullptr) return false;
    const QTextBlock first = doc->firstBlock();
    const QTextLayout* layout = first.layout();
    const qsizetype after = first.text().indexOf(QStringLiteral("kvi"));
    if (layout == nullptr || layout->lineCount() == 0 || after < 2) return false;
    const QTextLine line = layout->lineForTextPosition(1);
    return line.cursorToX(int(after)) > line.cursorToX(1);
}

// Polls for a message box over whatever is modal now, hands it to `seen` and answers it with No
// (or OK).
void WhenBoxShows(std::function<void(QMessageBox&)> seen)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, seen, tries = 0]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if ((box == nullptr || !box->isVisible()) && ++tries < 2000) return;
        poll->stop();
        poll->deleteLater();
        if (box == nullptr) {
            ADD_FAILURE() << "no box was shown";
            return;
        }
        seen(*box);
        QAbstractButton* no = box->button(QMessageBox::No);
        (no != nullptr ? no : box->button(QMessageBox::Ok))->click();
    });
    poll->start();
}

// The interface reads left to right: a document named in Hebrew keeps the question about its file
// and the file dialog's name field reading left to right, the name first, from the left edge; so
// does a warning of the program's own that names it.
TEST(MessageBoxes, ANameInARightToLeftScriptLeavesTheTextLeftToRight)
{
    GuiSession s;
    const std::string name = "ציור ראשון";
    s.newDoc.Name = name;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(w, nullptr);
    const std::string existing = s.dir + "/" + name + ".kvi";
    std::ofstream(existing) << "kept";
    // The program's own file dialog and its question.
    s.form->setFileDialog(nullptr);
    bool fieldFromLeft = false, asked = false, follows = false;
    std::string question;
    WhenModalShows([&](QWidget* modal) {
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dlg, nullptr);
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        dlg->setDirectory(QString::fromStdString(s.dir));
        field->setText(QString::fromStdString(name + ".kvi"));
        field->setCursorPosition(0);
        // The field places its text as it paints.
        (void)field->grab();
        fieldFromLeft = field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x() < field->width() / 4;
        WhenBoxShows([&](QMessageBox& box) {
            asked = true;
            follows = MessageFollowsTheName(box, question);
        });
        QTest::keyClick(field, Qt::Key_Return);
        dlg->reject();
    });
    EXPECT_FALSE(w->doSaveAs());
    EXPECT_TRUE(fieldFromLeft);
    ASSERT_TRUE(asked);
    EXPECT_NE(question.find(name + ".kvi"), std::string::npos) << question;
    EXPECT_TRUE(follows) << question;
    std::ifstream in(existing);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");

    InstallMessageBoxes(s.form.get());
    asked = follows = false;
    WhenBoxShows([&](QMessageBox& box) {
        asked = true;
        follows = MessageFollowsTheName(box, question);
    });
    ShowWarningMessage(name + ".kvi の保存に失敗しました");
    ASSERT_TRUE(asked);
    EXPECT_TRUE(follows) << question;
}

// Every warning, the free transform's question among them, carries the warning caption with the
// program's title in brackets.
TEST(MessageBoxes, WarningsAndTheTransformQuestionAreCaptionedAsWarnings)
{
    SBoxSession b;
    ASSERT_NO_FATAL_FAILURE(b.SetUp());
    const QString caption = QString::fromUtf8("警告 (Kestrova 5.5)");
    QString seen;
    WhenBoxShows([&](QMessageBox& box) { seen = box.windowTitle(); });
    ShowWarningMessage("!");
    EXPECT_EQ(seen, caption);
    ASSERT_TRUE(b.w->transformLayer());
    seen.clear();
    WhenModalShows([&](QWidget* box) {
        seen = box->windowTitle();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(b.w->showTransformEndDialog(), mrCancel);
    EXPECT_EQ(seen, caption);
    EXPECT_TRUE(b.w->isFreeTransform());
}

}  // namespace
