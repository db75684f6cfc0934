// The program speaks Japanese and lays its windows out left to right: a message or a name field
// keeps a left-to-right base direction whatever script the name in it is written in. Left to
// itself the toolkit takes a paragraph's direction from its first letter, so that a message
// beginning with a Hebrew file name would read backwards from the right.
#pragma once

#include <QObject>

class QLabel;
class QLineEdit;

// The label's paragraphs run left to right.
void KeepLeftToRight(QLabel& label);
// The field's text runs left to right, from its left edge, whatever is typed or set into it.
void KeepLeftToRight(QLineEdit& field);

// Every message box of the program (the toolkit's own questions, the file dialog's among them) and
// every edit field keeps the direction from the moment it is made ready to show.
class TLeftToRightText : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};
