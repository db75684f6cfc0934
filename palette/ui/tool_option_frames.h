// The option frames of the tools that do not paint with a brush: the figure fills, the seed fill
// and magic wand, the selection shapes, the layer moves, the gradient and the grabber. Like the
// brush frame they show values and report the control that changed through OnChange; the option
// view moves the values into the profile and the brush.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

#include "palette/ui/brush_option_frame.h"

class QCheckBox;
class QComboBox;
class CGradMngr;
class QPushButton;
class QScrollArea;
class TGradientListView;
class TkVGlyphButton;

// Which control of a frame changed.
enum class eOptSender : uint8_t { density, colorDiff, fixRatio, center, dispImage, antiAlias, gradType, gradReturn,
                                  gradInfinite, gradRemind, gradRepeat, grabberSize, cursorMoveMode };

class TToolOptionFrame : public QWidget {
public:
    explicit TToolOptionFrame(QWidget* parent);
    std::function<void(eOptSender)> OnChange;

protected:
    // A press on the background or a unit label takes the keyboard from the fields and check boxes.
    virtual void moveParentFocus();
    void raise(eOptSender s);
    QCheckBox* makeCheck(const char* caption, int x, int y, int w, eOptSender s);
};

class TFrameOptFillFigure : public TToolOptionFrame {
public:
    explicit TFrameOptFillFigure(QWidget* parent = nullptr);
    // Sub-kinds that are no figure fill change nothing.
    void initView(uint8_t sk, float dens);
    void setToolDens(int32_t value) { FDens->num.setValue(float(value)); }
    std::unique_ptr<TOptValueRow> FDens;
    QCheckBox* chkFixRaito = nullptr;
    QCheckBox* chkCenter = nullptr;
};

class TFrameOptSeedFill : public TToolOptionFrame {
public:
    explicit TFrameOptSeedFill(QWidget* parent = nullptr);
    void initView(uint8_t sk, float dens);
    void setToolDens(int32_t value) { FDens->num.setValue(float(value)); }
    std::unique_ptr<TOptValueRow> FColorDiff, FDens;
    QCheckBox* chkDispImage = nullptr;
    QCheckBox* chkAntiAlias = nullptr;
};

class TFrameOptSelect : public TToolOptionFrame {
public:
    // withChecks false: the layer-move frame, the button alone.
    TFrameOptSelect(QWidget* parent, bool withChecks);
    void initView(uint8_t sk);
    QPushButton* btnCursorMoveMode = nullptr;
    QCheckBox* chkFixRaito = nullptr;
    QCheckBox* chkCenter = nullptr;
};

class TFrameOptGradation : public TToolOptionFrame {
public:
    explicit TFrameOptGradation(QWidget* parent = nullptr);
    ~TFrameOptGradation() override;
    // Nothing while the frame is hidden. remind: the gradient may carry attributes of its own.
    void initView(int32_t type, bool mirrored, bool endless, int32_t repeat, bool enbAttr, bool remind);
    void setToolDens(int32_t value) { FDens->num.setValue(float(value)); }
    // The list of the gradient set; the palette binds what a pick in it does.
    void attachGrad(CGradMngr* mngr);
    TGradientListView* FDrpGrad = nullptr;
    // The controls under the list, scrolled when the pane is short.
    QScrollArea* ScrollBox1 = nullptr;
    QComboBox* cmbGrad = nullptr;
    TkVGlyphButton* FBtnReturn = nullptr;
    TkVGlyphButton* FBtnInfinit = nullptr;
    QCheckBox* chkRemind = nullptr;
    std::unique_ptr<TOptValueRow> FRepeat, FDens;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void moveParentFocus() override;

private:
    bool FInit = false;
};

class TFrameOptGrabber : public TToolOptionFrame {
public:
    explicit TFrameOptGrabber(QWidget* parent = nullptr);
    void initView(int32_t index);
    QComboBox* cmbSize = nullptr;
};
