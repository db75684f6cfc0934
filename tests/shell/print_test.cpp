// Printing through the real document window into a PDF, read back by outside tools: pdfimages
// lists each placed picture with its pixel size and resolution on the sheet, pdftoppm renders the
// sheet so that the copies' places can be measured.
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "gui_fixture.h"
#include "image/tmtc.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "shell/print_placement.h"
#include "shell/ui/print_dialog.h"
#include "tests/shell/test_printer.h"
#include "window/ui/print_document.h"

namespace {

struct PdfImage {
    int width, height, xppi, yppi;
    std::string encoding;
};

std::string Run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

std::vector<PdfImage> ListImages(const std::string& pdf)
{
    std::vector<PdfImage> out;
    std::istringstream in(Run("pdfimages -list " + pdf));
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        int page, w, h;
        std::string num, type, color, comp, bpc, enc, interp, object, id;
        int xppi, yppi;
        if (!(f >> page >> num >> type >> w >> h >> color >> comp >> bpc >> enc >> interp >> object >> id >> xppi >> yppi))
            continue;
        out.push_back({w, h, xppi, yppi, enc});
    }
    return out;
}

// The sheet rendered at 72 dots per inch: the columns that hold anything but white paper.
struct Ink {
    int sheetW = 0, left = -1, right = -1, top = -1, bottom = -1;
    std::vector<int> runs;  // inked column runs, as start, end pairs
};

Ink Measure(const std::string& pdf)
{
    Ink ink;
    const std::string ppm = pdf + ".ppm";
    Run("pdftoppm -r 72 -singlefile " + pdf + " " + pdf);
    std::ifstream in(ppm, std::ios::binary);
    std::string magic;
    int w, h, max;
    in >> magic >> w >> h >> max;
    in.get();
    std::vector<unsigned char> px(size_t(w) * size_t(h) * 3);
    in.read(reinterpret_cast<char*>(px.data()), std::streamsize(px.size()));
    ink.sheetW = w;
    std::vector<bool> col(size_t(w), false);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned char* p = px.data() + (size_t(y) * size_t(w) + size_t(x)) * 3;
            if (p[0] > 200 && p[1] > 200 && p[2] > 200) continue;
            col[size_t(x)] = true;
            if (ink.top < 0) ink.top = y;
            ink.bottom = y;
        }
    for (int x = 0; x < w; ++x) {
        if (!col[size_t(x)]) continue;
        if (ink.left < 0) ink.left = x;
        ink.right = x;
        if (x == 0 || !col[size_t(x - 1)]) ink.runs.push_back(x);
        if (x == w - 1 || !col[size_t(x + 1)]) ink.runs.push_back(x);
    }
    return ink;
}

struct PrintSession : GuiSession {
    TDrawWindow* picture(int32_t w, int32_t h, int32_t dpi)
    {
        TDrawWindow* win = form->CreateMDIChild("print");
        // Dark and busy, as a painting is: a lossy encoder would take it gladly.
        TMTC img(w, h);
        uint32_t seed = 7;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                seed = seed * 1103515245u + 12345u;
                img.pixelAt(x, y)->all = 0xFF000000u | ((seed >> 8) & 0x3F3F3Fu) | uint32_t(x * 64 / w) << 16;
            }
        if (!win || !win->attachFile("", img, dpi)) return nullptr;
        settle(win);
        return win;
    }
    std::string pdf(const char* name)
    {
        const std::string path = dir + "/" + name;
        UseTestPrinter(path);
        return path;
    }
};

TEST(Printing, PicturePrintsAtItsResolution)
{
    PrintSession s;
    TDrawWindow* w = s.picture(1000, 1000, 300);
    ASSERT_NE(w, nullptr);
    const std::string path = s.pdf("scale.pdf");
    ASSERT_TRUE(w->document()->switchVisCanvasColor(false, false, true));
    int asked = 0;
    ASSERT_TRUE(PrintPaper(*w, [&](QPrinter&) { return ++asked > 0; }));
    EXPECT_EQ(asked, 1);
    const std::vector<PdfImage> images = ListImages(path);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].width, 1000);
    // 2000 dots at 600 dpi: the picture is 3.33 inches wide on the sheet.
    EXPECT_EQ(images[0].xppi, 300);
    EXPECT_EQ(images[0].yppi, 300);
    EXPECT_NE(images[0].encoding, "jpeg");  // the picture is not printed through a lossy encoding
    const Ink ink = Measure(path);
    // Centred on the sheet: 240 points of 595 wide.
    EXPECT_NEAR(ink.right - ink.left + 1, 240, 2);
    EXPECT_NEAR(ink.left, ink.sheetW - 1 - ink.right, 2);
    // The canvas is shown for the job and hidden again afterwards, as it was.
    EXPECT_FALSE(w->document()->isVisCanvasColor());

    // Declined in the print dialog: nothing is printed.
    std::remove(path.c_str());
    EXPECT_FALSE(PrintPaper(*w, [](QPrinter&) { return false; }));
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST(Printing, TwoCopiesAcrossShareTheSheet)
{
    PrintSession s;
    TDrawWindow* w = s.picture(800, 600, 72);
    ASSERT_NE(w, nullptr);
    const std::string path = s.pdf("copies.pdf");
    TPrintValue& v = w->printValue();
    v.Auto = true;
    v.RepeatX = 2;
    ASSERT_TRUE(PrintPaper(*w, nullptr));
    const std::vector<PdfImage> images = ListImages(path);
    ASSERT_EQ(images.size(), 2u);
    // Each copy is half the printable width, 190 mm / 2 = 3.74 inches for 800 pixels.
    for (const PdfImage& i : images) EXPECT_NEAR(i.xppi, 214, 1);
    const Ink ink = Measure(path);
    ASSERT_EQ(ink.runs.size(), 2u);  // one run: the copies touch
    const double printable = (210.0 - 20.0) / 25.4 * 72;
    EXPECT_NEAR(ink.right - ink.left + 1, printable, 3);  // a rendered edge pixel either side
    EXPECT_NEAR(ink.left, ink.sheetW - 1 - ink.right, 2);
    EXPECT_NEAR(ink.bottom - ink.top + 1, printable / 2 * 600 / 800, 3);
}

// The picture and printer panels open under their boxes and collapse again, the dialog growing and
// shrinking with them.
TEST(Printing, PlacementDialogPanelsOpenAndCollapse)
{
    PrintSession s;
    TPrintValue v;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        shown = true;
        const int collapsed = dlg->height();
        int opened = collapsed;
        for (const char* box : {"ChkImage", "ChkPrinter"}) {
            SCOPED_TRACE(box);
            auto* c = dlg->findChild<QCheckBox*>(QString::fromLatin1(box));
            c->setChecked(true);
            EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->height() > opened; }, 1000));
            opened = dlg->height();
        }
        for (const char* box : {"ChkImage", "ChkPrinter"})
            dlg->findChild<QCheckBox*>(QString::fromLatin1(box))->setChecked(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->height() == collapsed; }, 1000)) << dlg->height();
        dlg->close();
    });
    ShowPrintPreviewDialog(v, {1000, 500}, 300, [](TMTC& img, const sRect&, sSize, int32_t) { img.fillAll(0); },
                           s.form.get());
    EXPECT_TRUE(shown);
}

TEST(Printing, PlacementDialogKeepsOrPrints)
{
    PrintSession s;
    s.pdf("dialog.pdf");
    TPrintValue v;
    int drawn = 0;
    auto draw = [&](TMTC& img, const sRect& r, sSize repeat, int32_t q) {
        ++drawn;
        EXPECT_GT(r.x1, r.x0);
        EXPECT_EQ(repeat, (sSize{1, 1}));
        EXPECT_GE(q, 1);
        img.fillAll(0);
    };
    QTimer::singleShot(0, [] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        dlg->findChild<QCheckBox*>(QStringLiteral("ChkAutoSize"))->setChecked(false);
        dlg->findChild<QCheckBox*>(QStringLiteral("ChkCenter"))->setChecked(false);
        auto* x = dlg->findChild<TNumEdit*>(QStringLiteral("NumX"));
        x->Associate()->setValue(25.0f);
        dlg->findChild<QPushButton*>(QStringLiteral("BtnKeep"))->click();
    });
    EXPECT_EQ(ShowPrintPreviewDialog(v, {1000, 500}, 300, draw, s.form.get()), kModalKeepSettings);
    EXPECT_GT(drawn, 0);
    EXPECT_FALSE(v.Auto);
    EXPECT_FALSE(v.Center);
    EXPECT_NEAR(v.Left, 25.0f, 0.01f);
    EXPECT_FLOAT_EQ(v.Scale, 1.0f);

    TPrintValue unchanged = v;
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_EQ(ShowPrintPreviewDialog(v, {1000, 500}, 300, draw, s.form.get()), kModalCancel);
    EXPECT_EQ(v.Left, unchanged.Left);
}

}  // namespace
