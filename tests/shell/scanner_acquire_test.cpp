#include "shell/ui/scanner_acquire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/scanner.h"
#include "tests/sane_test_backend.h"
#include "tests/shell/replay_check.h"

namespace {

// SANE sees its test backend alone (or no backend), started afresh so that it reads this
// configuration rather than the one an earlier test gave it. SANE keeps the folder it first read
// its configuration from for the whole process: every test writes the same one.
void UseTestBackend(bool withDevices)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "kestrova_scanner_sane";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "dll.conf") << (withDevices ? "test\n" : "");
    setenv("SANE_CONFIG_DIR", dir.c_str(), 1);
    KeepSaneTestBackendLoaded();
    platform::EndScanning();
}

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
