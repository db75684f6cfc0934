// What the tone editor's pattern controls mean for a screen tone, apart from the widgets: the
// tone's attributes made from the controls and back, the generated name, and the tone built from
// them, refused (the editor keeping its previous tone) when it cannot be built. Headless.
#pragma once

#include <memory>
#include <string>

#include "brush/tone_maker.h"

class CPat8Tone;
class CToneMngr;

struct SToneEditorValues {
    int32_t type = 0;         // eTonePatType, the type list's row
    float lineWidth = 8.0f;   // line pitch in pixels, 4 .. 128
    float density = 10.0f;    // percent, 1 .. 99
    float degree = 0.0f;      // 0 .. 90
    float blur = 10.0f;       // 0 .. 40
    bool autoName = true;
    std::string name;
};

// pattern = type; dpi = lineWidth x 40 and line = 40 (the pitch is dpi / line); band = the blur
// rounded half up.
SToneAttr ToneAttrFromEditor(const SToneEditorValues& v);
// The controls of a pattern tone; a tone without lines (line 0) shows the default pitch.
SToneEditorValues EditorValuesFromTone(const SToneAttr& a);
// "%s %1.4gpx %d%s %d, %d%%": the type's short name, the pitch, the angle, "°", the density and the
// blur (each truncated).
std::string ToneAutoName(const SToneEditorValues& v);
// A new tone of the set's maker from the controls (named automatically when autoName is on);
// nullptr with a warning when the values cannot give a tone (no pitch, a type out of the list).
std::unique_ptr<CPat8Tone> BuildEditorTone(CToneMngr& tones, const SToneEditorValues& v);
