/*
 * Couples a slider and a numeric edit through one value model, which holds the row's value.
 * Whichever side moves first raises FValueUpdate while it sets the other, so the other's handler
 * returns at once and OnChange is called from one side only.
 */
#include "aids/ui/num_row.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace {

class TEnterToFrameParent final : public QObject {
public:
    // The edit owns the filter as its QObject parent, so the filter needs no delete and FEdit
    // cannot dangle.
    explicit TEnterToFrameParent(QWidget* edit) : QObject(edit), FEdit(edit) { edit->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        QWidget* frame = FEdit->parentWidget();
        if (QWidget* target = frame ? frame->parentWidget() : nullptr) target->setFocus();
        return true;
    }

private:
    QWidget* FEdit;
};

}  // namespace

TNumRow::TNumRow(QWidget* parent, float min, float max, float def)
{
    Mngr.setValueMin(min);
    Mngr.setValueMax(max);
    Mngr.setValueDefault(def);
    Mngr.setAmount(1);
    Bar = new TPressTrackbar(parent);
    Bar->setOrientation(gtHorizontal);
    Edit = new TNumEdit(parent);
    Edit->setFormatString("%1.0f");
    Edit->setAssociate(&Mngr);
    new TEnterToFrameParent(Edit);
    // Set before the handlers below are attached, so building the row raises no OnChange.
    Mngr.setValue(def);
    Bar->setPosition(Mngr.Position());
    // The slider moves the model; the model (typed into the edit) moves the slider.
    Bar->OnChange = [this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        FSender = Bar;
        Mngr.setPosition(Bar->Position());
        FSender = nullptr;
        FValueUpdate = false;
        if (OnChange) OnChange(Bar);
    };
    Mngr.setOnChange([this] {
        if (FValueUpdate) return;
        FValueUpdate = true;
        Bar->setPosition(Mngr.Position());
        FValueUpdate = false;
        if (OnChange) OnChange(Edit);
    });
}

TNumRow::~TNumRow() { Mngr.setOnChange(nullptr); }

// The flag silences both handlers, so the slider has to be moved here by hand.
void TNumRow::show(float v)
{
    FValueUpdate = true;
    Mngr.setValue(v);
    Bar->setPosition(Mngr.Position());
    FValueUpdate = false;
}
