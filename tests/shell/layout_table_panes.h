// How the layout table opens the palette's panes and option frames: each built on its own and
// shown at its size by design, the panes the palette makes from a palette of their own.
#pragma once

#include <QApplication>
#include <QWidget>

#include <functional>
#include <utility>

#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"
#include "palette/ui/brush_option_frame.h"
#include "palette/ui/color_pane.h"
#include "palette/ui/event_pane.h"
#include "palette/ui/layer_pane.h"
#include "palette/ui/preset_panes.h"
#include "palette/ui/ruler_pane.h"
#include "palette/ui/tool_form.h"
#include "palette/ui/tool_option_frames.h"
#include "palette/ui/transform_ruler_frames.h"
#include "palette/ui/view_panes.h"

// What the table does with the form while it shows.
using TPaneLook = std::function<void(QWidget*)>;

// The palette's panes stand at their default size, 210 x 96; each option frame at its design size.
inline void LookAtFrame(QWidget& w, QSize size, const TPaneLook& look)
{
    w.resize(size);
    w.show();
    QApplication::processEvents();
    look(&w);
}

template <class Frame, class... Args>
void LookAtFrame(const TPaneLook& look, QSize size, Args&&... args)
{
    Frame f(std::forward<Args>(args)...);
    LookAtFrame(f, size, look);
}

template <class Pane, class... Args>
void LookAtPane(const TPaneLook& look, Args&&... args)
{
    LookAtFrame<Pane>(look, {210, 96}, std::forward<Args>(args)...);
}

// The brush frame's inner frames are designed 210 wide; in the pane the scroll bar of their group
// takes its width from them, so the frame is widened until they stand at their design width.
inline void LookAtBrushFrame(const TPaneLook& look)
{
    TFrameOptBrushUtil f;
    LookAtFrame(f, {209, 541}, [&](QWidget*) {
        auto* values = f.findChild<QWidget*>(QStringLiteral("FrameOptBrush"));
        if (values != nullptr && values->width() != 210) {
            f.resize(f.width() + 210 - values->width(), f.height());
            QApplication::processEvents();
        }
        look(&f);
    });
}

// The panes the palette itself makes, from a palette of their own.
inline void LookAtPalettePane(const TPaneLook& look, const std::function<QWidget*(TToolForm&)>& pane)
{
    TToolFormModel model;
    TToolSelection selection(model);
    TToolForm palette(nullptr, model, selection, {});
    QWidget* w = pane(palette);
    QWidget* host = w->parentWidget();
    LookAtFrame(*host, {210, 96}, [&](QWidget*) { look(w); });
}

