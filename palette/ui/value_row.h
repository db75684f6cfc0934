// One number of a small dialog: its caption, number field and unit on one line and a slider below,
// the field and the slider kept in step through the number's model. The one-value dialogs have one
// row, the navigator's size dialog one each for width and height.
#pragma once

#include <QString>

#include <cstdint>

class QLabel;
class QWidget;
class TGraphicTrackbar;
class TNumEdit;
class TNumMngr;

class TValueRow {
public:
    // The row's top-left corner in body and the slider's width; the field ends where the slider does.
    TValueRow(QWidget* body, TNumMngr& model, int32_t left, int32_t top, int32_t width, const QString& caption,
              const QString& unit);
    ~TValueRow();
    TValueRow(const TValueRow&) = delete;
    TValueRow& operator=(const TValueRow&) = delete;

    QLabel* Caption() const { return FCaption; }
    TNumEdit* Edit() const { return FEdit; }
    QLabel* Unit() const { return FUnit; }
    TGraphicTrackbar* Track() const { return FTrack; }
    // The model's value plus a half, truncated: what the dialogs hand back.
    int32_t RoundedValue() const;

private:
    TNumMngr& FModel;
    QLabel* FCaption = nullptr;
    TNumEdit* FEdit = nullptr;
    QLabel* FUnit = nullptr;
    TGraphicTrackbar* FTrack = nullptr;
    bool FChanging = false;
};
