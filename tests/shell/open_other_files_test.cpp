// PSD and older layered files through the real main window: saved as PSD and opened again to the
// same picture, a PSD written by another program and an older layered file open with their layers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/byte_fields.h"
#include "document/layer_data.h"
#include "image/block_vmtc.h"
#include "image/ttc.h"
#include "tests/platform/output_faults.h"
#include "tests/shell/gui_fixture.h"
#include "tests/shell/replay_check.h"

namespace fs = std::filesystem;

namespace {

TEST(OpenOtherFiles, PsdSavedAndOpenedAgainAndOlderLayeredFiles)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(50, 40);
    ASSERT_NE(w, nullptr);
    GuiSession::drag(w, {QPoint(5, 5), QPoint(40, 30), QPoint(10, 35)});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> live = MergedRGB(w);
    const std::string psd = s.dir + "/drawn.psd";
    s.nextPath = psd;
    s.form->execute(cmdFileSaveAs);
    ASSERT_TRUE(fs::exists(psd));
    const std::string copy = s.dir + "/copy.psd";
    fs::copy_file(psd, copy);
    TDrawWindow* back = s.form->openFile(copy);
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(GuiSession::settle(back));
    EXPECT_EQ(back->document()->PaperSize(), (sSize{50, 40}));
    EXPECT_EQ(MergedRGB(back), live);

    TDrawWindow* other = s.form->openFile(KESTROVA_TEST_DATA "/psd/gimp_layers.psd");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->document()->getLayerCount(), 6);

    // An older layered file: 2 x 1, a multiply layer (the usual layer of that generation) of two grey pixels.
    std::vector<uint8_t> wpb;
    wpb.reserve(64);  // room first: an insert into an empty vector is taken for an overflow by GCC 12
    EvWriter wr(wpb);
    wr.bytes("WPB2", 4);
    wr.u32(0), wr.i32(2), wr.i32(1), wr.u32(0xFFFFFF);
    wr.u8(0), wr.u8(0), wr.u8(0), wr.u8(0), wr.u32(0), wr.u32(0);
    wr.u8(0), wr.u8(255), wr.u8(1), wr.zeros(5), wr.u32(4), wr.u8(2), wr.u8(90), wr.u8(90), wr.u8(90);
    const std::string old = s.dir + "/old.wpb";
    std::ofstream(old, std::ios::binary).write(reinterpret_cast<const char*>(wpb.data()), std::streamsize(wpb.size()));
    TDrawWindow* o = s.form->openFile(old);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->document()->getLayerData(0)->Image()->getColor(1, 0), 0xFF5A5A5Au);

    // A damaged PSD is reported and opens nothing.
    std::ofstream(s.dir + "/bad.psd", std::ios::binary) << "8BPS";
    s.warnings.clear();
    EXPECT_EQ(s.form->openFile(s.dir + "/bad.psd"), nullptr);
    EXPECT_EQ(s.warnings.size(), 1u);
}

// What a document's or a recording's name names and is no file (a pipe, a folder, a device, a link
// that leads only round), or is a file its user may not read, opens no window and is told as a file
// that failed to open, with its path and in the program's words what it is instead (the system's
// cause in the system's); a missing one as missing. The playback menu's open tells it alike.
TEST(OpenOtherFiles, WhatIsNoFileOrMayNotBeReadIsToldWithItsCause)
{
    GuiSession s;
    const std::string folder = s.dir + "/kinds";
    fs::create_directories(folder);
    const std::string device = EndlessDevice(folder);
    ASSERT_EQ(::mkfifo((folder + "/pipe.kvi").c_str(), 0644), 0);
    ASSERT_EQ(::mkfifo((folder + "/pipe.ke5").c_str(), 0644), 0);
    fs::create_directory(folder + "/folder.png");
    fs::create_symlink(device, folder + "/device.kvi");
    fs::create_symlink(folder + "/loop.ke5", folder + "/loop.ke5");
    const std::string openFailed = "\rのオープンに失敗しました  (err=6)\r";
    const struct {
        const char* name;
        std::string told;  // after the path
    } cases[] = {
        {"pipe.kvi", openFailed + "通常のファイルではありません (名前付きパイプ)"},
        {"pipe.ke5", openFailed + "通常のファイルではありません (名前付きパイプ)"},
        {"folder.png", openFailed + std::strerror(EISDIR)},
        {"device.kvi", openFailed + "通常のファイルではありません (デバイス)"},
        {"loop.ke5", openFailed + std::strerror(ELOOP)},
    };
    for (const auto& c : cases) {
        const std::string path = folder + "/" + c.name;
        SCOPED_TRACE(path);
        s.warnings.clear();
        EXPECT_EQ(s.form->openFile(path), nullptr);
        ASSERT_EQ(s.warnings.size(), 1u);
        EXPECT_EQ(s.warnings[0], path + c.told);
    }
    s.warnings.clear();
    EXPECT_EQ(s.form->openFile(folder + "/missing.kvi"), nullptr);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0], "ファイルが見つかりません\r    path = " + folder + "/missing.kvi");
    // The playback menu's open.
    for (const char* name : {"pipe.ke5", "loop.ke5"}) {
        const std::string path = folder + "/" + name;
        s.form->setEventDialog([path](std::string& chosen, bool& paused, bool) {
            chosen = path;
            paused = false;
            return true;
        });
        s.warnings.clear();
        s.form->execute(cmdEventOpen);
        ASSERT_EQ(s.warnings.size(), 1u) << name;
        EXPECT_EQ(s.warnings[0], path + openFailed + (name[0] == 'p' ? "通常のファイルではありません (名前付きパイプ)" : std::strerror(ELOOP)));
    }
    EXPECT_TRUE(s.form->drawWindows().empty());
    // A document its user may not read.
    TDrawWindow* w = s.newDocument(20, 10);
    ASSERT_NE(w, nullptr);
    const std::string locked = folder + "/locked.kvi";
    ASSERT_TRUE(w->savePaper(locked, false));
    fs::permissions(locked, fs::perms::none);
    s.warnings.clear();
    {
        const CReadOnlyFolder asOrdinaryUser(folder);
        EXPECT_EQ(s.form->openFile(locked), nullptr);
    }
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_EQ(s.warnings[0].find(locked), 0u) << s.warnings[0];
    EXPECT_NE(s.warnings[0].find("(err=6)\r" + std::string(std::strerror(EACCES))), std::string::npos) << s.warnings[0];
}

}  // namespace
