// The filter menu: one entry per filter, each running its command on the active layer of the
// active document (its dialog previewing on the canvas), the repeat of the last filter (Alt held
// asks for its values again), and the colour-range entry of the selection menu.
#include <QAction>
#include <QGuiApplication>

#include "filters/ui/filter_dialog_source.h"
#include "palette/ui/preset_list_views.h"
#include "palette/ui/tool_form.h"
#include "shell/ui/file_dialog.h"
#include "shell/command_table.h"
#include "shell/ui/main_form.h"

namespace {

enum : int32_t { kSelColorRange = 131, kFilterRepeat = 160, kFilterFirst = 161, kFilterLast = 201 };

}  // namespace

void TMainForm::initFilterCommands()
{
    SFilterDialogEnv& env = FilterDialogEnv();
    env.foreground = [this] { return m_tool.foreground(); };
    env.background = [this] { return m_tool.background(); };
    env.gradients = [this]() -> CGradMngr* { return m_palette ? &m_palette->Presets().GradMngr() : nullptr; };
    env.gradientList = [](QWidget* parent, CGradMngr* set) -> TkVListView* {
        auto* list = new TGradientListView(parent);
        list->Attach(set);
        return list;
    };
    // A texture is a plain picture: the kinds the image reader decodes, nothing layered.
    env.askImagePath = [this](std::string& path) {
        std::string folder = AppProfile().loadPath;
        return ExecuteFileDialog(this, path, ofGeneralImagesR, "", folder.empty() ? nullptr : &folder);
    };
    env.warn = [](const std::string& text) { ShowWarningMessage(text); };
    m_filterSource = std::make_unique<TFilterDialogSource>();
    m_filterSource->parent = [this]() -> QWidget* {
        TDrawWindow* w = AC();
        return w ? static_cast<QWidget*>(w) : this;
    };
    SetFilterParamSource(m_filterSource.get());
}

void TMainForm::releaseFilterCommands()
{
    SetFilterParamSource(nullptr);
    FilterDialogEnv() = SFilterDialogEnv{};
}

bool TMainForm::updateFilterAction(QAction* a, const SActionDef& def, bool& handled)
{
    handled = true;
    const int32_t id = def.id;
    if (id >= kFilterFirst && id <= kFilterLast) return canFilter();
    if (id == kFilterRepeat) {
        const std::string caption = GetRepeatCaption();
        if (!caption.empty()) setActionCaption(a, QString::fromStdString(caption));
        return canFilter() && HasLastFilter();
    }
    if (id == kSelColorRange) {
        const TDrawWindow* w = AC();
        return w && w->canAcceptEditCmd(true, false, true) && w->document()->getActiveLayerData() &&
               canModalAction(id);
    }
    handled = false;
    return false;
}

bool TMainForm::executeFilterAction(int32_t id)
{
    if (id >= kFilterFirst && id <= kFilterLast) {
        if (TDrawWindow* w = AC()) w->execFilter(EFilterCommand(id - kFilterFirst), false);
        return true;
    }
    if (id == kFilterRepeat) {
        // With Alt held the filter asks for its values again.
        repeatFilter(!(QGuiApplication::keyboardModifiers() & Qt::AltModifier));
        return true;
    }
    if (id == kSelColorRange) {
        if (TDrawWindow* w = AC()) w->doColorRange();
        return true;
    }
    return false;
}

bool TMainForm::repeatFilter(bool useLastParams)
{
    TDrawWindow* w = AC();
    if (!w || !HasLastFilter() || !canFilter()) return false;
    const bool ok = w->repeatFilter(useLastParams);
    updateActions();
    return ok;
}
