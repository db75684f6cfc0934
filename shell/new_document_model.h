// What the new-document dialog knows and does, without its widgets: the 34 fixed size presets and
// the five of the user, the list they are chosen from (with its separators), the sizes as typed
// in their units, and the rules that keep presets, units, ranges and resolution in step. The
// dialog forwards each change of a control here and shows what the model then holds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/length_units.h"
#include "base/profile.h"
#include "image/geometry.h"

// What the dialog gives the new document.
struct TNewDocumentValue {
    std::string Name;
    int32_t Width = 640;
    int32_t Height = 480;
    int32_t DPI = 72;
    bool Transparent = false;
};

enum TDocumentSizeType : uint8_t {
    dstCustom, dstUser1, dstUser2, dstUser3, dstUser4, dstUser5, dstQVGA, dstVGA, dstSVGA, dstXGA, dstSXGA,
    dstUXGA, dstA6, dstA5, dstA4, dstB6, dstB5, dstB4, dstB6_JIS, dstB5_JIS, dstB4_JIS, dstF0, dstF2, dstF4,
    dstM0, dstM2, dstM4, dstP0, dstP2, dstP4, dstJP_POSTCARD, dstLETTER, dstLEGAL, dstL, dstCABINET, dst2L,
    dst6x8, dst8x10, dst10x12, dst11x14,
};
inline constexpr int kDocumentSizeTypeCount = 40;
inline constexpr int kDocumentSizeItemCount = 50;  // the kinds and the separators between their groups
inline constexpr int kUserPresetCount = 5;

// A preset size, landscape; portrait swaps width and height.
struct SSizePreset {
    TUnitType unit = utpixel;
    int32_t resolution = 72;
    float width = 640, height = 480;
    bool transparent = false;  // user presets only
};

// The list: each kind's text, and the mapping between items and kinds (-1 for a separator).
const char* DocumentSizeText(TDocumentSizeType t);
int DocumentSizeItem(TDocumentSizeType t);
int DocumentSizeKind(int item);
const SSizePreset& FixedSizePreset(TDocumentSizeType t);  // dstQVGA and later

class TNewDocumentModel {
public:
    // The controls whose change runs the size logic.
    enum class eSender : uint8_t { list, horizontal, vertical, widthValue, heightValue, resolution, widthUnit,
                                   heightUnit, background };

    // A fresh dialog: the user presets from the profile's paper slots; with a size (an image on the
    // clipboard, or the box it was cut from) that size in pixels, else the first user preset.
    void open(const CAppProfile& profile, std::optional<sSize> clipboardSize);
    // The user presets back into the profile's slots (when the dialog goes, whatever its answer).
    void storeUserPresets(CAppProfile& profile) const;

    // ---- what the controls report ----
    void selectItem(int item);
    void setWidthValue(float v);
    void setHeightValue(float v);
    void setResolution(float v);
    void setWidthUnit(TUnitType u);
    void setHeightUnit(TUnitType u);
    void setVertical(bool vertical);
    void setTransparent(bool transparent);

    // ---- what the controls show ----
    int item() const { return m_item; }
    int kind() const { return DocumentSizeKind(m_item); }
    float widthValue() const { return m_widthValue; }
    float heightValue() const { return m_heightValue; }
    float resolution() const { return m_resolution; }
    TUnitType widthUnit() const { return m_widthUnit; }
    TUnitType heightUnit() const { return m_heightUnit; }
    float widthMin() const { return m_widthMin; }
    float widthMax() const { return m_widthMax; }
    float heightMin() const { return m_heightMin; }
    float heightMax() const { return m_heightMax; }
    float resolutionMin() const { return m_resMin; }
    float resolutionMax() const { return m_resMax; }
    // "%1.0f" for pixels, "%1.6g" for the lengths.
    static const char* valueFormat(TUnitType u);
    bool vertical() const { return m_vertical; }
    bool orientationEnabled() const { return m_orientationEnabled; }
    bool transparent() const { return m_transparent; }
    // "画像サイズ ( %d × %d px )"
    std::string sizeCaption() const;
    // The list's right-hand text of an item: "297 × 210 mm"; empty for the custom item.
    std::string itemSizeText(int item) const;
    const SSizePreset& userPreset(int i) const { return m_user[size_t(i)]; }

    // The document the dialog asks for (name aside).
    void result(TNewDocumentValue& v) const;

private:
    void sizeChange(eSender sender);
    void updateUserSettings();
    // The fixed preset the stored size matches and whether it matched in portrait; -1 for none.
    int matchPreset(bool& portrait) const;
    bool sameLength(float presetLength, const SSizePreset& preset, float typed, TUnitType typedUnit) const;
    void setWidthRange(float lo, float hi);
    void setHeightRange(float lo, float hi);
    void setResolutionRange(float lo, float hi);

    int m_item = 0;             // FTypeIndex
    float m_width = 512;        // FWidth: the width as last typed ...
    TUnitType m_widthStored = utpixel;  // ... and the unit it was typed in
    float m_height = 512;
    TUnitType m_heightStored = utpixel;
    std::array<SSizePreset, kUserPresetCount> m_user{};
    bool m_changing = false;

    float m_widthValue = 512, m_heightValue = 512, m_resolution = 72;
    TUnitType m_widthUnit = utpixel, m_heightUnit = utpixel;
    float m_widthMin = 0.1f, m_widthMax = 10000, m_heightMin = 0.1f, m_heightMax = 10000;
    float m_resMin = 72, m_resMax = 600;
    bool m_vertical = false, m_orientationEnabled = false, m_transparent = false;
};
