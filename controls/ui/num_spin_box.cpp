#include "controls/ui/num_spin_box.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>

#include "controls/num_mngr.h"
#include "controls/ui/num_edits.h"

TNumSpinBox::TNumSpinBox(QWidget* parent) : QDoubleSpinBox(parent) { TakeNumberKeysAsTyped(this); }

void TNumSpinBox::setFormatString(const std::string& f)
{
    if (f == m_format) return;
    m_format = f;
    // The text follows the pattern at once, quietly, as the box itself rewrites it.
    const QSignalBlocker quiet(lineEdit());
    lineEdit()->setText(prefix() + textFromValue(value()) + suffix());
}

QString TNumSpinBox::textFromValue(double v) const
{
    const std::string pattern = m_format.empty() ? "%1." + std::to_string(decimals()) + "f" : m_format;
    return QString::fromStdString(FormatNumber(pattern, float(v)));
}

void TNumSpinBox::bodyBounds(const QString& text, int& begin, int& end) const
{
    begin = 0;
    end = int(text.size());
    if (!prefix().isEmpty() && text.startsWith(prefix())) begin = int(prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()) && end - int(suffix().size()) >= begin) end -= int(suffix().size());
}

QString TNumSpinBox::body(const QString& text) const
{
    int begin = 0, end = 0;
    bodyBounds(text, begin, end);
    return text.mid(begin, end - begin);
}

double TNumSpinBox::valueFromText(const QString& text) const
{
    float v = 0;
    int overflow = 0;
    if (TextToNumber(v, body(text).toStdString(), minimum() < 0, &overflow))
        return std::clamp(double(v), minimum(), maximum());
    if (overflow != 0) return overflow < 0 ? minimum() : maximum();
    return value();
}

QValidator::State TNumSpinBox::validate(QString& input, int& pos) const
{
    // What the numeric edit's keys would not take is dropped here too (a blank or a group
    // separator among the digits), the caret kept after what stays.
    int begin = 0, end = 0;
    bodyBounds(input, begin, end);
    bool held = false;
    QString kept = input.left(begin);
    int newPos = std::min(pos, begin);
    for (int i = begin; i < end; ++i) {
        const QChar c = input[i];
        if (!TakesTypedChar(c, minimum() < 0, held) || c.unicode() < 32) continue;
        held = held || IsDecimalSeparatorChar(c.unicode());
        kept += c;
        if (i < pos) ++newPos;
    }
    if (pos > end) newPos += pos - end;
    kept += input.mid(end);
    input = kept;
    pos = newPos;
    float v = 0;
    int overflow = 0;
    // A number beyond the range is taken and held to the range when committed.
    if (TextToNumber(v, body(input).toStdString(), minimum() < 0, &overflow) || overflow != 0)
        return QValidator::Acceptable;
    return QValidator::Intermediate;
}

// A text that is not yet a number stays as typed: commit keeps the value it had.
void TNumSpinBox::fixup(QString&) const {}

void TNumSpinBox::keyPressEvent(QKeyEvent* e)
{
    if ((e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) && !isReadOnly()) {
        // One step from the number shown (the step commits what is typed first), ten with Shift.
        const int steps = (e->key() == Qt::Key_Up ? 1 : -1) * (e->modifiers() & Qt::ShiftModifier ? 10 : 1);
        stepBy(steps);
        e->accept();
        return;
    }
    QDoubleSpinBox::keyPressEvent(e);
}

void TNumSpinBox::wheelEvent(QWheelEvent* e)
{
    const int d = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (d == 0 || isReadOnly()) {
        QDoubleSpinBox::wheelEvent(e);
        return;
    }
    // One step per wheel message, whatever its size, as the numeric edit steps.
    stepBy((d > 0 ? 1 : -1) * (e->modifiers() & Qt::ShiftModifier ? 10 : 1));
    e->accept();
}
