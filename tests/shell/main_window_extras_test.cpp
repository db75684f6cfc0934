// The main window's smaller roads: the Window menu's list of documents, the arrangement of the
// minimised windows, the help file and the web pages; a double click on the empty document area, a
// click on the tablet panel, tool keys typed in the palette's windows, the about box with a font
// sized in pixels, a file handed over while a dialog is open, and the layout of every menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <string>
#include <vector>

#include "controls/ui/dock_float_form.h"
#include "controls/ui/layer_list_view.h"
#include "filters/core/filter_commands.h"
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

// A menu as the user reads it: each entry's caption with its access letter (the key text after
// the tab left off), "-" for a rule, a submenu's entries in brackets after its caption; entries the
// menu never shows are left out.
QString MenuLayout(const QMenu& menu)
{
    QStringList items;
    for (QAction* a : menu.actions()) {
        if (a->isSeparator()) {
            items << QStringLiteral("-");
        } else if (a->menu()) {
            items << a->text() + QLatin1Char('[') + MenuLayout(*a->menu()) + QLatin1Char(']');
        } else if (a->isVisible()) {
            items << a->text().section(QLatin1Char('\t'), 0, 0);
        }
    }
    return items.join(QLatin1Char('|'));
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

// The settings the program writes at its end carry the stamp of this version, whatever stamp
// they were read with.
TEST(MainWindow, TheStoredSettingsCarryThisVersionsStamp)
{
    GuiSession s;
    const auto config = [] { return platform::RegistryKey::Open(std::string(kProfileKey) + "\\config", true); };
    config()->WriteInt("appVerID", 0);
    ASSERT_TRUE(LoadAppProfile(AppProfile()));
    ASSERT_EQ(AppProfile().appVerID, 0);
    s.restart();
    s.form->close();
    ASSERT_TRUE(SaveAppProfile(AppProfile()));
    EXPECT_EQ(config()->ReadInt("appVerID").value_or(-1), 30);
}

}  // namespace

TEST(MenuBar, EachMenuListsItsEntriesInOrderWithItsRulesAndSubmenus)
{
    // The repeat entry names the last filter of the program's run.
    ClearLastFilter();
    GuiSession s;
    s.form->updateActions();
    QStringList got;
    for (QAction* top : s.form->menuBar()->actions())
        got << top->text() + QStringLiteral(": ") + MenuLayout(*top->menu());
    // The upload entry is never shown, so the two rules around it stand together.
    const char* const expected[] = {
        "ファイル(&F): 新規作成(&N)..."
         "|クリップボードから新規作成(&B)|開く(&O)..."
         "|イベントを開く(&E)...|-|最近使用したファイルを開く(&R)[]"
         "|閉じる(&C)|上書き保存(&S)|名前をつけて保存(&A)..."
         "|イベントを保存(&V)...|復帰(&T)|-|TWAIN32機器から入力(&I)...|-"
         "|レイヤーを保存(&L)...|年月日番号でBMP保存(&D)|-"
         "|用紙設定(&G)...|印刷プレビュー(&W)...|印刷(&P)...|-|-|終了(&X)",
        "編集(&E): 元に戻す(&U)|やり直し(&R)|-|切り取り(&T)|コピー(&C)"
         "|画像全体をコピー(&Y)|貼り付け(&P)|-|塗りつぶし(&F)|消去(&D)"
         "|輝度->透明度(&L)|-|メモリを解放(&M)..."
         "|イベント記録の中止(&Q)...|-|ショートカットキー設定(&S)..."
         "|プリセットファイルの編集(&P)...|環境設定(&N)...",
        "画像(&I): 画像サイズ(&S)...|切り抜き(&C)|-|画像解像度(&I)..."
         "|画像背景色(&B)|-|左右反転(&H)|上下反転(&V)|-"
         "|90度回転(時計回り)(&9)|90度回転(反時計回り)(&0)|180度回転(&1)"
         "|-|色調反転(&I)",
        "レイヤー(&L): 新規レイヤー(&N)...|新規レイヤーセット(&L)"
         "|レイヤーを複製(&D)|レイヤーを削除(&E)|-|選択部分を複製(&C)"
         "|選択部分を分離(&W)|-|下のレイヤーでクリッピング(&C)"
         "|クリッピンググループの解除|クリッピンググループの結合"
         "|-|透明部分(&A)[すべて透明化(&H)|すべて不透明化(&R)"
         "|透明部分を反転(&I)|選択範囲で置き換え(&S)|-"
         "|透明部分を保護(&L)]|-|下のレイヤーと結合(&M)"
         "|表示レイヤーの結合(&S)|表示レイヤと背景を統合(&F)|-"
         "|変形(&T)[左右反転(&H)|上下反転(&V)|-|90度回転(時計回り)(&9)"
         "|90度回転(反時計回り)(&0)|180度回転(&1)|回転(&R)...|-"
         "|拡大縮小(&S)...|-|自由変形(&T)]"
         "|表示(&V)[選択レイヤ以外隠す(&A)|すべて表示(&S)"
         "|すべて隠す(&H)|表示状態を反転(&R)]"
         "|レイヤーのラスタライズ(&I)|表示範囲外を削除(&R)"
         "|プロパティ(&P)...",
        "選択範囲(&S): すべて選択(&A)|選択を解除(&D)"
         "|選択範囲を反転(&I)|-|色域指定(&G)...|-|1ピクセル拡張(&X)"
         "|1ピクセル縮小(&C)|-|拡張(&P)...|縮小(&O)...|自由変形|-"
         "|新規マスク(&N)|レイヤーの濃度から新規作成(&E)"
         "|レイヤーの透明部分から新規作成(&W)|マスクを複製(&U)"
         "|マスクを削除(&L)|-|選択範囲を使用(&B)|表示範囲外を削除(&T)"
         "|プロパティ(&O)...",
        "フィルタ(&T): フィルタの再実行(&L)|-"
         "|色調補正(&A)[レベル補正(&L)...|カラーバランス(&B)..."
         "|明るさ・コントラスト(&C)...|色相・彩度(&H)..."
         "|グレースケール(&G)|-|色調反転(&I)|ソラリゼーション(&S)|-"
         "|モノクロ2階調(&T)...|ポスタリゼーション(&P)...|-"
         "|グラデーションマップ(&M)...]"
         "|ぼかし・シャープ(&B)[ぼかし(&B)|ぼかし(強)(&L)"
         "|ぼかし(移動)(&M)...|ぼかし(ズーム)(&R)..."
         "|ぼかし(ガウス)(&G)...|-|シャープ(&S)|シャープ(強)(&H)"
         "|シャープ(詳細)(&C)...]|描画(&R)[雲模様(&C)|雲模様2(&2)"
         "|雲模様・岩模様(&R)...|プラズマ(&P)...|-|タイル(&T)...|-"
         "|床(&F)...|照明(&L)...]|変形(&T)[渦巻き(&T)...|波(&W)..."
         "|極座標(&P)...|-|左右反転(&H)|上下反転(&V)|-|180°回転(&1)"
         "|回転(&R)...|-|拡大・縮小(&S)...]|-|ノイズ(&N)...|拡散(&D)..."
         "|モザイク(&M)...|明るさの中間値(&I)...|エンボス(&E)..."
         "|輪郭検出(&F)|カラーハーフトーン(&H)...|-|カスタム(&C)...",
        "表示(&V): 拡大表示(&Z)|縮小表示(&M)|等倍表示(&A)"
         "|ウィンドウサイズに合わせる(&F)"
         "|ウインドウサイズの調整(&R)|-|表示角度をリセット(&E)"
         "|表示角90度(時計回り)(&9)|表示角90度(反時計回り)(&0)"
         "|表示角180度(&1)|-|左右反転表示(&2)|-|画像透明部分(&T)"
         "|選択範囲の境界線(&L)|グリッド(&G)"
         "|アンチエイリアス表示(&N)|-|スナップ(&N)"
         "|スナップ先[グリッド(&G)|定規(&R)]|-"
         "|イベント再生の一時停止(&P)|ステップ再生(&S)"
         "|再生速度(&D)[ウェイトなし(&N)|&1|&2|&3|&4|&5]"
         "|イベント再生の中止(&O)...",
        "定規(&R): 平行線(&R)|放射線(&A)|パース(&P)[1点透視(&O)"
         "|2点透視(&T)|3点透視(&H)]|-|複製(&D)|削除(&E)|プロパティ(&O)...",
        "ウインドウ(&W): ドキュメント(&D)[重ねて表示(&C)"
         "|左右に並べて表示(&V)|上下に並べて表示(&H)"
         "|アイコンの整列(&A)|すべてを最小化(&M)|-]|-|ツール(&T)"
         "|オプション(&O)|-|ナビゲータ(&N)|情報(&I)|イベントログ(&E)|-"
         "|カラー(&C)|色見本(&S)|ブラシリスト(&B)|-|レイヤー(&L)"
         "|マスク(&M)|定規(&R)|-|ルーペ(&U)|ペン先リスト(&I)|-"
         "|パレット位置を初期化(&P)",
        "ヘルプ(&H): Webヘルプ(&W)...|Kestrova &Online...|-"
         "|Kestrova について(&A)...",
    };
    ASSERT_EQ(got.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].toStdString(), expected[i]);
}
