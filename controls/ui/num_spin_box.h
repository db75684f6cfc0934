// The dialogs' number box: a spin box that shows and reads its number as every number field of the
// program does (the locale's decimal separator, what else is typed dropped as the numeric edit drops
// it, a display pattern such as "%1.5g"), steps as they step (Up, Down and the wheel once each, ten
// times as far with Shift), and takes any number typed: one past the range is held to its end when
// the text is committed (Enter, the focus leaving, a step), where a plain spin box would drop the
// keystroke that passed the maximum and make 2000 of a typed 20000.
#pragma once

#include <QDoubleSpinBox>

#include <string>

class TNumSpinBox : public QDoubleSpinBox {
public:
    explicit TNumSpinBox(QWidget* parent = nullptr);

    // The printf pattern the value is shown with; empty: "%1.<decimals>f".
    const std::string& FormatString() const { return m_format; }
    void setFormatString(const std::string& f);

    QString textFromValue(double v) const override;
    double valueFromText(const QString& text) const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Where the number lies in the text: between the box's prefix and suffix.
    void bodyBounds(const QString& text, int& begin, int& end) const;
    QString body(const QString& text) const;
    std::string m_format;
};
