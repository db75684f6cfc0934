/*
 * Routes a filter command through the groups of dialogs, asking each in turn until one makes the
 * model or reports the command as handled. Lighting is picked out first, because its functions
 * take no command to test.
 */
#include "filters/ui/filter_dialog_units.h"

std::unique_ptr<CFilterDialogModel> CreateFilterDialogModel(EFilterCommand cmd)
{
    if (cmd == fcLighting) return CreateLightingDialog();
    if (auto m = CreateBasicDialog(cmd)) return m;
    if (auto m = CreateLevelsDialog(cmd)) return m;
    if (auto m = CreateComplexDialog(cmd)) return m;
    return CreateRenderDialog(cmd);
}

bool GetFilterLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out)
{
    if (cmd == fcLighting) return GetLightingLastParams(core, out);
    bool handled = false;
    bool ok = GetBasicLastParams(cmd, core, out, handled);
    // Only handled decides whether the search goes on: a group that knows the command but cannot
    // build a record ends it with false.
    if (!handled) ok = GetLevelsLastParams(cmd, core, out, handled);
    if (!handled) ok = GetComplexLastParams(cmd, core, out, handled);
    if (!handled) ok = GetRenderLastParams(cmd, core, out, handled);
    return handled && ok;
}

void ResetFilterDialogMemory()
{
    ResetBasicDialogMemory();
    ResetLevelsDialogMemory();
    ResetComplexDialogMemory();
    ResetRenderDialogMemory();
    ResetLightingDialogMemory();
}
