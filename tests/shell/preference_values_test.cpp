/*
 * Checks the conversion between the stored profile and the values the preference dialog edits,
 * without opening any window. Values are loaded from one profile and saved to another or the same
 * one, so both directions are covered, including settings stored inverted or packed into one
 * number. Saving also vets the start-up file paths against the disk.
 */
#include "shell/preference_values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test runs going on at the same time apart; an existing folder
// is simply reused.
std::string Dir()
{
    const fs::path d = fs::temp_directory_path() / ("kestrova_prefs_" + std::to_string(getpid()));
    fs::create_directories(d);
    return d.string();
}

TEST(PreferenceValues, RoundTripThroughTheProfile)
{
    CAppProfile p;
    p.mouseMBtnFunc = 7;
    p.undoMax = 55;
    p.ToolFindNext = false;
    p.EnbAutoSize = 5;
    p.FileIODir = 2;
    p.silentFileIO = true;
    p.GridColor.all = 0x80112233u;
    p.OtherToolCursor = 1;
    TPreferenceValues v;
    v.load(p);
    EXPECT_EQ(v.middleButton, 7);
    EXPECT_TRUE(v.toolFindNextBox);  // ticked means Shift steps, the stored value off
    // One stored number opens as three boxes, and saving has to fold them back into the same 5.
    EXPECT_TRUE(v.autoSize && v.autoSizeOnlyZoomOut && !v.autoSizeOnlyEvent);
    EXPECT_TRUE(v.separatePaths && !v.priorityFilePath);
    // Stored the other way round: silent file access on means the confirmation box is off.
    EXPECT_FALSE(v.saveConfirm);
    EXPECT_NEAR(v.gridOpacity, 50.2f, 0.01f);
    // A fresh profile, so what is checked below was written by save.
    CAppProfile q;
    v.save(q);
    EXPECT_EQ(q.mouseMBtnFunc, 7);
    EXPECT_EQ(q.undoMax, 55);
    EXPECT_FALSE(q.ToolFindNext);
    EXPECT_EQ(q.EnbAutoSize, 5);
    EXPECT_EQ(q.FileIODir, 2);
    EXPECT_TRUE(q.silentFileIO);
    EXPECT_EQ(q.GridColor.all, 0x80112233u);
    EXPECT_EQ(q.OtherToolCursor, 1);
    // Leaving the box unticked stores ToolFindNext on.
    v.toolFindNextBox = false;
    v.save(q);
    EXPECT_TRUE(q.ToolFindNext);
}

TEST(PreferenceValues, GridOpacity)
{
    CAppProfile p;
    p.GridColor.all = 0x00FF0000u;  // stored without opacity
    TPreferenceValues v;
    v.load(p);
    // An alpha of 0 opens as 50 %, not as an invisible grid.
    EXPECT_EQ(v.gridOpacity, 50.0f);
    v.save(p);
    // 50 * 255 / 100 is 127.5, which is rounded up to 128, or 0x80.
    EXPECT_EQ(p.GridColor.all, 0x80FF0000u);  // 50 % is 128
    v.gridOpacity = 100;
    v.save(p);
    EXPECT_EQ(p.GridColor.all >> 24, 255u);
}

TEST(PreferenceValues, StartUpFilesAreChecked)
{
    const std::string dir = Dir();
    std::ofstream(dir + "/brushes.pmt") << "x";
    CAppProfile p;
    TPreferenceValues v;
    v.brushFile = dir + "/brushes.txt";  // the kind's extension is put on, and that file exists
    v.nibFile = dir + "/nibs.psh";       // missing: the setting goes
    v.paletteFile = dir + "/brushes.pmt";  // exists, but ".kpl" is the palette's
    v.save(p);
    EXPECT_EQ(p.brushFile, dir + "/brushes.pmt");
    EXPECT_EQ(p.nibFile, "");
    EXPECT_EQ(p.palFile, "");
    // An empty name stays empty and does not turn into a bare extension.
    EXPECT_EQ(CheckPresetFileName("", ofPenMethodsR), "");
}

TEST(PreferenceValues, InitializeKeepsTheOpacity)
{
    TPreferenceValues v;
    v.gridOpacity = 33;
    v.undo = 5;
    v.initialize();
    EXPECT_EQ(v.gridOpacity, 33.0f);
    // The reset gives 100 here, whereas emptying the undo field in the dialog gives 10: the two
    // defaults are separate.
    EXPECT_EQ(v.undo, 100.0f);
    EXPECT_EQ(v.gridX, 32.0f);
    EXPECT_EQ(v.saveAtQuit, 1);
    EXPECT_TRUE(v.useLastFile && v.scrollBars && v.verticalPopup);
}

}  // namespace
