// Documents that come from outside the menus: files dropped on the main window, files a second
// start hands over, documents made from the size presets. Each records how it came to be, and its
// recording renders to the picture the window shows.
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/instance.h"
#include "shell/new_document_model.h"
#include "tests/shell/replay_check.h"

namespace fs = std::filesystem;

namespace {

std::string WritePicture(const std::string& path, int32_t w, int32_t h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    // Red grows by 3 a column and green by 5 a row, so shifted or swapped pixels show up. Past x =
    // 85 the red product exceeds 255, but its extra bit falls into the alpha that is already full:
    // x = 89 gives 267, stored as 0x0B.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[size_t(y) * size_t(w) + size_t(x)] = 0xFF000000u | uint32_t(x * 3) << 16 | uint32_t(y * 5 & 0xFF) << 8 | 0x40;
    fs::create_directories(fs::path(path).parent_path());
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function returns the
    // path.
    EXPECT_EQ(sablewick::EncodePNG(path, px.data(), w, h, w, {}), 0);
    return path;
}

// Plays a drag entering the form and then the drop, straight through sendEvent. Both events are
// handled before it returns, so the mime data can live on the stack.
void Drop(TMainForm& form, const std::vector<std::string>& paths)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& p : paths) urls << QUrl::fromLocalFile(QString::fromStdString(p));
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form, &drop);
}

TEST(FilesFromOutside, DroppedPicturesOpen)
{
    GuiSession s;
    const std::string png = WritePicture(s.dir + "/dropped.png", 90, 60);
    // The second path is never written: it must cost one warning and no window, without stopping
    // the first from opening.
    Drop(*s.form, {png, s.dir + "/missing.png"});
    ASSERT_EQ(s.form->drawWindows().size(), 1u);
    TDrawWindow* w = s.form->AC();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->filePath(), png);
    EXPECT_EQ(w->document()->PaperSize(), (sSize{90, 60}));
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_NE(s.warnings[0].find("ファイルが見つかりません"), std::string::npos) << s.warnings[0];
    EXPECT_TRUE(ReplaysAsLive(s, w, "dropped"));
}

TEST(FilesFromOutside, HandedOverPathsOpenWhole)
{
    GuiSession s;
    // Set before the server is made and cleared only after the second thread has joined, so both
    // ends of the hand-over use the same private folder.
    platform::SetInstanceFolder(s.dir + "/instance");
    platform::TInstanceServer server(platform::eInstanceKind::ordinary);
    ASSERT_TRUE(server.listen());
    s.form->serveHandOvers(&server);
    // A path of more than 400 characters, its last folder named in Japanese.
    std::string folder = s.dir;
    while (folder.size() < 400) folder += "/" + std::string(60, 'd');
    // Each pass of the loop added 61 characters: a 40-character start ends at 406 after six. The
    // separate names stay short while the whole path is long, and the file's own name is not
    // ASCII.
    const std::string png = WritePicture(folder + "/受け渡し.png", 40, 30);
    ASSERT_GT(png.size(), 400u);
    std::atomic<int> handed{-1};
    // The hand-over waits on a thread of its own while this one keeps processing events, since the
    // form serves it from here. The -1 in handed marks that no answer has come yet.
    std::thread second([&] { handed = platform::HandOverToRunningInstance({png}).taken; });
    while (handed < 0) QApplication::processEvents(QEventLoop::AllEvents, 10);
    second.join();
    platform::SetInstanceFolder({});
    EXPECT_EQ(handed, 1);
    ASSERT_EQ(s.form->drawWindows().size(), 1u);
    TDrawWindow* w = s.form->AC();
    EXPECT_EQ(w->filePath(), png);
    EXPECT_TRUE(ReplaysAsLive(s, w, "handed"));
}

TEST(FilesFromOutside, PresetDocumentRecordsItsSize)
{
    GuiSession s;
    // Stands in for the dialog so that the command runs without waiting for input; returning true
    // accepts the values the model wrote.
    s.form->setNewDocumentDialog([](TNewDocumentValue& v) {
        TNewDocumentModel m;
        CAppProfile p;
        m.open(p, std::nullopt);
        m.selectItem(DocumentSizeItem(dstA4));
        m.result(v);
        return true;
    });
    s.form->execute(cmdFileNew);
    TDrawWindow* w = s.form->AC();
    ASSERT_NE(w, nullptr);
    // A4 lying on its side at 150 dpi: 297 mm / 25.4 x 150 is 1753.9, rounded to 1754, and 210 mm
    // gives 1240.2, rounded to 1240.
    EXPECT_EQ(w->document()->PaperSize(), (sSize{1754, 1240}));
    EXPECT_EQ(w->document()->PaperDPI(), 150);
    // Every reading moves the clock on by 30, so the stroke's times do not depend on the machine's
    // speed.
    w->setClock([&s] { return s.clock += 30; });
    GuiSession::drag(w, {QPoint(30, 30), QPoint(200, 90), QPoint(320, 240)});
    EXPECT_TRUE(ReplaysAsLive(s, w, "preset"));
}

}  // namespace

namespace {

// A maximised window keeps the bounds it had before, and the next start opens there.
TEST(MainWindowBounds, MaximisedWindowKeepsItsNormalBounds)
{
    GuiSession s;
    s.form->showNormal();
    s.form->setGeometry(30, 50, 760, 420);  // inside the offscreen screen, all menus showing
    QApplication::processEvents();
    // Read back instead of repeating the numbers above, as the window may not get exactly the
    // bounds it asked for.
    const QRect normal = s.form->geometry();
    s.form->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(s.form->close());
    const CAppProfile& p = AppProfile();
    EXPECT_TRUE(p.mainWinMax);
    EXPECT_EQ(p.mainWinSizeW, normal.width());
    EXPECT_EQ(p.mainWinSizeH, normal.height());
    // The second form is never shown, so it must take the saved bounds while it is being
    // constructed.
    TMainForm again;
    EXPECT_EQ(again.size(), normal.size());
    EXPECT_EQ(again.pos(), QPoint(p.mainWinPosX, p.mainWinPosY));
}

}  // namespace
