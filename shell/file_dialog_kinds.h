// The kinds of the program's open and save dialogs: for each its filter list, default extension,
// whether it saves and whether it previews the selected file, and which extensions belong to it.
// Headless; the dialog itself is shell/ui/file_dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum TOpenFilterType : uint8_t {
    ofAllImagesR, ofGeneralImagesR, ofEventsR, ofPenMethodsR, ofPenShapesR, ofColorPalettesR, ofGradientsR,
    ofScreenTonesR, ofShortCutR, ofAllImagesW, ofGeneralImagesW, ofEventsW, ofPenMethodsW, ofPenShapesW,
    ofColorPalettesW, ofGradientsW, ofScreenTonesW, ofShortCutW, ofDefaultPaletteR, ofLayerImagesW, ofCursorR,
};
inline constexpr int kOpenFilterTypeCount = 21;

// One entry of a filter list: what the list shows and the name patterns it selects.
struct SFileFilter {
    std::string label;
    std::vector<std::string> patterns;  // "*.kvi"
};

bool IsValidFilterType(int kind);
bool IsSaveKind(TOpenFilterType kind);
// The dialogs of documents, images and recordings show a preview of the selected file.
bool HasPreview(TOpenFilterType kind);
std::vector<SFileFilter> GetFilters(TOpenFilterType kind);
// Without the dot; empty for an unknown kind.
std::string GetDefaultExtension(TOpenFilterType kind);
// The extension (with its dot) a save dialog puts on the name for the chosen filter (1-based);
// empty for an open kind or an index out of its list.
std::string SaveExtensionForFilter(TOpenFilterType kind, int filterIndex);
// ext with or without its dot, compared without regard to case.
bool IsFilterExtension(const std::string& ext, TOpenFilterType kind);
// name with its extension replaced (or added) by ext (with its dot).
std::string ReplaceExtension(const std::string& name, const std::string& ext);
