// The window of the progress display of long document operations: a caption, two lines, a bar and
// the percent, repainted at once on every change because its caller runs without an event loop.
#pragma once

#include <QPointer>
#include <QWidget>

#include "base/progress.h"

class QLabel;
class QProgressBar;

class TProgressWindow final : public IProgressView {
public:
    explicit TProgressWindow(QWidget* owner);
    ~TProgressWindow() override;
    void show(const TProgressDlg& dlg) override;
    void repaint(const TProgressDlg& dlg) override;
    // Made for one dialog, the window goes with it.
    void dialogGone(const TProgressDlg&) override { delete this; }
    QWidget* widget() const { return m_form; }

private:
    void fill(const TProgressDlg& dlg);

    QPointer<QWidget> m_owner;
    QWidget* m_form;
    QLabel* m_label1;
    QLabel* m_label2;
    QLabel* m_label3;
    QProgressBar* m_bar;
};

// Every progress display of the program gets a window over owner (the main window).
void InstallProgressWindows(QWidget* owner);
