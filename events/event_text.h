// A text cell as text events carry it: the 234-byte character record with the cell's font,
// metrics, style and colour, and the flattened outline that follows it. Playback rebuilds the
// cell from these alone, never from a font.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "aids/text_data.h"
#include "events/event_mngr.h"

// The longest face name the record holds.
inline constexpr size_t kTextFaceNameMax = 124;

// The record of cell c (its face name cut to the record's field, characters beyond Latin-1
// written as '?').
SEvTextChar TextCharFromCell(const TEditTextData& c);

// The cell of a record and its outline bytes; nullptr for a record that breaks the format: a
// face name longer than its field, outline bytes that are not whole 16-byte segments or not the
// number the record announces, or metrics, kerning or leading no font gives.
std::unique_ptr<TEditTextData> CellFromTextChar(const SEvCharRecord& rec, const uint8_t* outline, size_t outlineBytes);
