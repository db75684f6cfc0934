#include "controls/ui/modal_record.h"

#include <QApplication>
#include <QDialog>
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
