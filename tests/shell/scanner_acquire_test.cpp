#include "shell/ui/scanner_acquire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/scanner.h"
#include "tests/sane_test_backend.h"
#include "tests/shell/replay_check.h"
#include "tests/shell/system_input.h"

namespace {

// SANE sees the backends given alone (SANE's test backend, the tests' own "stopping" one, or none),
// started afresh so that it reads this configuration rather than the one an earlier test gave it.
// SANE keeps the folder it first read its configuration from for the whole process: every test
// writes the same one.
void UseBackends(const char* backends)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrova_scanner_sane";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "dll.conf") << backends;
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    KeepSaneTestBackendLoaded();
    FindTheTestsOwnSaneBackends();
    platform::EndScanning();
}

void UseTestBackend(bool withDevices) { UseBackends(withDevices ? "test\n" : ""); }

TEST(ScannerAcquire, ColourPatternBecomesAnUntitledOpaqueDocument)
{
    GuiSession s;
    UseTestBackend(true);
    std::vector<std::string> offered;
    auto choose = [&](const std::vector<platform::SScanDevice>& devices, std::string& name) {
        for (const auto& d : devices) offered.push_back(d.name);
        name = devices.front().name;
        return true;
    };
    TDrawWindow* w = NewDocumentFromScanner(
        s.form.get(), [&] { return s.form->CreateMDIChild(""); }, choose,
        {{"test-picture", "Color pattern"}, {"resolution", "50"}, {"depth", "8"}});
    ASSERT_NE(w, nullptr);
    ASSERT_FALSE(offered.empty());
    EXPECT_EQ(offered.front().rfind("test:", 0), 0u);
    EXPECT_EQ(s.form->drawWindows().size(), 1u);
    TPaper& p = *w->document();
    EXPECT_EQ(p.PaperSize(), (sSize{157, 196}));  // 80 x 100 mm at 50 dpi
    EXPECT_EQ(p.PaperDPI(), 50);
    EXPECT_TRUE(w->filePath().empty());
    EXPECT_EQ(w->windowTitle().toStdString().rfind("名称未設定 ", 0), 0u) << w->windowTitle().toStdString();
    {
        std::lock_guard lk(w->documentLock());
        const TTC& m = *p.GetVRAM();
        int colours = 0, opaque = 0;
        uint32_t last = 0;
        for (int32_t y = 0; y < m.Height(); ++y)
            for (int32_t x = 0; x < m.Width(); ++x) {
                const uint32_t c = m.pixelAt(x, y)->all;
                opaque += (c >> 24) == 255;
                colours += (c & 0xFFFFFF) != last;
                last = c & 0xFFFFFF;
            }
        EXPECT_EQ(opaque, 157 * 196);
        EXPECT_GT(colours, 100);
    }
    EXPECT_TRUE(ReplaysAsLive(s, w, "scan"));
    EXPECT_TRUE(s.warnings.empty());
}

// The File menu's scanner entry, as a person uses it: the source is chosen (Return) or the choice
// cancelled (Escape) in the program's own dialog, and the device stops as KESTROVA_SANE_STOP says
// (nullptr: it scans the whole page). Nothing scanned, whether the person cancelled the choice or
// the device's cancel button called the scan off partway down the page, opens no document and
// shows no message; a device's failure shows its word for it; the next scan opens its document.
TEST(ScannerAcquire, NothingScannedOpensNothingAndSaysNothing)
{
    GuiSession s;
    UseBackends("stopping\n");
    const auto scan = [&s](const char* stop, bool choose) {
        if (stop) setenv("KESTROVA_SANE_STOP", stop, 1);
        else unsetenv("KESTROVA_SANE_STOP");
        WhenModalShows([choose](QWidget* d) {
            if (choose) KeyClick(d->windowHandle(), Qt::Key_Return, 36, 0xff0d, "\r");
            else KeyClick(d->windowHandle(), Qt::Key_Escape, 9, 0xff1b, "\x1b");
        });
        s.form->action(cmdFileScanner)->trigger();
        unsetenv("KESTROVA_SANE_STOP");
    };
    scan(nullptr, false);
    EXPECT_TRUE(s.form->drawWindows().empty());
    EXPECT_TRUE(s.warnings.empty());
    // 20000 bytes are 42 whole lines of the page's 196.
    scan("read CANCELLED 20000", true);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(s.form->drawWindows().empty());
    EXPECT_TRUE(s.warnings.empty());
    scan("read IO_ERROR 20000", true);
    EXPECT_TRUE(s.form->drawWindows().empty());
    EXPECT_EQ(s.warnings, std::vector<std::string>{"Error during device I/O"});
    s.warnings.clear();

    scan(nullptr, true);
    ASSERT_EQ(s.form->drawWindows().size(), 1u);
    EXPECT_TRUE(s.warnings.empty());
    TDrawWindow* w = s.form->AC();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->document()->PaperSize(), (sSize{157, 196}));  // the device's black page at 50 dpi
    EXPECT_TRUE(w->filePath().empty());
    ASSERT_TRUE(GuiSession::settle(w));
    const std::vector<uint32_t> rgb = MergedRGB(w);
    EXPECT_EQ(std::count(rgb.begin(), rgb.end(), 0u), 157 * 196);
}

TEST(ScannerAcquire, NoDeviceSaysSo)
{
    GuiSession s;
    UseTestBackend(false);
    bool asked = false;
    TDrawWindow* w = NewDocumentFromScanner(
        s.form.get(), [&] { return s.form->CreateMDIChild(""); },
        [&](const std::vector<platform::SScanDevice>&, std::string&) { return asked = true; });
    EXPECT_EQ(w, nullptr);
    EXPECT_FALSE(asked);
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_TRUE(s.form->drawWindows().empty());
}

}  // namespace
