#include "palette/tone_editor_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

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
    // The name goes into the tone set's file: its pitch is written with a point under every
    // locale, as the C library writes it in its own, so that the file is the same wherever made.
    char pitch[32];
    const auto end = std::to_chars(pitch, pitch + sizeof pitch, double(v.lineWidth), std::chars_format::general, 4).ptr;
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %spx %d%s %d, %d%%", type.c_str(), std::string(pitch, end).c_str(),
                  int(v.degree), "°", int(v.density), int(v.blur));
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
