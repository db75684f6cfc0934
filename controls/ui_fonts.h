// The program's user-interface fonts. Its forms ask for five faces by name (a Latin one first and
// two Japanese ones among them); one table maps each to the installed faces that take its place,
// Latin text first and the Japanese face for the characters the Latin one lacks, so every control
// draws its text from the same families.
#pragma once

#include <string>
#include <vector>

#include "controls/graphic_text.h"

// The installed faces standing in for a face the program names, in the order text should try them
// (a face outside the table stands for itself). Only faces fontconfig reports installed are given.
std::vector<std::string> InstalledFacesFor(const std::string& face);
// The face or its stand-in is installed.
bool FontFamilyExists(const std::string& face);
// The first of the program's list whose stand-in is installed, at its character height; false,
// leaving the font as it was, when none is.
bool SetUIFont(TUIFont& font);
// The user-interface font as SetUIFont leaves it (the designed "MS UI Gothic" 12 when none of the
// list is installed).
TUIFont DefaultUIFont();
