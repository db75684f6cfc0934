#include "controls/ui/num_spin_box.h"

#include <QLineEdit>
#include <QSignalBlocker>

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

QString TNumSpinBox::body(const QString& text) const
{
    QString b = text;
    if (!prefix().isEmpty() && b.startsWith(prefix())) b.remove(0, prefix().size());
    if (!suffix().isEmpty() && b.endsWith(suffix())) b.chop(suffix().size());
    return b.trimmed();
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

QValidator::State TNumSpinBox::validate(QString& input, int&) const
{
    const QString b = body(input);
    const bool signAllowed = minimum() < 0;
    bool separator = false, digit = false;
    for (int i = 0; i < b.size(); ++i) {
        const QChar c = b[i];
        if (c >= u'0' && c <= u'9') {
            digit = true;
            continue;
        }
        if (c == u'-' && signAllowed && i == 0) continue;
        if (IsDecimalSeparatorChar(c.unicode()) && !separator) {
            separator = true;
            continue;
        }
        return QValidator::Invalid;
    }
    // Whichever separator was typed, the box shows the locale's (the same length: the caret stays).
    input = ShownSeparators(input);
    if (!digit) return QValidator::Intermediate;
    float v = 0;
    int overflow = 0;
    // A number beyond the range is taken and held to the range when committed.
    if (TextToNumber(v, b.toStdString(), signAllowed, &overflow) || overflow != 0) return QValidator::Acceptable;
    return QValidator::Intermediate;
}

// A text that is not yet a number stays as typed: commit keeps the value it had.
void TNumSpinBox::fixup(QString&) const {}
