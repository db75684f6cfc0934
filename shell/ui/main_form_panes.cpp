// The main window's side of the palette's panes: they are made with the palette and laid out as
// the profile stored them, follow the active document window and its strokes, hide and come back
// with the main window, and store their layout when the program ends.
#include <QApplication>
#include <QMdiArea>

#include "base/message_boxes.h"
#include "base/profile.h"
#include "controls/ui/dock_float_form.h"
#include "palette/ui/palette_panes.h"
#include "shell/ui/main_form.h"

QRect TMainForm::paneClientRect() const
{
    const QWidget* area = m_mdi->viewport();
    return QRect(area->mapToGlobal(QPoint(0, 0)), area->size());
}

TPalettePanes* TMainForm::createPanes()
{
    if (m_panes || m_renderMode) return m_panes;
    SPaneHooks hooks;
    hooks.action = [this](const char* name) -> QAction* {
        updateActions();
        QAction* a = actionByName(QString::fromLatin1(name));
        return a && a->isEnabled() ? a : nullptr;
    };
    hooks.altHeld = [] { return QApplication::keyboardModifiers().testFlag(Qt::AltModifier); };
    hooks.confirmDelete = [](const char* what) {
        const std::string text = "選択された" + std::string(what) + "を削除してよろしいですか？";
        return ConfirmMessage(text, eConfirmButtons::cbYesNo) == mrYes;
    };
    m_panes = new TPalettePanes(this, std::move(hooks));
    // The panes go with this window's children; nothing reaches them afterwards.
    QObject::connect(m_panes, &QObject::destroyed, this, [this] { m_panes = nullptr; });
    m_panes->manager().mainClientRect = [this] { return paneClientRect(); };
    m_panes->LoadLayout(AppProfile(), paneClientRect());
    panesFollowWindow();
    return m_panes;
}

void TMainForm::panesFollowWindow()
{
    if (m_panes) m_panes->SetWindow(AC());
}

void TMainForm::panesForgetWindow(TDrawWindow* w)
{
    // A window that goes is let go of before it is half destroyed, whatever the area activates.
    if (m_panes && m_panes->Window() == static_cast<IPaneWindow*>(w)) m_panes->SetWindow(nullptr);
}

void TMainForm::setLastStroke(uint32_t ms)
{
    m_lastStroke = ms;
    if (m_panes) m_panes->PictureChanged();
}

void TMainForm::savePanes(CAppProfile& p)
{
    if (m_panes) m_panes->SaveLayout(p);
}
