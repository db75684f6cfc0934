#include "shell/ui/left_to_right_text.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTextDocument>
#include <QTextOption>

void KeepLeftToRight(QLabel& label)
{
    // A box's icon is a label without text.
    if (label.text().isEmpty()) return;
    // A label that lets its text be selected lays it out in a document of its own, whose default
    // direction each paragraph takes; a plain label would take it from the text's first letter,
    // so every label here gets the document.
    if (label.findChild<QTextDocument*>() == nullptr)
        label.setTextInteractionFlags(label.textInteractionFlags() | Qt::TextSelectableByMouse);
    for (QTextDocument* doc : label.findChildren<QTextDocument*>()) {
        QTextOption option = doc->defaultTextOption();
        if (option.textDirection() == Qt::LeftToRight) continue;
        option.setTextDirection(Qt::LeftToRight);
        doc->setDefaultTextOption(option);
    }
}

void KeepLeftToRight(QLineEdit& field)
{
    // The field's direction is the one its keyboard chose last (the direction keys); asked for
    // once, it holds for every text the field shows later. The key goes to the field alone, past
    // the program's key routing: nothing is typed.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Direction_L, Qt::NoModifier);
    static_cast<QObject&>(field).event(&key);
}

bool TLeftToRightText::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::Polish) {
        if (auto* field = qobject_cast<QLineEdit*>(watched)) KeepLeftToRight(*field);
    } else if (e->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched))
            for (QLabel* label : box->findChildren<QLabel*>()) KeepLeftToRight(*label);
    }
    return QObject::eventFilter(watched, e);
}
