// The forms of the rulers and the free transform that the layout table opens: the ruler tool's
// option frame over a document's ruler of each kind, the two ruler dialogs, and the transform frame.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "aids/ui/ruler_dialogs.h"
#include "brush/stroke.h"
#include "document/paper.h"
#include "palette/transform_ruler_values.h"
#include "palette/ui/transform_ruler_frames.h"
#include "playback/play_paper.h"
#include "tests/sample_option_window.h"
#include "tools/sample_session.h"

namespace layout_rulers {

// A document with one ruler of the kind given, as the option handlers see a window's.
struct SRulerDocument : SSampleOptionWindow {
    explicit SRulerDocument(int kind) : SSampleOptionWindow("layout")
    {
        if (!begun) return;
        const sRect box{20, 20, 180, 130};
        TPaperRulers r = paper->Rulers();
        if (kind == typeRulerParallel) r.eventCreateParallelRuler(true);
        if (kind == typeRulerRadiation) r.eventCreateRadiantRuler(box, true);
        if (kind == typeRulerPersOne) r.eventCreateOnePointPers(box, true);
    }
    TRulerData* ruler() const { return paper->getActiveRulerData(); }
};

// The ruler tool's frame showing the document's ruler; the frame is what is looked at.
inline void LookAtRulerFrame(int kind, const std::function<void(QWidget*)>& look)
{
    SRulerDocument d(kind);
    TToolOptionForm form(nullptr);
    form.resize(260, 400);
    form.bind(&d);
    form.showRuler(d.ruler(), false);
    form.show();
    look(form.rulerFrame());
}

// The properties dialog of the document's ruler, looked at once it shows, then cancelled.
inline void LookAtRulerOptionDialog(int kind, const std::function<void(QWidget*)>& look)
{
    SRulerDocument d(kind);
    QTimer::singleShot(0, [look] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) return;
        look(w);
        if (auto* dlg = dynamic_cast<QDialog*>(w)) dlg->reject();
    });
    std::string title;
    bool modify = false;
    if (TRulerData* r = d.ruler()) ShowRulerOptionDialog(*r, title, modify, nullptr, nullptr);
}

inline void LookAtRulerNameDialog(const std::function<void(QWidget*)>& look)
{
    QTimer::singleShot(0, [look] {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr) return;
        look(w);
        if (auto* dlg = dynamic_cast<QDialog*>(w)) dlg->reject();
    });
    std::string title = "ruler";
    ShowRulerNameDialog(title, nullptr);
}

}  // namespace layout_rulers
