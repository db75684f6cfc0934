#include "palette/tone_editor_values.h"

#include <cmath>
#include <cstdio>

#include "base/warning.h"
#include "brush/pattern.h"
#include "brush/tone_mngr.h"

namespace {

constexpr float kLineCount = 40.0f;
constexpr float kDefaultPitch = 8.0f;
constexpr int32_t kToneTypeCount = 10;

}  // namespace

SToneAttr ToneAttrFromEditor(const SToneEditorValues& v)
{
    SToneAttr a;
    a.pattern = v.type;
    a.dpi = v.lineWidth * kLineCount;
    a.line = kLineCount;
    a.percent = v.density;
    a.degree = v.degree;
    a.band = int32_t(std::floor(v.blur + 0.5f));
    a.genName = v.autoName;
    a.name = v.autoName ? ToneAutoName(v) : v.name;
    return a;
}

SToneEditorValues EditorValuesFromTone(const SToneAttr& a)
{
    SToneEditorValues v;
    v.type = a.pattern;
    v.lineWidth = a.line != 0.0f ? a.dpi / a.line : kDefaultPitch;
    v.density = a.percent;
    v.degree = a.degree;
    v.blur = float(a.band);
    v.autoName = a.genName;
    v.name = a.name;
    return v;
}

std::string ToneAutoName(const SToneEditorValues& v)
{
    std::string type;
    GetTonePatTypeName(v.type, type);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %1.4gpx %d%s %d, %d%%", type.c_str(), double(v.lineWidth), int(v.degree), "°",
                  int(v.density), int(v.blur));
    return buf;
}

std::unique_ptr<CPat8Tone> BuildEditorTone(CToneMngr& tones, const SToneEditorValues& v)
{
    // A pitch of nothing would divide the lattice by zero; the editor keeps what it had.
    if (!(v.lineWidth > 0.0f) || !std::isfinite(v.lineWidth) || v.type < 0 || v.type >= kToneTypeCount) {
        ShowWarningMessage("操作に失敗しました");
        return nullptr;
    }
    std::unique_ptr<CPat8Tone> tone = tones.createTone(ToneAttrFromEditor(v), true, nullptr);
    if (tone == nullptr) ShowWarningMessage("操作に失敗しました");
    return tone;
}
