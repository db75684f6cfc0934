// The main window's smaller roads: the Window menu's list of documents, the arrangement of the
// minimised windows, the help file and the web pages; a double click on the empty document area, a
// click on the tablet panel, tool keys typed in the palette's windows, the about box with a font
// sized in pixels, and a file handed over while a dialog is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QTest>

#include <string>
#include <vector>

#include "controls/ui/dock_float_form.h"
#include "controls/ui/layer_list_view.h"
#include "palette/ui/palette_panes.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/shell_open.h"
#include "tests/shell/gui_fixture.h"

namespace {

std::string WritePicture(const GuiSession& s, const char* name)
{
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(QColor(20, 120, 220));
    const std::string path = s.dir + "/" + name;
    return img.save(QString::fromStdString(path)) ? path : std::string();
}

// The entries of the window list, as the Window menu shows them when it opens.
std::vector<QAction*> WindowList(TMainForm& f)
{
    QMenu* docs = f.documentsMenu();
    emit docs->aboutToShow();
    std::vector<QAction*> items;
    bool afterRule = false;
    for (QAction* a : docs->actions()) {
        if (a->isSeparator())
            afterRule = true;
        else if (afterRule)
            items.push_back(a);
    }
    return items;
}

TEST(WindowMenu, ListsTheDocumentsAndBringsTheChosenOneForward)
{
    GuiSession s;
    std::vector<TDrawWindow*> wins;
    for (int i = 0; i < 3; ++i) wins.push_back(s.newDocument(64, 48));
    ASSERT_NE(s.form->documentsMenu(), nullptr);
    std::vector<QAction*> items = WindowList(*s.form);
    ASSERT_EQ(items.size(), 3u);
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text(), QStringLiteral("&%1 ").arg(i + 1) + wins[i]->windowTitle()) << i;
        EXPECT_EQ(items[i]->isChecked(), i == 2) << i;
    }
    // The first one, minimised and hidden behind the others, comes back as it was.
    wins[0]->showMinimized();
    items[0]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(s.form->AC(), wins[0]);
    EXPECT_FALSE(wins[0]->isMinimized());
    items = WindowList(*s.form);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0]->isChecked());
    EXPECT_FALSE(items[2]->isChecked());
    // Nine at most, however many are open.
    for (int i = 0; i < 8; ++i) s.newDocument(16, 16);
    EXPECT_EQ(WindowList(*s.form).size(), 9u);
}

TEST(WindowMenu, ArrangeIconsLinesUpTheMinimisedWindowsAndLeavesTheOthers)
{
    GuiSession s;
    std::vector<TDrawWindow*> wins;
    for (int i = 0; i < 3; ++i) wins.push_back(s.newDocument(80, 60));
    wins[2]->setGeometry(30, 40, 200, 150);
    wins[0]->showMinimized();
    wins[1]->showMinimized();
    wins[0]->move(150, 90);
    QApplication::processEvents();
    const QRect normal = wins[2]->geometry();
    const QSize icon = wins[0]->size();
    s.form->updateActions();
    QAction* arrange = s.form->actionByName(QStringLiteral("actWindowArrange"));
    ASSERT_TRUE(arrange->isEnabled());
    arrange->trigger();
    QApplication::processEvents();
    const int bottom = s.form->mdiArea()->viewport()->height() - icon.height();
    EXPECT_EQ(wins[0]->pos(), QPoint(0, bottom));
    EXPECT_EQ(wins[1]->pos(), QPoint(icon.width(), bottom));
    EXPECT_TRUE(wins[0]->isMinimized());
    EXPECT_EQ(wins[2]->geometry(), normal);
}

TEST(WindowMenu, TheHelpFileThatCannotBeShownIsReported)
{
    GuiSession s;
    // The test program has no help folder beside it.
    const std::string path = QCoreApplication::applicationDirPath().toStdString() + "/help/index.html";
    ASSERT_FALSE(std::filesystem::exists(path));
    QAction* help = s.form->actionByName(QStringLiteral("actOpenHtmlHelp"));
    ASSERT_NE(help, nullptr);
    s.form->updateActions();
    EXPECT_TRUE(help->isEnabled());
    help->trigger();
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0], "ヘルプファイルの表示に失敗しました\r   file = " + path);
}

TEST(WindowMenu, TheWebPagesThatCannotBeShownAreNamed)
{
    GuiSession s;
    // No browser on the desktop: each entry says which page did not open.
    std::vector<std::string> asked;
    bool opens = false;
    SetDesktopOpener([&](const std::string& url) {
        asked.push_back(url);
        return opens;
    });
    s.form->updateActions();
    const struct {
        const char* action;
        const char* page;
    } cases[] = {{"actWebHelp", kWebHelpPage}, {"actWebHomePage", kWebHomePage}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* a = s.form->actionByName(QString::fromLatin1(c.action));
        ASSERT_NE(a, nullptr);
        ASSERT_TRUE(a->isEnabled());
        for (bool ok : {false, true}) {
            opens = ok;
            asked.clear();
            s.warnings.clear();
            a->trigger();
            // The help beside the program is missing here, so the web help goes to its page.
            EXPECT_EQ(asked, std::vector<std::string>{c.page});
            if (ok) {
                EXPECT_TRUE(s.warnings.empty());
            } else {
                ASSERT_EQ(s.warnings.size(), 1u);
                EXPECT_EQ(s.warnings[0], std::string("Webページの表示に失敗しました\r   url = ") + c.page);
            }
        }
    }
    SetDesktopOpener(nullptr);
}

TEST(MainWindow, ADoubleClickOnTheEmptyAreaOpensAPicture)
{
    GuiSession s;
    const std::string png = WritePicture(s, "blue.png");
    ASSERT_FALSE(png.empty());
    s.nextPath = png;
    QTest::mouseDClick(s.form->mdiArea()->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_NE(s.form->AC(), nullptr);
    EXPECT_EQ(s.form->AC()->filePath(), png);
    // On a document window the double click is the window's, not a new open dialog.
    s.nextPath = png;
    QTest::mouseDClick(s.form->AC()->canvas(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(s.form->drawWindows().size(), 1u);
}

TEST(MainWindow, TheTabletPanelOpensTheTabletAgain)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(64, 48);
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    s.form->tablet().Close();
    // The status bar's timer shows it.
    EXPECT_TRUE(WaitUntil([&] { return s.form->statusText(stiTabletEnabled) == QStringLiteral("Off"); }));
    // The palette lets go of the window meanwhile; the click binds it again.
    s.form->palettePanes()->SetWindow(nullptr);
    QTest::mouseClick(s.form->statusPanel(stiTabletEnabled), Qt::LeftButton);
    EXPECT_TRUE(s.form->tablet().isOpened());
    EXPECT_EQ(s.form->statusText(stiTabletEnabled), QStringLiteral("On"));
    EXPECT_EQ(s.form->palettePanes()->Window(), static_cast<IPaneWindow*>(w));
}

TEST(MainWindow, ToolKeysWorkFromThePalettesWindows)
{
    GuiSession s;
    AppProfile().FloatFormCount = 0;
    TPalettePanes* panes = WaitForPanes(*s.form);
    ASSERT_NE(panes, nullptr);
    ASSERT_NE(s.newDocument(64, 48), nullptr);
    TToolForm* palette = s.form->toolForm();
    QWidget* list = panes->layerPane()->List();
    ASSERT_NE(dynamic_cast<TDockFloatForm*>(list->window()), nullptr);
    // The palette window and a pane window of the palette, each with the focus: W picks the magic
    // wand, I the colour picker.
    for (QWidget* target : {static_cast<QWidget*>(palette), list}) {
        target->window()->activateWindow();
        target->setFocus();
        QApplication::processEvents();
        QTest::keyClick(target, Qt::Key_W);
        EXPECT_EQ(s.form->tool().FToolMode, tdMagicWand) << target->metaObject()->className();
        QTest::keyClick(target, Qt::Key_I);
        EXPECT_EQ(s.form->tool().FToolMode, tdSpuit) << target->metaObject()->className();
    }
    // A window that is no palette's keeps its keys.
    QWidget other;
    other.show();
    QTest::keyClick(&other, Qt::Key_W);
    EXPECT_EQ(s.form->tool().FToolMode, tdSpuit);
}

// The program's windows take a font sized in pixels; the about box's version is one pixel larger.
TEST(MainWindow, TheAboutBoxTakesAFontSizedInPixels)
{
    GuiSession s;
    static std::vector<std::string> messages;
    messages.clear();
    const QtMessageHandler old = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        messages.push_back(m.toStdString());
    });
    int boxPixels = 0, versionPixels = 0;
    QTimer::singleShot(0, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box) box = QApplication::activePopupWidget();
        ASSERT_NE(box, nullptr);
        boxPixels = box->font().pixelSize();
        versionPixels = box->findChild<QLabel*>(QStringLiteral("LblVersion"))->font().pixelSize();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    s.form->execute(cmdAboutBox);
    qInstallMessageHandler(old);
    for (const std::string& m : messages) EXPECT_EQ(m.find("Point size"), std::string::npos) << m;
    ASSERT_GT(boxPixels, 0);
    EXPECT_EQ(versionPixels, boxPixels + 1);
}

TEST(MainWindow, AFileHandedOverWhileADialogIsOpenWaitsForItInFront)
{
    GuiSession s;
    ASSERT_NE(WaitForPanes(*s.form), nullptr);
    const std::string png = WritePicture(s, "handed.png");
    ASSERT_FALSE(png.empty());
    QDialog dialog(s.form.get());
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == &dialog; }));
    // The file waits for the dialog, which stays in front.
    EXPECT_FALSE(s.form->openHandedOver(png));
    QTest::qWait(50);
    EXPECT_EQ(s.form->AC(), nullptr);
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
    // Once the dialog has closed it opens, and the main window comes forward.
    dialog.close();
    ASSERT_TRUE(WaitUntil([&] { return s.form->AC() != nullptr && QApplication::activeWindow() == s.form.get(); }));
    EXPECT_EQ(s.form->AC()->filePath(), png);
    EXPECT_TRUE(s.form->openHandedOver(WritePicture(s, "second.png")));
    EXPECT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == s.form.get(); }));
}

}  // namespace
