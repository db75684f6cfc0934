/*
 * Converts between the profile's flat tables of windows, panes and views and a nested list of
 * windows that hold panes that hold tabs. The panes of all windows share one table, window after
 * window, so reading and writing both carry a running index from one window to the next. A view's
 * record names its window, its pane within that window and its tab: writing fills in these numbers
 * and reading finds the view by them. Reading hands its result over only when it is complete.
 */
#include "palette/pane_layout.h"

#include <algorithm>

namespace {

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace

// The reference points into p itself, so WritePaneLayout stores through it. pidLoupe, pidCount and
// a value outside the enumeration end at the loupe's record.
TDockFloatViewParam& PaneViewParam(CAppProfile& p, TPaneId id)
{
    switch (id) {
        case pidOption: return p.OptionViewParam;
        case pidNavigator: return p.NavigatorViewParam;
        case pidInformation: return p.InfomationViewParam;
        case pidColor: return p.ColorViewParam;
        case pidSwatch: return p.SwatchViewParam;
        case pidBrushList: return p.BrushListViewParam;
        case pidNibList: return p.PenNibListViewParam;
        case pidLayer: return p.LayerViewParam;
        case pidMask: return p.MaskViewParam;
        case pidRuler: return p.RulerViewParam;
        case pidEvent: return p.EventViewParam;
        case pidLoupe:
        case pidCount: break;
    }
    return p.LoupeViewParam;
}

const TDockFloatViewParam& PaneViewParam(const CAppProfile& p, TPaneId id)
{
    return PaneViewParam(const_cast<CAppProfile&>(p), id);
}

bool ReadPaneLayout(const CAppProfile& p, const std::vector<TPaneId>& present, std::vector<SLayoutForm>& out)
{
    out.clear();
    const int32_t forms = p.FloatFormCount;
    if (!InRange(forms, 1, kFloatFormMax)) return false;
    for (TPaneId id : present) {
        const TDockFloatViewParam& v = PaneViewParam(p, id);
        if (!InRange(v.ParentForm, 0, forms - 1) || !InRange(v.ParentPane, 0, kFloatPaneMax - 1) ||
            !InRange(v.ViewIndex, 0, pidCount - 1) || !InRange(v.Width, 1, kLayoutMaxSize) ||
            !InRange(v.Height, 1, kLayoutMaxSize))
            return false;
    }
    std::vector<SLayoutForm> result;
    int32_t next = 0;  // the running index over every window's panes
    for (int32_t i = 0; i < forms; ++i) {
        const TDockFloatFormParam& f = p.FloatForms[size_t(i)];
        // An empty window takes nothing from the shared pane table, so next stays; i still counts
        // it, because ParentForm holds the stored window number.
        if (f.PaneCount <= 0) continue;
        // Subtracting from the limit keeps a huge stored PaneCount from overflowing a sum with
        // next, and bounds the index into FloatPanes below.
        if (f.PaneCount > kFloatPaneMax - next || !InRange(f.Width, 1, kLayoutMaxSize) ||
            !InRange(f.Height, 1, kLayoutMaxSize) || !InRange(f.X, -kLayoutMaxPlace, kLayoutMaxPlace) ||
            !InRange(f.Y, -kLayoutMaxPlace, kLayoutMaxPlace))
            return false;
        SLayoutForm form;
        form.visible = f.Visible;
        form.x = f.X, form.y = f.Y, form.width = f.Width, form.height = f.Height;
        for (int32_t j = 0; j < f.PaneCount; ++j, ++next) {
            const TDockFloatPaneParam& q = p.FloatPanes[size_t(next)];
            if (!InRange(q.ViewCount, 0, pidCount)) return false;
            SLayoutPane pane;
            for (int32_t k = 0; k < q.ViewCount; ++k) {
                // A gap in the tabs refuses the layout: with ViewCount 3 and views at 0 and 2, k =
                // 1 finds nothing. When two views claim one place, the earlier in present gets it.
                const auto it = std::find_if(present.begin(), present.end(), [&](TPaneId id) {
                    const TDockFloatViewParam& v = PaneViewParam(p, id);
                    return v.ParentForm == i && v.ParentPane == j && v.ViewIndex == k;
                });
                if (it == present.end()) return false;
                if (std::find(pane.views.begin(), pane.views.end(), *it) != pane.views.end()) return false;
                pane.views.push_back(*it);
            }
            // Dropping an empty pane leaves j and next counting, so later panes still match their
            // stored numbers.
            if (pane.views.empty()) continue;
            // With two tabs a stored 5 becomes 1 and a stored -1 becomes 0.
            pane.active = std::clamp(q.ActiveView, 0, int32_t(pane.views.size()) - 1);
            pane.collapse = q.Collapse;
            form.panes.push_back(std::move(pane));
        }
        if (!form.panes.empty()) result.push_back(std::move(form));
    }
    out = std::move(result);
    return true;
}

void WritePaneLayout(CAppProfile& p, const std::vector<SLayoutForm>& forms, const SPaneSize (&sizes)[pidCount])
{
    int32_t count = 0, next = 0;
    for (const SLayoutForm& form : forms) {
        if (count == kFloatFormMax) break;
        // Cuts the window to the room left in the shared table. A window left with no panes gets
        // no number: windows of 2, 0 and 1 panes are stored as two windows, 0 and 1.
        const int32_t panes = std::min(int32_t(form.panes.size()), kFloatPaneMax - next);
        if (panes <= 0) continue;
        TDockFloatFormParam& f = p.FloatForms[size_t(count)];
        f.PaneCount = panes;
        f.Visible = form.visible;
        f.X = form.x, f.Y = form.y, f.Width = form.width, f.Height = form.height;
        for (int32_t j = 0; j < panes; ++j, ++next) {
            const SLayoutPane& pane = form.panes[size_t(j)];
            TDockFloatPaneParam& q = p.FloatPanes[size_t(next)];
            q.ParentForm = count;
            q.PaneIndex = j;
            q.ViewCount = int32_t(pane.views.size());
            q.ActiveView = pane.active;
            q.Collapse = pane.collapse;
            for (size_t k = 0; k < pane.views.size(); ++k) {
                const TPaneId id = pane.views[k];
                TDockFloatViewParam& v = PaneViewParam(p, id);
                v.ParentForm = count;
                v.ParentPane = j;
                v.ViewIndex = int32_t(k);
                v.Visible = sizes[id].displayed;
                v.Width = sizes[id].width;
                v.Height = sizes[id].height;
            }
        }
        ++count;
    }
    // Window entries past the count keep their old contents, and reading stops before them.
    p.FloatFormCount = count;
}
