// The playback report: its texts by reason, the sheet with the ten index pictures in two rows of
// five, each centred in its cell and framed, and empty cells where a tenth made no picture.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "image/tmtc.h"
#include "shell/event_report_sheet.h"
#include "shell/ui/event_report_dialog.h"
#include "tests/qt_app.h"

namespace {

TEST(EventReportSheet, PicturesAreCentredInTheirCells)
{
    EXPECT_EQ(ReportImageBox(0, 96, 72), (sBox{4, 16, 96, 72}));
    EXPECT_EQ(ReportImageBox(4, 96, 96), (sBox{412, 4, 96, 96}));
    EXPECT_EQ(ReportImageBox(7, 72, 96), (sBox{4 + 204 + 12, 106, 72, 96}));
    EXPECT_EQ(ReportImageBox(9, 1, 1), (sBox{4 + 408 + 48, 106 + 48, 1, 1}));
}

TEST(EventReportDialog, ShowsTheReasonTheNumbersAndThePictures)
{
    TestApp();
    SetSysColor32();
    TMTC red(96, 72), blue(40, 96);
    red.fillAll(0xFFFF0000u);
    blue.fillAll(0xFF0000FFu);
    TEventReportParam r;
    r.Reason = rrStop;
    r.FileName = "walk";
    r.Continue = true;
    r.Time = 3723004;
    r.Step = 41;
    r.Image[1] = &red;
    r.Image[8] = &blue;
    TFormEventReport form;
    form.setReport(r);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8("再生結果"));
    EXPECT_EQ(form.LblState()->text(), QString::fromUtf8("イベントの再生を中断しました"));
    EXPECT_EQ(form.LblFileName()->text(), QString::fromUtf8("walk : 追記可"));
    EXPECT_EQ(form.LblTime()->text(), QString::fromUtf8("1 時間 2 分 3 秒 004"));
    EXPECT_EQ(form.LblStep()->text(), QString::fromUtf8("41 ステップ"));
    EXPECT_FALSE(form.ButtonCancel()->isVisible());
    EXPECT_EQ(form.ButtonOK()->text(), QString::fromUtf8("閉じる(&C)"));

    const TMemoryGraphic& sheet = form.indexImage();
    ASSERT_EQ(sheet.Width(), 512);
    ASSERT_EQ(sheet.Height(), 206);
    const sBox b1 = ReportImageBox(1, 96, 72), b8 = ReportImageBox(8, 40, 96);
    EXPECT_EQ(sheet.GetPixel(b1.x, b1.y).bgra & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(sheet.GetPixel(b1.x + 95, b1.y + 71).bgra & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(sheet.GetPixel(b8.x + 20, b8.y + 50).bgra & 0xFFFFFFu, 0x0000FFu);
    // The frame lies one pixel outside, the background's colour drawn towards the frame's.
    const TColor32 back = SysColor32AppWorkspace, frame = SysColor32WindowFrame;
    const TColor32 edge = sheet.GetPixel(b1.x - 1, b1.y + 10);
    EXPECT_EQ(edge.r, BlendNormal(back.r, frame.r, float(kReportFrameAlpha) / 255.0f));
    EXPECT_EQ(sheet.GetPixel(b1.x - 2, b1.y + 10).bgra, back.bgra);
    EXPECT_EQ(sheet.GetPixel(b1.x + 96, b1.y + 72).r, edge.r);
    // A tenth without a picture leaves its cell empty.
    const sBox b0 = ReportImageBox(0, 96, 96);
    EXPECT_EQ(sheet.GetPixel(b0.x + 48, b0.y + 48).bgra, back.bgra);
    EXPECT_EQ(sheet.GetPixel(b0.x - 1, b0.y + 48).bgra, back.bgra);
}

}  // namespace
