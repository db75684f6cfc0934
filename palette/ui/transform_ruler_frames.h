// The tool option frames of the free transform and of the ruler tool, and the page of the option
// pane that holds them: the transform frame while a free transform runs, the ruler frame while the
// ruler tool edits a visible ruler. The frames only show values and pass changes on; the handlers
// of palette/transform_ruler_values act on the document window.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "palette/transform_ruler_values.h"

// Calls back whenever a value model changes, however it changed: a slider follows its model so.
class TModelFollower : public INumAssociate {
public:
    TModelFollower(TNumMngr& m, std::function<void()> fn) : FMngr(&m), FFn(std::move(fn)) { m.Add(this); }
    ~TModelFollower() override
    {
        if (FMngr) FMngr->Remove(this);
    }
    void UpdateValues() override
    {
        if (FFn) FFn();
    }
    void DetachAssociate() override { FMngr = nullptr; }

private:
    TNumMngr* FMngr;
    std::function<void()> FFn;
};

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class TGraphicTrackbar;
class TLabeledGraphicTrackbar;
class TNumEdit;
class TNumLabelEdit;

class TFrameOptFreeTransform : public QWidget {
public:
    TFrameOptFreeTransform(TTransformOptionValues& values, QWidget* parent);
    // The dial follows the rotation model.
    void syncDial();
    // The fields grow to show every value of the ranges a transform gave their models.
    void fitEdits();
    // A press on the frame's background or a unit label: the frame, while shown, takes the keyboard
    // from its fields.
    void moveParentFocus();

    TNumLabelEdit *edtX, *edtY, *edtWidth, *edtHeight, *edtRot;
    QCheckBox* chkFix;
    TGraphicTrackbar* tbrRot;
    TLabeledGraphicTrackbar* tbrPers;
    QPushButton *ButtonFlipLR, *ButtonFlipTB, *btnOk, *btnCancel;

private:
    // The fields at their places, what follows a field wider than by design moved right by as much.
    void placeFields();

    TTransformOptionValues& FValues;
    bool FValueUpdate = false;
    std::unique_ptr<TModelFollower> FRotFollower, FPersFollower;
    // The units beside the fields and the captions after the first field of a row.
    QLabel *FUnitX = nullptr, *FLblY = nullptr, *FUnitY = nullptr;
    QLabel *FUnitWidth = nullptr, *FLblHeight = nullptr, *FUnitHeight = nullptr, *FUnitRot = nullptr;
};

class TFrameOptRuler : public QWidget {
public:
    TFrameOptRuler(TRulerOptionValues& values, QWidget* parent);
    // Shows the rows the ruler's kind has and the values the handlers loaded.
    void initView();

    QLabel *lblRot, *lblRotValue, *lblRotDeg, *lblOpacityValue, *lblOpacityPercent;
    TGraphicTrackbar* tbrRot;
    TLabeledGraphicTrackbar* tbrOpacity;
    QCheckBox* chkLockHeight;
    TNumEdit *edtRot, *edtOpacity;

private:
    // The opacity row under the rotation row, or in its place when the ruler has no rotation.
    void placeOpacityRow(bool inRotationRow);
    void showLabels();
    void syncBars();
    TRulerOptionValues& FValues;
    bool FValueUpdate = false;
    std::unique_ptr<TModelFollower> FRotFollower, FOpacityFollower;
};

class TToolOptionForm : public QWidget {
public:
    // Which frame the page holds for the option pane to show.
    enum class eShown : uint8_t { none, transform, ruler };

    explicit TToolOptionForm(QWidget* parent);

    void bind(IToolOptionWindow* w);
    // A transform starts: its frame, laid out for a paper of w x h and the pivot.
    void showTransform(int32_t w, int32_t h, float x, float y);
    // A window's report of its transform, shown when the frame is bound to that window: the values
    // shown are always those of the transform they act on.
    void setTransformValues(const IToolOptionWindow* from, float x, float y, float scaleW, float scaleH,
                            float degrees, int32_t perspective);
    // The ruler frame from the active ruler (its working record when useEditData); hidden when
    // there is none.
    void showRuler(const TRulerData* r, bool useEditData);
    void hideFrames();
    eShown shown() const { return FShown; }
    // The frame the page holds changed (or was let go of): the option pane shows it or its tool's.
    std::function<void()> OnShownChange;

    TTransformOptionValues& transformValues() { return FTransform; }
    TRulerOptionValues& rulerValues() { return FRuler; }
    TFrameOptFreeTransform* transformFrame() const { return FFrameTransform; }
    TFrameOptRuler* rulerFrame() const { return FFrameRuler; }

private:
    TTransformOptionValues FTransform;
    TRulerOptionValues FRuler;
    QStackedWidget* FStack;
    TFrameOptFreeTransform* FFrameTransform;
    TFrameOptRuler* FFrameRuler;
    eShown FShown = eShown::none;
    void setShown(eShown s);
};
