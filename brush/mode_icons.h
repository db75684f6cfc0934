#pragma once
// The built-in brush-mode icons (32 x 32), decoded once from the program's resources. Table A:
// 0 pencil, 1 watercolour, 2 blur, 3 eraser, 4 the blur picture again, 5 airbrush, 6 finger tip,
// 7 burn, 8 dodge; table B: 0 spread. The images belong to this unit.

class TMTC;

// nullptr for an index outside the table or an icon that could not be decoded.
const TMTC* IconA(int index);
const TMTC* IconB(int index);

// File names of the icon pictures in resources/icons, in table order (A then B, shared ones once).
inline constexpr int kModeIconFiles = 9;
extern const char* const kModeIconFileNames[kModeIconFiles];
