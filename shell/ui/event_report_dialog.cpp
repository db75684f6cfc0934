/*
 * Shows how a playback ended, with four text labels and a sheet of small pictures, in a modal
 * dialog with one button. The form owns the sheet as an off-screen surface; setReport draws into
 * it, and a child box copies it to the screen when asked to paint. ShowEventReport makes the form,
 * fills it and then runs it, in that order.
 */
#include "shell/ui/event_report_dialog.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <new>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/ui/modal_record.h"
#include "controls/ui/qt_graphic.h"
#include "shell/event_report_sheet.h"

namespace {

// Designed layout: the sheet with a sunken edge under the state line, the file and the two
// numbers below it, the close button at the bottom right.
constexpr int kMargin = 8;
constexpr int kSheetY = 30;
// Below the sheet come 2 pixels for its frame, one at the top and one at the bottom, and a gap of
// 8.
constexpr int kBelowY = kSheetY + kReportSheetHeight + 2 + 8;
constexpr int kRowH = 20, kCaptionW = 72;
constexpr int kButtonW = 96, kButtonH = 24;
constexpr int kWidth = kMargin * 2 + kReportSheetWidth + 2;
constexpr int kHeight = kBelowY + 3 * kRowH + 14;

// The sheet's paint box: copies the surface, nothing else.
class TSheetBox : public QWidget {
public:
    TSheetBox(QWidget* parent, const TMemoryGraphic& sheet) : QWidget(parent), m_sheet(sheet)
    {
        // Qt does not erase the background first, so paintEvent has to cover the whole box. The
        // frame and the sheet at (1, 1) do so while the box is exactly 2 pixels larger than the
        // sheet each way.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        DrawSunkenFrame(p, rect());
        DrawGraphic(p, m_sheet, 1, 1);
    }

private:
    // Borrowed from the form. Qt deletes child widgets after the form's own members are gone, so
    // the box must not touch the sheet in a destructor.
    const TMemoryGraphic& m_sheet;
};

QLabel* Label(QWidget* parent, const char* text, int x, int y, int w)
{
    auto* l = new QLabel(QString::fromUtf8(text), parent);
    l->setGeometry(x, y, w, kRowH);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return l;
}

}  // namespace

TFormEventReport::TFormEventReport(QWidget* parent)
    : TDialogBaseForm(parent), FIndexImage(std::make_unique<TMemoryGraphic>(kReportSheetWidth, kReportSheetHeight))
{
    setWindowTitle(QString::fromUtf8("再生結果"));
    setDialogMode(TDialogMode::dmOK);
    setFixedSize(kWidth, kHeight);
    // The same background colour that setReport hands to DrawIndexImages, so the sheet has its
    // look before a report is set.
    FIndexImage->setColor(SysColor32AppWorkspace);
    FIndexImage->Clear();
    FLblState = Label(this, "イベントの再生が終了しました", kMargin, 6, kReportSheetWidth);
    FBoxIndex = new TSheetBox(this, *FIndexImage);
    FBoxIndex->setGeometry(kMargin, kSheetY, kReportSheetWidth + 2, kReportSheetHeight + 2);
    FLblFileName = Label(this, "名称未設定 : 追記不可", kMargin, kBelowY, kReportSheetWidth);
    Label(this, "再生時間", kMargin, kBelowY + kRowH, kCaptionW);
    FLblTime = Label(this, "-", kMargin + kCaptionW, kBelowY + kRowH, 240);
    Label(this, "ステップ数", kMargin, kBelowY + 2 * kRowH, kCaptionW);
    FLblStep = Label(this, "-", kMargin + kCaptionW, kBelowY + 2 * kRowH, 240);
    ButtonOK()->setText(QString::fromUtf8("閉じる(&C)"));
    ButtonOK()->setGeometry(kWidth - kMargin - kButtonW, kHeight - kMargin - kButtonH, kButtonW, kButtonH);
}

// Defined here, where TMemoryGraphic is a complete type, as the unique_ptr needs to delete it.
TFormEventReport::~TFormEventReport() = default;

void TFormEventReport::setReport(const TEventReportParam& param)
{
    FLblState->setText(QString::fromUtf8(ReportStateText(param.Reason)));
    FLblFileName->setText(QString::fromStdString(ReportFileNameText(param.FileName, param.Continue)));
    FLblTime->setText(QString::fromStdString(ReportTimeText(param.Time)));
    FLblStep->setText(QString::fromStdString(ReportStepText(param.Step)));
    DrawIndexImages(*FIndexImage, param.Image, SysColor32AppWorkspace, SysColor32WindowFrame);
    // Drawing into the surface does not tell the widget anything, so the repaint has to be
    // requested.
    FBoxIndex->update();
}

bool ShowEventReport(const TEventReportParam& param, QWidget* parent)
{
    std::unique_ptr<TFormEventReport> form;
    try {
        form = std::make_unique<TFormEventReport>(parent);
    } catch (const std::bad_alloc&) {
        // False means that memory ran out while the form was built. The result of DoShowModal is
        // not looked at, so true says the form was made, not that the user saw it.
        return false;
    }
    form->setReport(param);
    // Never over another modal dialog or box: the report is then not shown.
    DoShowModal(*form);
    return true;
}
