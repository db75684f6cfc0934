#include "controls/ui/base_form.h"

#include <QKeyEvent>
#include <QPushButton>

#include <algorithm>

#include "controls/ui/qt_graphic.h"

namespace {
// Designed client sizes and the buttons' places: the right column of the dialog.
constexpr int kFormW = 192, kFormH = 76;
constexpr int kDialogW = 320, kDialogH = 80;
constexpr int kButtonX = 216, kButtonW = 88, kButtonH = 20, kOkY = 8, kCancelY = 40;
}  // namespace

TBaseForm::TBaseForm(QWidget* parent) : QDialog(parent)
{
    resize(kFormW, kFormH);
    EnsureControlLibrary();
    // The designed "MS UI Gothic" 12 unless the program's list finds a face installed first.
    setFont(DefaultUIQFont());
}

TDialogBaseForm::TDialogBaseForm(QWidget* parent) : TBaseForm(parent)
{
    resize(kDialogW, kDialogH);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    FButtonOK = new QPushButton(QStringLiteral("OK"), this);
    FButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    FButtonOK->setGeometry(kButtonX, kOkY, kButtonW, kButtonH);
    FButtonOK->setDefault(true);
    FButtonCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    FButtonCancel->setGeometry(kButtonX, kCancelY, kButtonW, kButtonH);
    connect(FButtonOK, &QPushButton::clicked, this, [this] {
        // The focus moves to OK first, so that the edit that had it finishes its input.
        FButtonOK->setFocus();
        done(kModalOk);
    });
    connect(FButtonCancel, &QPushButton::clicked, this, [this] { done(kModalCancel); });
    setDialogMode(TDialogMode::dmOKCancel);
}

void TDialogBaseForm::setDialogMode(TDialogMode m)
{
    FDialogMode = m;
    FButtonCancel->setVisible(m == TDialogMode::dmOKCancel);
}

void TDialogBaseForm::reject()
{
    done(FDialogMode == TDialogMode::dmOK ? kModalOk : kModalCancel);
}

void TDialogBaseForm::showEvent(QShowEvent* e)
{
    TBaseForm::showEvent(e);
    // Every button of the dialog, its own and those its content made.
    for (QPushButton* b : findChildren<QPushButton*>()) b->installEventFilter(this);
}

bool TDialogBaseForm::eventFilter(QObject* watched, QEvent* e)
{
    // Return presses the focused button, or else the default one, only alone (the keypad's Enter
    // comes with the keypad's mark): with Ctrl, Shift or Alt held it presses no button, as the
    // default button already takes none. A focused button of the toolkit takes it whatever is held,
    // and Ctrl+Return in a filter dialog applied the filter.
    if (e->type() == QEvent::KeyPress && qobject_cast<QPushButton*>(watched) &&
        static_cast<QWidget*>(watched)->window() == this) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (k->modifiers() & ~Qt::KeypadModifier))
            return true;
    }
    return TBaseForm::eventFilter(watched, e);
}

void TDialogBaseForm::placeBody(QWidget* body)
{
    constexpr int kMargin = 8;
    body->adjustSize();
    body->move(kMargin, kMargin);
    const int x = kMargin + body->width() + kMargin;
    FButtonOK->move(x, kOkY);
    FButtonCancel->move(x, kCancelY);
    setFixedSize(x + kButtonW + kMargin, std::max(kDialogH, body->height() + 2 * kMargin));
}

int TDialogBaseForm::showModal()
{
    const int r = exec();
    return r == kModalOk ? kModalOk : kModalCancel;
}
