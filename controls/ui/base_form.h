// The bases of the program's own windows: every form takes the user-interface font; a dialog form
// has an OK and a Cancel button on its right and closes with the modal result of the one pressed.
#pragma once

#include <QDialog>

class QPushButton;

// Modal results as the dialogs report them.
enum : int { kModalOk = 1, kModalCancel = 2 };

class TBaseForm : public QDialog {
public:
    explicit TBaseForm(QWidget* parent = nullptr);
};

enum class TDialogMode { dmOK, dmOKCancel };

class TDialogBaseForm : public TBaseForm {
public:
    explicit TDialogBaseForm(QWidget* parent = nullptr);

    TDialogMode DialogMode() const { return FDialogMode; }
    void setDialogMode(TDialogMode m);
    QPushButton* ButtonOK() const { return FButtonOK; }
    QPushButton* ButtonCancel() const { return FButtonCancel; }
    // Lays the dialog out around its content: the body at the top left, the buttons in a column
    // on its right, the dialog just large enough for both.
    void placeBody(QWidget* body);
    // Runs the dialog; kModalOk or kModalCancel.
    int showModal();
    // Esc: an OK-only dialog closes as OK.
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QPushButton* FButtonOK;
    QPushButton* FButtonCancel;
    TDialogMode FDialogMode = TDialogMode::dmOKCancel;
};
