// The playback report "再生結果": why the playback ended, the file and whether its document
// records on, the time played, the events played, and the ten index pictures of the way there.
#pragma once

#include <memory>

#include "controls/ui/base_form.h"
#include "playback/event_report.h"

class QLabel;
class QWidget;
class TMemoryGraphic;

class TFormEventReport : public TDialogBaseForm {
public:
    explicit TFormEventReport(QWidget* parent = nullptr);
    ~TFormEventReport() override;

    // Fills the labels and paints the pictures onto the sheet.
    void setReport(const TEventReportParam& param);
    const TMemoryGraphic& indexImage() const { return *FIndexImage; }
    QLabel* LblState() const { return FLblState; }
    QLabel* LblFileName() const { return FLblFileName; }
    QLabel* LblTime() const { return FLblTime; }
    QLabel* LblStep() const { return FLblStep; }
    QWidget* BoxIndex() const { return FBoxIndex; }

private:
    std::unique_ptr<TMemoryGraphic> FIndexImage;
    QWidget* FBoxIndex = nullptr;
    QLabel* FLblState = nullptr;
    QLabel* FLblFileName = nullptr;
    QLabel* FLblTime = nullptr;
    QLabel* FLblStep = nullptr;
};

// Shows the report modally; false when it could not be made.
bool ShowEventReport(const TEventReportParam& param, QWidget* parent);
