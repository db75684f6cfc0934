// TFormColorMask "色域選択": colours are picked from the layer preview or the selection preview
// (new, add or delete, Shift and Ctrl switching the mode while held), the tolerance is set, and the
// selection they make is shown as grey values or as the picked colours over white or black.
#pragma once

#include <QCursor>
#include <QDialog>

#include <functional>
#include <vector>

#include "aids/ui/color_range_model.h"
#include "controls/ui/base_form.h"

class QComboBox;
class QLabel;
class QTimer;
class TGraphicTrackbar;
class TNumEdit;
class TFilterPreviewFrame;

// The numbers of the program's eyedropper cursors, which the main window's cursor table holds.
inline constexpr int32_t kCursorSpuit = 28, kCursorSpuitPlus = 29, kCursorSpuitMinus = 30;

class TFormColorMask : public TDialogBaseForm {
public:
    explicit TFormColorMask(QWidget* parent = nullptr);
    ~TFormColorMask() override;

    // The program's cursor of a number; without it the previews show the arrow.
    std::function<QCursor(int32_t number)> CursorOf;

    CColorRangeDialogModel& Model() { return FModel; }
    // The window's document, working image, layer and drawing colour; false when nothing can be
    // shown.
    bool SetParams(TPaper* paper, TFlowImage* flow, int32_t idx, uint32_t drawColor);
    QWidget* SelectionPreview() const { return FSelection; }
    TFilterPreviewFrame* PreviewLayer() const { return FLayer; }
    void done(int r) override;
    // Shows the model again.
    void Sync();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void UpdateCursor();

    CColorRangeDialogModel FModel;
    TFilterPreviewFrame* FLayer = nullptr;
    QComboBox* FTarget = nullptr;
    QComboBox* FDisplay = nullptr;
    QWidget* FSelection = nullptr;
    QWidget* FSwatch = nullptr;
    QLabel* FModeLabel = nullptr;
    TGraphicTrackbar* FTrack = nullptr;
    TNumEdit* FEdit = nullptr;
    QTimer* FTimer = nullptr;
    std::vector<class QRadioButton*> FRadios;
    bool FSyncing = false;
};

// The command's dialog: true on OK with the settings and the picked colours.
bool ShowColorRangeDialog(TPaper& paper, TFlowImage& flow, int32_t idx, uint32_t drawColor, QWidget* parent,
                          SColorMask& param, std::vector<SPicCol>& colors,
                          const std::function<QCursor(int32_t number)>& cursorOf = nullptr);
