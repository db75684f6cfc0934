/*
 * Drives the real preference dialog with keys and clicks and then checks what reached the
 * application profile. ShowPreferenceDialog blocks until the dialog closes, so each test first
 * queues a zero-delay timer whose callback runs inside the dialog's modal loop, acts on it and
 * closes it. The helpers look up whichever modal widget is on top at that moment. The profile is
 * shared by the whole process, so a test sets the fields it depends on before opening the dialog
 * and reads them again after the call returns.
 */
#include "shell/ui/preference_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>


#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/profile.h"
#include "controls/ui/base_form.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/color_picker_form.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "tests/qt_app.h"
#include "tests/shell/dialog_fields.h"
#include "tests/shell/system_input.h"

namespace fs = std::filesystem;

namespace {

template <class T>
T* Find(const char* name)
{
    // The modal widget is looked up afresh on each call, so the same helper serves a dialog opened
    // later. The result is null when no modal widget is up or when no child has both this name and
    // type T.
    QWidget* form = QApplication::activeModalWidget();
    return form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

void Type(const QString& keys)
{
    // Qt's codes for letter and digit keys equal the upper-case character, so 'a' is sent as key
    // 0x41 while its text stays "a".
    for (const QChar c : keys) SystemKey(c.toUpper().unicode(), QString(c));
}

void PressOk() { SystemClick(static_cast<TDialogBaseForm*>(QApplication::activeModalWidget())->ButtonOK()); }

// Puts the profile back as the test found it.
struct SProfileKept {
    ~SProfileKept() { AppProfile() = saved; }
    // Copied when the guard is constructed, so the guard has to be declared before the test writes
    // to the profile.
    const CAppProfile saved = AppProfile();
};

TEST(PreferenceDialog, EditsTheProfileOnOkOnly)
{
    TestApp();
    const std::string dir = (fs::temp_directory_path() / ("kestrova_pref_dialog_" + std::to_string(getpid()))).string();
    fs::create_directories(dir + "/cursors");
    // The explicit length 6 is needed because the bytes start with a zero, at which a plain C
    // string would end.
    std::ofstream(dir + "/cursors/cut.cur", std::ios::binary) << std::string("\0\0\2\0\1\0", 6);  // truncated
    CAppProfile& p = AppProfile();
    p.undoMax = 20;
    p.tmpPath = dir + "/temp";
    p.UseLastFile = false;
    p.DrawToolCursor = 0;
    p.CursorFile.clear();

    std::vector<std::string> folders;
    // Takes the place of the file chooser: it notes the folder it was asked to start in, writes
    // the chosen path back through the reference, and returns true for a file picked.
    auto choose = [&](std::string& path, TOpenFilterType kind, const std::string&, const std::string& folder) {
        EXPECT_EQ(kind, ofCursorR);
        folders.push_back(folder);
        path = dir + "/cursors/cut.cur";
        return true;
    };
    // Must be queued before ShowPreferenceDialog, which does not return until this callback has
    // closed the dialog.
    QTimer::singleShot(0, [&] {
        Focus(Find<TNumEdit>("EdtUndo"));
        Type(QStringLiteral("77"));
        Find<QLineEdit>("EdtCursorPath")->setText(QString::fromStdString(dir + "/cursors/old.cur"));
        Find<QPushButton>("BtnCursorPath")->click();
        EXPECT_EQ(Find<QLineEdit>("EdtCursorPath")->text().toStdString(), dir + "/cursors/cut.cur");
        auto* form = static_cast<TDialogBaseForm*>(QApplication::activeModalWidget());
        const QRect ok = form->ButtonOK()->geometry(), cancel = form->ButtonCancel()->geometry();
        // QRect::right() is the last pixel inside the rectangle, hence the extra 1: an OK ending
        // at 99 and a Cancel starting at 104 leave 4 pixels between them.
        EXPECT_EQ(cancel.left() - ok.right() - 1, 4) << "OK 4 pixels left of Cancel";
        const QWidget* pages = Find<QLineEdit>("EdtCursorPath")->parentWidget()->parentWidget();
        EXPECT_EQ(cancel.right(), pages->mapTo(form, QPoint(pages->width() - 1, 0)).x()) << "Cancel ends with the pages";
        // Each start-up file is a group whose letter puts the keyboard in its path.
        Find<QListWidget>("LstPage")->setCurrentRow(4);
        SystemKey(Qt::Key_P, QStringLiteral("p"), Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("EdtPSH"));
        auto* group = qobject_cast<QGroupBox*>(Find<QLineEdit>("EdtPSH")->parentWidget());
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->title(), QString::fromUtf8("ペン先設定(&P)"));
        Find<QCheckBox>("ChkUseLastFile")->setChecked(true);
        // With the last-used files reopened, the start-up paths have no say, so ticking the box
        // greys the path out at once, before OK.
        EXPECT_FALSE(Find<QLineEdit>("EdtPMT")->isEnabled());
        Find<QCheckBox>("ChkBrushGhost")->setChecked(false);
        EXPECT_FALSE(Find<QCheckBox>("ChkGhostCenter")->isEnabled());
        static_cast<TDialogBaseForm*>(QApplication::activeModalWidget())->ButtonOK()->click();
    });
    EXPECT_EQ(ShowPreferenceDialog(nullptr, choose), kModalOk);
    // One call only, started in the folder of the path standing in the field, even though the test
    // never creates old.cur.
    EXPECT_EQ(folders, (std::vector<std::string>{dir + "/cursors"}));
    EXPECT_EQ(p.undoMax, 77);
    EXPECT_TRUE(p.UseLastFile);
    // Choosing a cursor leaves the temporary folder alone; a truncated cursor is not taken.
    EXPECT_EQ(p.tmpPath, dir + "/temp");
    EXPECT_EQ(p.CursorFile, "");

    QTimer::singleShot(0, [&] {
        Focus(Find<TNumEdit>("EdtUndo"));
        Type(QStringLiteral("3"));
        QApplication::activeModalWidget()->close();
    });
    // Closing the window counts as Cancel: the typed 3 is dropped and the 77 stored by the first
    // run stays.
    EXPECT_EQ(ShowPreferenceDialog(nullptr, choose), kModalCancel);
    EXPECT_EQ(p.undoMax, 77);
}

// A number cut out whole goes back to its default, and its track with it; the tracks open at the
// numbers the profile holds.
TEST(PreferenceDialog, ANumberCutOutGoesBackToItsDefault)
{
    TestApp();
    SProfileKept kept;
    CAppProfile& p = AppProfile();
    p.undoMax = 50;
    p.gridSizeW = 40;
    p.gridSizeH = 251;
    p.GridColor.all = 0x80123456u;  // alpha 128: 50 %
    // Each row gives a field, its track, the page to show first, the range, the value the profile
    // opens with and the default. Opacity opens at 128 * 100 / 255, about 50.2, because it comes
    // from the alpha byte.
    const struct {
        const char* field;
        const char* track;
        int page;
        float lo, hi, opened, byDefault;
    } rows[] = {
        {"EdtUndo", "BoxUndo", 0, 1, 200, 50, 10},
        {"EdtGridX", "BoxGridX", 2, 2, 500, 40, 10},
        {"EdtGridY", "BoxGridY", 2, 2, 500, 251, 10},
        {"EdtGridOpaque", "BoxGridOpaque", 2, 1, 100, 128 * 100.0f / 255, 100},
    };
    QTimer::singleShot(0, [&] {
        for (const auto& r : rows) {
            SCOPED_TRACE(r.field);
            Find<QListWidget>("LstPage")->setCurrentRow(r.page);
            auto* track = Find<TGraphicTrackbar>(r.track);
            // A track runs from 0 to 1 over its field's range: undo 50 in 1 to 200 stands at 49 /
            // 199, about 0.246.
            EXPECT_FLOAT_EQ(track->Position(), (r.opened - r.lo) / (r.hi - r.lo));
            Focus(Find<TNumEdit>(r.field));
            Type(QStringLiteral("33"));
            EXPECT_FLOAT_EQ(track->Position(), (33 - r.lo) / (r.hi - r.lo)) << "the track follows each key";
            SystemKey(Qt::Key_A, {}, Qt::ControlModifier);
            SystemKey(Qt::Key_X, {}, Qt::ControlModifier);
            // Tab takes the focus out of the emptied field, and the default is looked for only
            // after that.
            SystemKey(Qt::Key_Tab, QStringLiteral("\t"));
            EXPECT_EQ(Find<TNumEdit>(r.field)->text(), QString::number(r.byDefault));
            EXPECT_FLOAT_EQ(track->Position(), (r.byDefault - r.lo) / (r.hi - r.lo));
        }
        PressOk();
    });
    EXPECT_EQ(ShowPreferenceDialog(nullptr), kModalOk);
    EXPECT_EQ(p.undoMax, 10);
    EXPECT_EQ(p.gridSizeW, 10);
    EXPECT_EQ(p.gridSizeH, 10);
    // The default opacity of 100 becomes alpha 255, while the colour's lower 24 bits come through
    // untouched.
    EXPECT_EQ(p.GridColor.all, 0xFF123456u);
}

// The grid's colour is the program's colour cell: a click opens the program's colour picker on the
// grid's colour, and the colour picked there reaches the profile on OK; a cancelled picker leaves
// the colour.
TEST(PreferenceDialog, TheGridColourIsPickedInTheProgramsPicker)
{
    TestApp();
    SProfileKept kept;
    CAppProfile& p = AppProfile();
    const struct {
        const char* typed;
        bool ok;
        uint32_t stored;
    } cases[] = {{"FF8000", true, 0xFFFF8000u}, {"00FF00", false, 0xFF102030u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Set again for each case, so the cancelled case does not start from the colour the first
        // one stored.
        p.GridColor.all = 0xFF102030u;
        bool picked = false;
        QTimer::singleShot(0, [&] {
            QWidget* prefs = QApplication::activeModalWidget();
            ASSERT_NE(prefs, nullptr);
            Find<QListWidget>("LstPage")->setCurrentRow(2);
            auto* cell = Find<TPickerColorCell>("BoxGridColor");
            ASSERT_NE(cell, nullptr);
            // Converted with alpha 0, so only the colour part is compared.
            EXPECT_EQ(PickerValueToColor32(cell->SelectColor(), 0).bgra, 0x102030u);
            // The picker is modal on top of the dialog: it is answered from its own loop.
            auto* poll = new QTimer;
            poll->setInterval(5);
            // The captured locals outlive the polling because the outer callback waits in
            // SystemClick(cell) until the picker has closed. The poll pointer is captured by
            // value.
            QObject::connect(poll, &QTimer::timeout, [&, poll] {
                auto* picker = dynamic_cast<TColorPickerForm*>(QApplication::activeModalWidget());
                // Until the picker opens, the active modal widget is still the preference dialog,
                // the cast gives null and the next tick tries again.
                if (!picker) return;
                // Stopped before any input is sent, so a tick handled during the typing cannot
                // answer the picker twice.
                poll->stop();
                poll->deleteLater();
                picked = true;
                EXPECT_EQ(picker->windowTitle(), QString::fromUtf8("カラーピッカー"));
                EXPECT_EQ(picker->EditSharp()->text(), QStringLiteral("102030"));
                Focus(picker->EditSharp());
                Type(QString::fromLatin1(c.typed));
                SystemClick(c.ok ? picker->ButtonOK() : picker->ButtonCancel());
            });
            poll->start();
            SystemClick(cell);
            EXPECT_TRUE(picked);
            // The picker is gone and the preference dialog is on top again, which PressOk relies
            // on to find the right button.
            EXPECT_EQ(QApplication::activeModalWidget(), prefs);
            PressOk();
        });
        EXPECT_EQ(ShowPreferenceDialog(nullptr), kModalOk);
        EXPECT_EQ(p.GridColor.all, c.stored);
    }
}

}  // namespace
