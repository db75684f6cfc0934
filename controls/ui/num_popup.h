// The compact numeric field with a small arrow button that pops up a slider: the popup form with
// its trackbar, the plain arrow button, and the field that shows the value beside the button and
// edits it in place when its text is clicked. A popup closed by Esc (or by anything but an
// accepting close) puts the value back as it was when the popup opened.
#pragma once

#include <QPointer>

#include "controls/num_mngr.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/popup_base_form.h"

class TTrackPopupForm : public TPopupBaseForm {
public:
    TTrackPopupForm();

    TNumMngr* Associate = nullptr;
    TGraphicTrackbarOrientation Orientation = gtVertical;
    TGraphicTrackbarAlignRot AlignRot = gtTop;
    bool CenterLine = false;
    TPositionFilterEvent& OnInFilter() { return FTrackBar->OnInFilter; }
    TPositionFilterEvent& OnOutFilter() { return FTrackBar->OnOutFilter; }
    TGraphicTrackbar* TrackBar() const { return FTrackBar; }

    void ShowPopUp(int x, int y, const TRect* exclude) override;
    // Puts the model's value on the slider.
    virtual void UpdateValues();
    // Moves the slider to show a position of the model without writing it back: through the
    // filters and single-precision arithmetic the position would not give the value exactly, and
    // a slider that was only opened must leave the value as it was.
    void ShowPosition(float p);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    TGraphicTrackbar* FTrackBar;
    bool FShowing = false;
};

enum eNUDStatus : uint8_t { nudInactive, nudNone, nudHot, nudPushed };

class TCustomNumPopupButton : public TGraphicControl, public INumAssociate {
public:
    explicit TCustomNumPopupButton(QWidget* parent = nullptr);
    ~TCustomNumPopupButton() override;

    TNumMngr* Associate() const { return FAssociate; }
    void setAssociate(TNumMngr* m);
    void UpdateValues() override;
    void DetachAssociate() override { FAssociate = nullptr; }

    TGraphicTrackbarOrientation Orientation = gtHorizontal;
    TGraphicTrackbarAlignRot AlignRot = gtTop;
    bool CenterLine = false;
    TPositionFilterEvent OnInFilter;
    TPositionFilterEvent OnOutFilter;
    std::function<void()> OnPopupOpen;
    std::function<void()> OnPopupClose;

    eNUDStatus Status() const { return FStatus; }
    virtual bool IsPopupActive() const { return FForm != nullptr; }
    TTrackPopupForm* PopupForm() const { return FForm; }
    // Opens the slider as a click on the button does, at the local point given.
    void OpenPopup(QPoint at);

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void MouseEnterNotify() override;
    void MouseLeaveNotify() override;
    void changeEvent(QEvent* e) override;
    virtual void DrawButton(QPainter& p);
    virtual void PopupOpen();
    virtual void PopupClose();
    void UpdateStatus();

    TNumMngr* FAssociate = nullptr;
    float FOldValue = 0;
    eNUDStatus FStatus = nudInactive;
    bool FHover = false;
    QPointer<TTrackPopupForm> FForm;
};

class TNumLabelEditPopup : public TCustomNumPopupButton {
public:
    explicit TNumLabelEditPopup(QWidget* parent = nullptr);

    const std::string& FormatString() const { return FFormatString; }
    void setFormatString(const std::string& f);
    const QString& Text() const { return FText; }
    int MaxLength() const { return FMaxLength; }
    void setMaxLength(int v) { FMaxLength = v; }
    QWidget* TabNext = nullptr;
    QWidget* TabPrev = nullptr;
    std::function<void()> OnEditEnter;
    std::function<void()> OnEditExit;

    void UpdateValues() override;
    bool IsPopupActive() const override;
    // The text's and the button's parts, from the field's size as it is now (also before a hidden
    // field ever received its size).
    QRect LabelRect() const;
    // The least width at which the field shows every value of its model whole (the editor that
    // takes its text's place makes room for itself).
    int FittingWidth() const;
    QRect ButtonRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void DrawButton(QPainter& p) override;

private:
    void startEdit();
    void editExit();
    void tabExit(bool shift);

    QString FText = "0";
    std::string FFormatString = "%1.0f";
    bool FDown = false;
    int FMaxLength = 16;
};
