// TFormFilter: the window of a filter dialog. It builds a widget for every control of its model
// (numbers with their sliders or dials, check boxes, radio groups, lists, buttons, colour swatches
// and the owner-drawn controls of the tone, radial blur and lighting dialogs), the preview pane
// when the model has one, the preview switch and the 100 ms update timer; every input goes to the
// model, and after every change the widgets show the model again.
#pragma once

#include <vector>

#include "controls/ui/base_form.h"
#include "filters/ui/filter_dialog_model.h"

class QCheckBox;
class QMenu;
class QTimer;
class TFilterPreviewFrame;

class TFormFilter : public TDialogBaseForm {
public:
    TFormFilter(CFilterDialogModel& model, QWidget* parent = nullptr);
    ~TFormFilter() override;

    CFilterDialogModel& Model() const { return FModel; }
    QCheckBox* CheckBoxPreview() const { return FCheckBoxPreview; }
    QTimer* TimerUpdate() const { return FTimerUpdate; }
    TFilterPreviewFrame* Preview() const { return FPreview; }
    // The widget of a control (its edit for a number).
    QWidget* ControlWidget(int id) const { return FWidgets[size_t(id)]; }
    // Shows the model again.
    void Sync();
    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;
    // The focus entering and leaving the numbers' edits.
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The layout menu of the gradient list, where the dialog has one.
    void contextMenuEvent(QContextMenuEvent* e) override;

private:
    void Build();
    QWidget* BuildControl(int id, class QGridLayout* grid, int& row);
    QWidget* BuildCustom(int id);
    QWidget* BuildGradientList(int id, class QGridLayout* grid, int& row);
    QWidget* BuildNumEdit(int id);
    QCheckBox* BuildCheck(int id);
    QWidget* BuildPlaced(int id);
    QWidget* JoinRow(int id, struct SRegionFlow& f);
    void EnterGroup(struct SRegionFlow& f, const SFilterCtl& c);
    QWidget* BuildColorCell(int id, QWidget* parent);
    // The slider tid, whose press focuses edit.
    class TGraphicTrackbar* BuildTrack(int tid, QWidget* edit);
    // The histogram id with the slider that goes under it (or alone without one).
    QWidget* PlaceTrackUnder(int id, QWidget* histogram);

    CFilterDialogModel& FModel;
    QCheckBox* FCheckBoxPreview = nullptr;
    QTimer* FTimerUpdate = nullptr;
    TFilterPreviewFrame* FPreview = nullptr;
    QMenu* FPopMenu = nullptr;
    std::vector<QWidget*> FWidgets;
    std::vector<std::vector<QWidget*>> FCompanions;  // labels, units and sliders that follow a control
    bool FSyncing = false;
    bool FShown = false;
};

// Shows the dialog of a model modally; kModalOk or kModalCancel.
int ShowFilterDialog(CFilterDialogModel& model, QWidget* parent);
