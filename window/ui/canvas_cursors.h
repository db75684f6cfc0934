// The canvas cursors: the program's own pictures by number (5 to 55, 38 the user's cursor file),
// each loaded once, and the numbers every tool and brush shows under the profile's choices.
#pragma once

#include <cstdint>
#include <string>

#include <QCursor>

struct CAppProfile;

inline constexpr int32_t kCursorHidden = -1, kCursorSelect = 5, kCursorSelectPlus = 6, kCursorSelectMinus = 7,
                         kCursorSelectAnd = 8, kCursorDrag = 9, kCursorMagicWand = 22, kCursorMove = 26,
                         kCursorText = 27, kCursorDetail = 34, kCursorUser = 38, kCursorTransformRect = 39,
                         kCursorTransformScale0 = 40, kCursorTransformRot0 = 44, kCursorTransformAnchor = 52,
                         kCursorTransformCtrl = 53, kCursorRuler = 54, kCursorNo = 55;

// The cursor of a number: the hidden cursor for -1, the standard arrow for a number no picture
// fills (the ruler's 54, and 38 while no cursor file is taken).
const QCursor& CanvasCursor(int32_t number);
// The hot spot of a numbered picture; false for a number without one.
bool CanvasCursorHotSpot(int32_t number, int32_t& x, int32_t& y);

// The numbers a brush of a paint mode and a tool sub-kind show, as the profile chooses them:
// detail cursors, standard ones, or the user's cursor file for every brush.
int32_t BrushCursorOf(const CAppProfile& p, uint8_t paintMode);
int32_t ToolCursorOf(const CAppProfile& p, uint8_t subKind);
// Takes the user's cursor file into slot 38 when the profile names one that reads as a whole
// cursor (read once per name); false when the brushes keep the program's cursors.
bool UseUserCursor(const CAppProfile& p);
