#include "aids/ui/num_row.h"

#include <QMouseEvent>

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

void TNumRow::show(float v)
{
    FValueUpdate = true;
    Mngr.setValue(v);
    Bar->setPosition(Mngr.Position());
    FValueUpdate = false;
}
