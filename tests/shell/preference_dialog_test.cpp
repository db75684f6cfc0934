#include "shell/ui/preference_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/profile.h"
#include "controls/ui/base_form.h"
#include "tests/qt_app.h"

namespace fs = std::filesystem;

namespace {

template <class T>
T* Find(const char* name)
{
    QWidget* form = QApplication::activeModalWidget();
    return form ? form->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}

TEST(PreferenceDialog, EditsTheProfileOnOkOnly)
{
    TestApp();
    const std::string dir = (fs::temp_directory_path() / ("kestrova_pref_dialog_" + std::to_string(getpid()))).string();
    fs::create_directories(dir + "/cursors");
    std::ofstream(dir + "/cursors/cut.cur", std::ios::binary) << std::string("\0\0\2\0\1\0", 6);  // truncated
    CAppProfile& p = AppProfile();
    p.undoMax = 20;
    p.tmpPath = dir + "/temp";
    p.UseLastFile = false;
    p.DrawToolCursor = 0;
    p.CursorFile.clear();

    std::vector<std::string> folders;
    auto choose = [&](std::string& path, TOpenFilterType kind, const std::string&, const std::string& folder) {
        EXPECT_EQ(kind, ofCursorR);
        folders.push_back(folder);
        path = dir + "/cursors/cut.cur";
        return true;
    };
    QTimer::singleShot(0, [&] {
        Find<QDoubleSpinBox>("EdtUndo")->setValue(77);
        Find<QLineEdit>("EdtCursorPath")->setText(QString::fromStdString(dir + "/cursors/old.cur"));
        Find<QPushButton>("BtnCursorPath")->click();
        EXPECT_EQ(Find<QLineEdit>("EdtCursorPath")->text().toStdString(), dir + "/cursors/cut.cur");
        Find<QCheckBox>("ChkUseLastFile")->setChecked(true);
        EXPECT_FALSE(Find<QLineEdit>("EdtPMT")->isEnabled());
        Find<QCheckBox>("ChkBrushGhost")->setChecked(false);
        EXPECT_FALSE(Find<QCheckBox>("ChkGhostCenter")->isEnabled());
        static_cast<TDialogBaseForm*>(QApplication::activeModalWidget())->ButtonOK()->click();
    });
    EXPECT_EQ(ShowPreferenceDialog(nullptr, choose), kModalOk);
    EXPECT_EQ(folders, (std::vector<std::string>{dir + "/cursors"}));
    EXPECT_EQ(p.undoMax, 77);
    EXPECT_TRUE(p.UseLastFile);
    // Choosing a cursor leaves the temporary folder alone; a truncated cursor is not taken.
    EXPECT_EQ(p.tmpPath, dir + "/temp");
    EXPECT_EQ(p.CursorFile, "");

    QTimer::singleShot(0, [&] {
        Find<QDoubleSpinBox>("EdtUndo")->setValue(3);
        QApplication::activeModalWidget()->close();
    });
    EXPECT_EQ(ShowPreferenceDialog(nullptr, choose), kModalCancel);
    EXPECT_EQ(p.undoMax, 77);
}

}  // namespace
