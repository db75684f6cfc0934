#include "palette/information_values.h"

#include <cmath>

#include "controls/num_mngr.h"

std::string FormatInformationNumber(float v) { return FormatNumber("%0.1f", v); }

void ClearInformation(SInformationView& v)
{
    const uint32_t col = v.col32;
    v = SInformationView{};
    v.col32 = col;
}

void ShowInformationPosition(SInformationView& v, TInfomationUpdateOption o, float x, float y, sFPos cursor)
{
    sFPos at = cursor;
    switch (o) {
        case iuoNone:
            ClearInformation(v);
            return;
        case iuoStandard:
            break;
        case iuoSelectStart:
            v.selX = FormatInformationNumber(x);
            v.selY = FormatInformationNumber(y);
            // A new drag has no size until it moves; the last drag's is not its.
            v.selW.clear(), v.selH.clear();
            at = {x, y};
            break;
        case iuoSelectEnd:
            // The place stays with the pointer: the size added to it named a point nowhere near
            // the drag.
            v.selW = FormatInformationNumber(x);
            v.selH = FormatInformationNumber(y);
            break;
        case iuoOffsetUV:
            v.opt1Caption = "U";
            v.opt2Caption = "V";
            v.opt1 = FormatInformationNumber(x);
            v.opt2 = FormatInformationNumber(y);
            break;
        default:
            v.opt1Caption.clear(), v.opt2Caption.clear(), v.opt1.clear(), v.opt2.clear();
            at = {x, y};
            break;
    }
    v.infX = FormatInformationNumber(at.x);
    v.infY = FormatInformationNumber(at.y);
}

bool ShowInformationColor(SInformationView& v, uint32_t rgb)
{
    rgb &= 0xFFFFFFu;
    // A colour cleared is held no more, whatever colour it was: the same colour picked again is
    // shown again.
    if (v.colValid && v.col32 == rgb) return false;
    v.col[0] = std::to_string((rgb >> 16) & 0xFF);
    v.col[1] = std::to_string((rgb >> 8) & 0xFF);
    v.col[2] = std::to_string(rgb & 0xFF);
    v.colValid = true;
    v.col32 = rgb;
    return true;
}

bool ClearInformationColor(SInformationView& v)
{
    if (!v.colValid) return false;
    v.col[0].clear(), v.col[1].clear(), v.col[2].clear();
    v.colValid = false;
    return true;
}

sPos InformationPickPoint(float x, float y) { return {int32_t(std::trunc(x + 0.5f)), int32_t(std::trunc(y + 0.5f))}; }
