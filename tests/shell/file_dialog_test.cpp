/*
 * Runs the file dialog with real files in a temporary folder: first its preview frame, then the
 * name it builds from the chosen filter, then the blocking routines that return a path. The
 * preview tests start a decode and run the event loop until the frame is idle. The routines do not
 * return while their dialog is open, so each test queues a timer callback beforehand that finds
 * the dialog as the active modal widget and answers it. The preview setting lives in the shared
 * profile, so the test that changes it puts it back.
 */
#include "shell/ui/file_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/profile.h"
#include "platform/sablewick_image.h"
#include "tests/qt_app.h"

namespace fs = std::filesystem;

namespace {

std::string Dir()
{
    // The process id keeps test programs running at the same time out of each other's files.
    // Within one process each call gives the same folder, and an existing one is no error.
    const fs::path d = fs::temp_directory_path() / ("kestrova_file_dialog_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d.string();
}

// Waits up to five seconds for the frame to finish. qWait runs the event loop meanwhile, which a
// plain sleep would not do. False means it was still busy at the end.
bool WaitIdle(TPreviewFrame* f)
{
    QElapsedTimer t;
    t.start();
    while (f->busy() && t.elapsed() < 5000) QTest::qWait(5);
    return !f->busy();
}

TEST(FileDialog, PreviewShowsSizeAndTime)
{
    TestApp();
    const std::string dir = Dir();
    const std::vector<uint32_t> px(300 * 200, 0xFF336699u);
    ASSERT_EQ(sablewick::EncodePNG(dir + "/p.png", px.data(), 300, 200, 300, {}), 0);
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0, 0, 0x75, 0x30, 0, 0, 0x75, 0x30, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    std::ofstream(dir + "/huge.png", std::ios::binary).write(reinterpret_cast<const char*>(huge.data()), 33);
    AppProfile().useFilePreview = true;

    TPreviewFileDialog dlg(nullptr, ofAllImagesR);
    dlg.setDirectory(QString::fromStdString(dir));
    dlg.show();
    TPreviewFrame* f = dlg.previewFrame();
    ASSERT_NE(f, nullptr);
    // Before a file has been shown the labels are greyed.
    EXPECT_FALSE(f->previewEnabled());
    f->showFile(QString::fromStdString(dir + "/p.png"));
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_TRUE(f->hasPreview());
    EXPECT_TRUE(f->previewEnabled());
    EXPECT_EQ(f->sizeText(), QString::fromUtf8("大きさ: 300 × 200"));
    EXPECT_TRUE(f->timeText().contains(QRegularExpression(QStringLiteral("^更新日: \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d$"))))
        << f->timeText().toStdString();

    // Turned off, the picture goes at once and the size stays, not greyed.
    f->checkBox()->setChecked(false);
    ASSERT_TRUE(WaitIdle(f));
    EXPECT_FALSE(f->hasPreview());
    EXPECT_EQ(f->sizeText(), QString::fromUtf8("大きさ: 300 × 200"));
    EXPECT_TRUE(f->previewEnabled());
    // The preview is turned on again so that the missing pictures below come from the files and
    // not from the check box.
    f->checkBox()->setChecked(true);

    // A hostile header and a folder give the plain labels, greyed.
    for (const std::string& p : {dir + "/huge.png", dir}) {
        f->showFile(QString::fromStdString(p));
        ASSERT_TRUE(WaitIdle(f)) << p;
        EXPECT_FALSE(f->hasPreview()) << p;
        EXPECT_EQ(f->sizeText(), QString::fromUtf8("大きさ:")) << p;
        EXPECT_FALSE(f->previewEnabled()) << p;
    }
    // A later selection wins over a decode still under way.
    f->showFile(QString::fromStdString(dir + "/p.png"));
    // There is deliberately no wait between the two calls, so the first picture may still be
    // decoding when the second file is chosen.
    f->showFile(QString::fromStdString(dir + "/huge.png"));
    ASSERT_TRUE(WaitIdle(f));
    // The extra time lets a late result for p.png arrive; checking at once could miss a picture
    // that turns up after the frame is idle.
    QTest::qWait(50);
    EXPECT_FALSE(f->hasPreview());

    f->checkBox()->setChecked(false);
    dlg.reject();
    // By the time the dialog is closed, the check box's state has reached the profile.
    EXPECT_FALSE(AppProfile().useFilePreview);
    AppProfile().useFilePreview = true;
}

TEST(FileDialog, SaveNameFollowsTheFilter)
{
    TestApp();
    TPreviewFileDialog dlg(nullptr, ofAllImagesW);
    dlg.setDirectory(QString::fromStdString(Dir()));
    dlg.selectFile(QStringLiteral("picture.kvi"));
    dlg.show();
    auto* combo = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    auto* edit = dlg.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(combo && edit);
    // Changing the index from code does not emit activated, which stands for a user's choice, so
    // the test emits it itself. Combo index 2 is filter 3, which turns picture.kvi into
    // picture.jpg.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    EXPECT_EQ(edit->text(), QStringLiteral("picture.jpg"));
    EXPECT_EQ(dlg.filterIndex(), 3);
    // A name typed bare is saved in the kind chosen, whatever the kind the dialog opened with.
    combo->setCurrentIndex(3);
    emit combo->activated(3);
    // QFileDialog also listens to a user's choice, so both signals are sent as a real click would.
    emit combo->textActivated(combo->currentText());
    edit->setText(QStringLiteral("bare"));
    ASSERT_FALSE(dlg.selectedFiles().isEmpty());
    EXPECT_TRUE(dlg.selectedFiles().front().endsWith(QStringLiteral("/bare.png"))) << dlg.selectedFiles().front().toStdString();
    dlg.reject();
}

TEST(FileDialog, RoutineReturnsPathFilterAndFolder)
{
    TestApp();
    const std::string dir = Dir();
    // The dialog is answered as a person would: the proposed name, then OK.
    QString proposed;
    // A zero timer fires once the dialog's own event loop runs. It has to be queued before
    // ExecuteFileDialog, which blocks until the dialog is answered.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        proposed = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        EXPECT_EQ(dlg->defaultSuffix(), QStringLiteral("png"));
        // accept is protected in QFileDialog, so it is called by name through the meta-object.
        QMetaObject::invokeMethod(dlg, "accept");
    });
    // The folder and the filter index go in as the starting state and come back as the user left
    // them. The folder goes in without a final slash and returns with one.
    std::string path, folder = dir;
    int index = 4;  // PNG
    ASSERT_TRUE(ExecuteFileDialog(nullptr, path, ofAllImagesW, "picture.kvi", &folder, &index));
    EXPECT_EQ(proposed, QStringLiteral("picture.png"));
    EXPECT_EQ(path, dir + "/picture.png");
    EXPECT_EQ(index, 4);
    EXPECT_EQ(folder, dir + "/");

    // The recording dialog proposes the name without its extension, the newest kind selected.
    bool protect = true;
    QTimer::singleShot(0, [&] {
        auto* dlg = dynamic_cast<TPreviewFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        proposed = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        EXPECT_EQ(dlg->filterIndex(), 1);
        EXPECT_EQ(dlg->defaultSuffix(), QStringLiteral("ke5"));
        dlg->reject();
    });
    // Cancelling returns false and leaves the outputs alone: path still holds the first dialog's
    // picture.png.
    EXPECT_FALSE(ExecuteEventSaveDialog(nullptr, path, protect, "session.ke5", &folder, nullptr));
    EXPECT_EQ(proposed, QStringLiteral("session"));
    EXPECT_TRUE(protect);
    EXPECT_EQ(path, dir + "/picture.png");
}

// In an open dialog a folder's name typed with Enter enters that folder of the one shown, a
// pattern lists the files it matches, and a file's name then opens it.
TEST(FileDialog, AFolderTypedIsEnteredAndAPatternFilters)
{
    TestApp();
    const std::string dir = Dir() + "/typed";
    fs::create_directories(dir + "/sub/inner");
    // The contents are not real pictures; only the names matter here.
    for (const char* name : {"a.png", "b.bmp", "c.kvi"}) std::ofstream(dir + "/sub/" + name) << "x";
    std::vector<std::string> seen;
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* edit = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = dlg->findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_TRUE(edit && list);
        const auto type = [&](const char* text) {
            edit->setFocus();
            // Selecting everything first makes the typed text replace what the field held.
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromUtf8(text));
            QTest::keyClick(edit, Qt::Key_Return);
        };
        // The names the list offers, once it shows what is expected (or after a wait).
        const auto listed = [list](const std::string& expected) {
            std::string names;
            (void)QTest::qWaitFor([&] {
                QStringList found;
                const QModelIndex root = list->rootIndex();
                for (int r = 0; r < list->model()->rowCount(root); ++r) {
                    const QModelIndex i = list->model()->index(r, 0, root);
                    // Only rows that a user could pick count, so hidden and disabled ones are
                    // skipped.
                    if (!list->isRowHidden(r) && (list->model()->flags(i) & Qt::ItemIsEnabled)) found << i.data().toString();
                }
                // Sorting makes the result independent of the view's order.
                found.sort();
                names = found.join(QLatin1Char(' ')).toStdString();
                return names == expected;
            }, 5000);
            // After a timeout this is the last list seen, so a failed comparison shows what was
            // really there.
            return names;
        };
        // A message box over the dialog is noted and closed, so that a wrong turn fails the test
        // instead of holding it.
        bool messaged = false;
        QTimer watch;
        // The timer also fires inside a message box's own event loop, so it can close the box
        // while type() is still waiting for the key press to return.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                messaged = true;
                box->reject();
            }
        });
        watch.start(100);
        type("sub");
        EXPECT_FALSE(messaged) << "no message over the dialog";
        EXPECT_EQ(fs::path(dlg->directory().absolutePath().toStdString()), fs::path(dir + "/sub"));
        EXPECT_TRUE(edit->text().isEmpty());
        // Under the filter in force at first, c.kvi is the only one of the three files listed; the
        // folder inner stays listed whatever the pattern.
        seen.push_back(listed("c.kvi inner"));
        type("*.bmp");
        // A pattern must only filter: the dialog stays open.
        EXPECT_EQ(QApplication::activeModalWidget(), dlg);
        seen.push_back(listed("b.bmp inner"));
        watch.stop();
        // a.png is in neither list, yet typing its full name opens it and ends the dialog.
        type("a.png");
    });
    std::string path, folder = dir;
    ASSERT_TRUE(ExecuteFileDialog(nullptr, path, ofAllImagesR, "", &folder, nullptr));
    EXPECT_EQ(path, dir + "/sub/a.png");
    EXPECT_EQ(seen, (std::vector<std::string>{"c.kvi inner", "b.bmp inner"}));
}

}  // namespace
