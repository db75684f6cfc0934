// The window's saves in every format it writes are whole or nothing: a save into a full disk (a
// file-size limit), into a read-only folder or onto a link leaves the earlier file byte for byte
// and no temporary file beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>

#include "document/layer_mngr.h"
#include "document/paper.h"
#include "tests/platform/output_faults.h"
#include "tests/shell/gui_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

TEST(SaveWholeOrNothing, AFailedSaveKeepsTheEarlierFileAndLeavesNothingBeside)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(160, 120);
    ASSERT_NE(w, nullptr);
    GuiSession::drag(w, {QPoint(5, 5), QPoint(150, 100), QPoint(10, 110), QPoint(120, 8)});
    ASSERT_TRUE(GuiSession::settle(w));
    const std::string earlier(5000, 'e');
    for (const char* ext : {".png", ".bmp", ".psd", ".kvi", ".ke5"}) {
        SCOPED_TRACE(ext);
        const std::string folder = s.dir + "/" + (ext + 1);
        fs::create_directories(folder + "/elsewhere");
        const std::string target = folder + "/picture" + ext;
        auto save = [&] { return ext[1] == 'k' && ext[2] == 'e' ? w->exportEventFile(target, false) : w->savePaper(target, false); };
        // Far below every file the window writes, far above the earlier file's place in the folder.
        for (const bool limit : {true, false}) {
            std::ofstream(target, std::ios::binary | std::ios::trunc) << earlier;
            bool ok;
            {
                std::unique_ptr<CFileSizeLimit> fsize = limit ? std::make_unique<CFileSizeLimit>(200) : nullptr;
                std::unique_ptr<CReadOnlyFolder> locked = limit ? nullptr : std::make_unique<CReadOnlyFolder>(folder);
                ok = save();
            }
            EXPECT_FALSE(ok) << (limit ? "size limit" : "read-only folder");
            EXPECT_EQ(ReadAll(target), earlier) << (limit ? "size limit" : "read-only folder");
            EXPECT_TRUE(HiddenFiles(folder).empty()) << (limit ? "size limit" : "read-only folder");
        }
        // A link at the target is replaced by the saved file; the file it points to keeps its bytes.
        const std::string victim = folder + "/elsewhere/earlier" + ext;
        std::ofstream(victim, std::ios::binary) << earlier;
        fs::remove(target);
        fs::create_symlink(victim, target);
        EXPECT_TRUE(save());
        EXPECT_EQ(ReadAll(victim), earlier);
        EXPECT_FALSE(fs::is_symlink(target));
        EXPECT_GT(fs::file_size(target), 100u);
        EXPECT_TRUE(HiddenFiles(folder).empty());
    }
}

// A save that fails says which file and why, in every format the window writes and for a layer
// alone: the disk is full, the folder takes no file, or a pipe has the file's name.
TEST(SaveWholeOrNothing, AFailedSaveTellsTheFileAndWhy)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(160, 120);
    ASSERT_NE(w, nullptr);
    GuiSession::drag(w, {QPoint(5, 5), QPoint(150, 100)});
    ASSERT_TRUE(GuiSession::settle(w));
    const struct {
        const char* fault;
        std::string cause;
    } faults[] = {{"full", std::strerror(EFBIG)}, {"locked", std::strerror(EACCES)}, {"pipe", "通常のファイルではありません (名前付きパイプ)"}};
    for (const char* ext : {".png", ".bmp", ".psd", ".kvi", ".ke5", ".layer.png"}) {
        for (const auto& f : faults) {
            const std::string folder = s.dir + "/" + f.fault + ext;
            fs::create_directories(folder);
            const std::string target = folder + "/picture" + ext;
            SCOPED_TRACE(target);
            if (std::string(f.fault) == "pipe") {
                ASSERT_EQ(::mkfifo(target.c_str(), 0644), 0);
            }
            s.warnings.clear();
            std::string failure;
            {
                std::unique_ptr<CFileSizeLimit> fsize = f.fault[0] == 'f' ? std::make_unique<CFileSizeLimit>(200) : nullptr;
                std::unique_ptr<CReadOnlyFolder> locked = f.fault[0] == 'l' ? std::make_unique<CReadOnlyFolder>(folder) : nullptr;
                if (std::string(ext) == ".ke5") {
                    EXPECT_FALSE(w->exportEventFile(target, false, &failure));
                } else if (std::string(ext) == ".layer.png") {
                    EXPECT_FALSE(w->saveLayer(target, w->document()->ActiveLayer()));
                } else {
                    EXPECT_FALSE(w->savePaper(target, true));
                }
            }
            if (failure.empty() && s.warnings.size() == 1) failure = s.warnings[0];
            EXPECT_NE(failure.find(target), std::string::npos) << failure;
            EXPECT_NE(failure.find(f.cause), std::string::npos) << failure;
        }
    }
}

// A native save into a full disk ends at its first write error and says so once, however many
// layers are left to write.
TEST(SaveWholeOrNothing, ANativeSaveIntoAFullDiskGivesOneMessage)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(200, 150);
    ASSERT_NE(w, nullptr);
    {
        std::lock_guard lk(w->documentLock());
        TPaper& p = *w->document();
        for (int i = 0; i < 6; ++i) ASSERT_GE(p.CreateLayer(p.getLayerCount(), LM_STD, 255, true), 0);
    }
    GuiSession::drag(w, {QPoint(5, 5), QPoint(190, 140)});
    ASSERT_TRUE(GuiSession::settle(w));
    // The disk fills up just after the thumbnail, where the layers begin.
    const std::string whole = s.dir + "/whole.kvi";
    ASSERT_TRUE(w->savePaper(whole, false));
    const std::string bytes = ReadAll(whole);
    const size_t layers = bytes.find("KLYR");
    ASSERT_NE(layers, std::string::npos);
    const std::string target = s.dir + "/full.kvi";
    s.warnings.clear();
    {
        CFileSizeLimit full(layers + 40);
        EXPECT_FALSE(w->savePaper(target, true));
    }
    ASSERT_EQ(s.warnings.size(), 1u);
    EXPECT_NE(s.warnings[0].find(target), std::string::npos) << s.warnings[0];
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(HiddenFiles(s.dir).empty());
}

// A save onto a named pipe, or onto a link to one, is refused at once with the failure warning in
// every format the window writes; the pipe stays and nothing is put into it.
TEST(SaveWholeOrNothing, ASaveOntoAPipeIsRefusedAtOnce)
{
    GuiSession s;
    TDrawWindow* w = s.newDocument(160, 120);
    ASSERT_NE(w, nullptr);
    GuiSession::drag(w, {QPoint(5, 5), QPoint(150, 100)});
    ASSERT_TRUE(GuiSession::settle(w));
    for (const char* ext : {".png", ".bmp", ".psd", ".kvi", ".ke5"}) {
        const std::string fifo = s.dir + "/pipe" + ext;
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
        fs::create_symlink(fifo, s.dir + "/link" + ext);
        CLateFifoReader reader(fifo);
        for (const bool link : {false, true}) {
            const std::string target = s.dir + (link ? "/link" : "/pipe") + ext;
            SCOPED_TRACE(target);
            s.warnings.clear();
            const auto start = std::chrono::steady_clock::now();
            if (ext[1] == 'k' && ext[2] == 'e') {
                EXPECT_FALSE(w->exportEventFile(target, false));
            } else {
                EXPECT_FALSE(w->savePaper(target, true));
                EXPECT_EQ(s.warnings.size(), 1u);
            }
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
            EXPECT_EQ(fs::symlink_status(target).type(), link ? fs::file_type::symlink : fs::file_type::fifo);
        }
        EXPECT_EQ(reader.read, 0u);
    }
    EXPECT_TRUE(HiddenFiles(s.dir).empty());
}

}  // namespace
