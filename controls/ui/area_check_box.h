// A check box that a click anywhere in its box toggles, as the system's own check boxes do: the
// toolkit's takes only the square and the caption's text, so a press on the right part of a box
// laid out wider than its caption would be lost.
#pragma once

#include <QCheckBox>

class TAreaCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint& pos) const override;
};
