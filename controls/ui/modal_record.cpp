#include "controls/ui/modal_record.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include "controls/ui/base_form.h"

namespace {

QPointer<QDialog> g_modalForm;
bool g_modalShow = false;
int g_modalLoops = 0;
std::function<void()> g_endHook;

void ModalEnded()
{
    if (!g_endHook || g_modalShow || g_modalLoops > 0) return;
    // Queued: the frame that ran the modal part goes on first, with everything it still holds.
    QTimer::singleShot(0, qApp, [] {
        if (g_endHook) g_endHook();
    });
}

// From the close of the form to the return of its show, the form's loop still takes what input
// came with the close (keys typed ahead of it arrive in the same pass), while the command that
// showed the form has not yet finished: a filter's command would then put its copy of the layer
// back over what that input changed, the recording keeping the change. No press and no key is
// taken meanwhile; moves and releases go on, so that nothing pressed before stays held.
class TClosedFormInput : public QObject {
public:
    explicit TClosedFormInput(const QDialog& form) : m_form(form) { qApp->installEventFilter(this); }
    ~TClosedFormInput() override { qApp->removeEventFilter(this); }
    TClosedFormInput(const TClosedFormInput&) = delete;
    TClosedFormInput& operator=(const TClosedFormInput&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == &m_form && e->type() == QEvent::Show) m_shown = true;
        if (!m_shown || m_form.isVisible()) return QObject::eventFilter(watched, e);
        switch (e->type()) {
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TabletPress:
            case QEvent::Wheel:
                // Taken, so that no shortcut runs for it and no mouse press is made of it.
                e->accept();
                return true;
            default:
                return QObject::eventFilter(watched, e);
        }
    }

private:
    const QDialog& m_form;
    bool m_shown = false;
};

}  // namespace

bool ModalShowRefused() { return g_modalShow || g_modalLoops > 0 || QApplication::activeModalWidget(); }

int DoShowModal(QDialog& form)
{
    if (ModalShowRefused()) return kModalCancel;
    g_modalShow = true;
    g_modalForm = &form;
    struct SClear {
        ~SClear()
        {
            g_modalShow = false;
            g_modalForm = nullptr;
            ModalEnded();
        }
    } clear;
    const TClosedFormInput closed(form);
    return form.exec();
}

bool InModalShow() { return g_modalShow; }

bool InModalLoop() { return g_modalLoops > 0; }

QDialog* ModalForm() { return g_modalForm; }

bool ProgramIsModal()
{
    return g_modalShow || g_modalLoops > 0 || QApplication::activeModalWidget() || QApplication::activePopupWidget();
}

CModalLoop::CModalLoop() { ++g_modalLoops; }

CModalLoop::~CModalLoop()
{
    --g_modalLoops;
    ModalEnded();
}

void SetModalEndHook(std::function<void()> hook) { g_endHook = std::move(hook); }
