#include "shell/ui/progress_window.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include "controls/ui/base_form.h"
#include "controls/ui/modal_record.h"

namespace {

constexpr int kClientW = 272, kClientH = 88;

}  // namespace

TProgressWindow::TProgressWindow(QWidget* owner) : m_owner(owner)
{
    // Its own top-level window, single border, no buttons in the frame: it cannot be closed.
    m_form = new TBaseForm(nullptr);
    m_form->setObjectName(QStringLiteral("ProgressDlg"));
    m_form->setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_form->setFixedSize(kClientW, kClientH);
    m_label1 = new QLabel(m_form);
    m_label1->setGeometry(16, 12, 240, 16);
    m_label2 = new QLabel(m_form);
    m_label2->setGeometry(16, 36, 240, 16);
    m_bar = new QProgressBar(m_form);
    m_bar->setGeometry(16, 60, 205, 15);
    m_bar->setRange(0, 100);
    m_bar->setTextVisible(false);
    m_label3 = new QLabel(m_form);
    m_label3->setGeometry(224, 60, 32, 16);
    m_label3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

TProgressWindow::~TProgressWindow() { delete m_form; }

void TProgressWindow::fill(const TProgressDlg& dlg)
{
    m_form->setWindowTitle(QString::fromStdString(dlg.caption()));
    m_label1->setText(QString::fromStdString(dlg.msg1()));
    m_label2->setText(QString::fromStdString(dlg.msg2()));
    m_label3->setText(QString::fromStdString(dlg.percentText()));
    m_bar->setValue(std::clamp(dlg.barPosition(), 0, 100));
}

void TProgressWindow::show(const TProgressDlg& dlg)
{
    fill(dlg);
    // Over the middle of the main window.
    if (m_owner) {
        const QRect o = m_owner->frameGeometry();
        m_form->move(o.center() - QPoint(kClientW / 2, kClientH / 2));
    }
    m_form->show();
    m_form->raise();
    // The window is shown now, not when the caller returns to the event loop; only the window
    // system's own events are taken here, no input, and nothing that could free what the
    // working caller holds.
    const CModalLoop held;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_form->repaint();
}

void TProgressWindow::repaint(const TProgressDlg& dlg)
{
    fill(dlg);
    if (m_form->isVisible()) m_form->repaint();
}

void InstallProgressWindows(QWidget* owner)
{
    QPointer<QWidget> o(owner);
    SetProgressViewFactory([o](TProgressDlg&) -> IProgressView* { return new TProgressWindow(o); });
}
