// A picture larger than the largest paper, opened from the File menu of the real main window: it
// opens cut, the person is told, and saving never writes the cut document over the picture.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/resource_strings.h"
#include "platform/sablewick_image.h"
#include "shell/file_dialog_kinds.h"
#include "tests/platform/psd_builder.h"
#include "tests/shell/system_input.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A w x h bitmap of 24 bits, its rows padded to whole words, stored bottom-up.
void WriteBmp(const std::string& path, int32_t w, int32_t h, const std::vector<uint32_t>& px)
{
    const uint32_t row = (uint32_t(w) * 3 + 3) & ~3u, size = 54 + row * uint32_t(h);
    std::vector<uint8_t> b(size, 0);
    const auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put(2, size), put(10, 54), put(14, 40), put(18, uint32_t(w)), put(22, uint32_t(h));
    b[26] = 1, b[28] = 24;
    put(34, row * uint32_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                b[54 + size_t(h - 1 - y) * row + size_t(x) * 3 + size_t(c)] =
                    uint8_t(px[size_t(y) * size_t(w) + size_t(x)] >> (8 * c));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

bool WritePicture(const std::string& path, int32_t w, int32_t h)
{
    std::vector<uint32_t> px(size_t(w) * size_t(h));
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    if (path.ends_with(".png")) return sablewick::EncodePNG(path, px.data(), w, h, w, {}) == 0;
    if (path.ends_with(".jpg")) return sablewick::EncodeJPEG(path, px.data(), w, h, w, {}) == 0;
    WriteBmp(path, w, h, px);
    return true;
}

// Wider or taller than the paper, each kind of flat picture opens cut with a warning naming the
// picture and both sizes, and keeps its name; painted on, Ctrl+S asks where to save it and the
// picture keeps its bytes when the person cancels; a place chosen then takes the document, which
// the next Ctrl+S saves there. A picture as large as the paper opens as its file without a word,
// and Ctrl+S saves it back at once.
TEST(LargePictureOpen, ACutPictureIsToldAndCtrlSAsksWhereToSave)
{
    const struct {
        const char* name;
        int32_t w, h, heldW, heldH;
    } cases[] = {{"wide.png", 12000, 300, 10000, 300},
                 {"tall.jpg", 40, 10001, 40, 10000},
                 {"wide.bmp", 10003, 40, 10000, 40},
                 {"edge.png", 10000, 40, 10000, 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GuiSession s;
        std::vector<eFileDialogKind> asked;
        std::string next;
        s.form->setFileDialog([&](std::string& path, eFileDialogKind kind, const std::string&, const std::string&) {
            asked.push_back(kind);
            path = next;
            next.clear();
            return !path.empty();
        });
        const std::string path = s.dir + "/" + c.name;
        ASSERT_TRUE(WritePicture(path, c.w, c.h));
        const std::string bytes = ReadAll(path);
        next = path;
        s.form->execute(cmdFileOpen);
        TDrawWindow* w = s.form->AC();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->document()->PaperSize(), (sSize{c.heldW, c.heldH}));
        EXPECT_TRUE(w->windowTitle().startsWith(QString::fromStdString(fs::path(path).stem().string())));
        const bool cut = c.w != c.heldW || c.h != c.heldH;
        if (c.w == 12000) {
            ASSERT_EQ(s.warnings.size(), 1u);
            EXPECT_EQ(s.warnings[0], "画像が大きすぎるため 12000 x 300 を 10000 x 300 に切り詰めて開きました\r"
                                     "元の画像を残すため、保存するときは保存先を選んでください\r    path = " + path);
        }
        if (cut) {
            EXPECT_EQ(s.warnings,
                      std::vector<std::string>{FormatResString(rsPictureCutFmt, c.w, c.h, c.heldW, c.heldH, path.c_str())});
        } else {
            EXPECT_TRUE(s.warnings.empty());
        }
        // The paper stands at the middle of the view.
        const QPoint mid = w->canvas()->rect().center();
        GuiSession::drag(w, {mid + QPoint(-20, -5), mid + QPoint(20, 5), mid + QPoint(0, -8)});
        ASSERT_TRUE(w->isModified());
        asked.clear();
        QWindow* top = s.form->windowHandle();
        CtrlKeyClick(top, Qt::Key_S, 39, 's', "\x13");
        if (!cut) {
            EXPECT_TRUE(asked.empty());
            EXPECT_TRUE(ReadAll(path) != bytes);
            continue;
        }
        EXPECT_EQ(asked, std::vector<eFileDialogKind>{eFileDialogKind::ofAllImagesW});
        EXPECT_TRUE(ReadAll(path) == bytes);
        EXPECT_TRUE(w->isModified());
        const std::string elsewhere = s.dir + "/saved.kvi";
        next = elsewhere;
        CtrlKeyClick(top, Qt::Key_S, 39, 's', "\x13");
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_TRUE(ReadAll(path) == bytes);
        ASSERT_TRUE(fs::exists(elsewhere));
        EXPECT_EQ(w->filePath(), elsewhere);
        GuiSession::drag(w, {mid + QPoint(-5, 8), mid + QPoint(25, -8)});
        const std::string first = ReadAll(elsewhere);
        CtrlKeyClick(top, Qt::Key_S, 39, 's', "\x13");
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_TRUE(ReadAll(elsewhere) != first);
    }
}

// A layered file wider or taller than the paper is not cut as a flat picture is: it is refused, and
// the warning names the cause and both sizes in the cut's words; no window stays.
TEST(LargePictureOpen, ALayeredFileLargerThanThePaperIsRefusedWithBothSizes)
{
    const struct {
        int32_t w, h;
    } cases[] = {{12000, 12000}, {300, 10001}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        GuiSession s;
        const std::string path = s.dir + "/large.psd";
        PsdTestFile f;
        f.width = c.w, f.height = c.h;
        // The composite's stream is not read before the size is: an empty one keeps the file small.
        f.compositeCompression = kPsdZip;
        const std::vector<uint8_t> bytes = f.bytes();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        s.form->setFileDialog([&](std::string& chosen, eFileDialogKind, const std::string&, const std::string&) {
            chosen = path;
            return true;
        });
        s.form->execute(cmdFileOpen);
        EXPECT_EQ(s.form->AC(), nullptr);
        const std::string lead = path + "\rのオープンに失敗しました  (err=13)\r";
        const std::string expected =
            c.w == 12000 ? lead + "画像が大きすぎるため 12000 x 12000 を開けません\r開ける大きさは 10000 x 10000 までです"
                         : lead + FormatResString(rsPictureTooLargeFmt, c.w, c.h, 10000, 10000);
        EXPECT_EQ(s.warnings, std::vector<std::string>{expected});
    }
}

}  // namespace
