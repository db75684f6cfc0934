/*
 * Answers a request for filter parameters from the remembered values or from a dialog model made
 * for this one call, and supplies the environment's colours.
 */
#include "filters/ui/filter_dialog_source.h"

#include "filters/ui/filter_form.h"

bool TFilterDialogSource::filterParams(EFilterCommand cmd, CFlt4Core& run, bool useLast, SFilterParams& out)
{
    if (useLast) return GetFilterLastParams(cmd, run, out);
    const std::unique_ptr<CFilterDialogModel> model = CreateFilterDialogModel(cmd);
    if (!model) return false;
    const auto show = [this](CFilterDialogModel& m) {
        return showModal ? showModal(m) : ShowFilterDialog(m, parent ? parent() : nullptr);
    };
    return RunFilterDialog(*model, run, show, out);
}

uint32_t TFilterDialogSource::foregroundColor()
{
    const SFilterDialogEnv& env = FilterDialogEnv();
    return env.foreground ? env.foreground() : 0;
}

uint32_t TFilterDialogSource::backgroundColor()
{
    const SFilterDialogEnv& env = FilterDialogEnv();
    // Without a provider the background is white with an alpha byte of 0, the foreground 0.
    return env.background ? env.background() : 0x00FFFFFFu;
}
