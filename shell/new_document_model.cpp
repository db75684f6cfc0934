/*
 * Keeps the size, unit, resolution, orientation and preset choice of a new document consistent
 * while any one of them is edited. The setters clamp their input and pass control to sizeChange,
 * which updates the other fields, the allowed ranges, the selected list item and the user preset
 * in one pass. Each side is held twice: as last entered, with the unit it was entered in, and as
 * shown in the current unit. open must run first to load the user presets; result and
 * storeUserPresets read the outcome.
 */
#include "shell/new_document_model.h"

#include <algorithm>
#include <cmath>

#include "base/resource_strings.h"
#include "controls/num_mngr.h"

namespace {

struct SFixedPreset {
    const char* text;
    SSizePreset size;
};

// The number after the unit is the preset's resolution: 72 for the pixel sizes, 150 for the
// physical ones. Sizes are given as width, then height, in landscape.
constexpr SSizePreset Px(float w, float h) { return {utpixel, 72, w, h, false}; }
constexpr SSizePreset Mm(float w, float h) { return {utmm, 150, w, h, false}; }
constexpr SSizePreset In(float w, float h) { return {utinch, 150, w, h, false}; }

// From dstQVGA on, in list order.
const SFixedPreset kFixed[] = {
    {"QVGA", Px(320, 240)},         {"VGA", Px(640, 480)},        {"SVGA", Px(800, 600)},
    {"XGA", Px(1024, 768)},         {"SXGA", Px(1280, 1024)},     {"UXGA", Px(1600, 1200)},
    {"A6", Mm(148, 105)},           {"A5", Mm(210, 148)},         {"A4", Mm(297, 210)},
    {"B6", Mm(176, 125)},           {"B5", Mm(250, 176)},         {"B4", Mm(353, 250)},
    {"B6 JIS", Mm(182, 128)},       {"B5 JIS", Mm(257, 182)},     {"B4 JIS", Mm(364, 257)},
    {"F0", Mm(180, 140)},           {"F2", Mm(240, 190)},         {"F4", Mm(333, 242)},
    {"M0", Mm(180, 120)},           {"M2", Mm(240, 160)},         {"M4", Mm(333, 220)},
    {"P0", Mm(180, 100)},           {"P2", Mm(240, 140)},         {"P4", Mm(333, 190)},
    {"官製はがき", Mm(148, 100)},   {"レターサイズ", In(11, 8.5f)}, {"リーガルサイズ", In(14, 8.5f)},
    {"L判", Mm(127, 89)},           {"キャビネ", Mm(165, 120)},   {"2L判", Mm(178, 127)},
    {"八切り", In(8, 6)},           {"六切り", In(10, 8)},        {"四切り", In(12, 10)},
    {"大四切り", In(14, 11)},
};
// Rows are found by kind - dstQVGA, so their order must follow the enumeration. This check catches
// a missing or extra row, but not two rows exchanged.
static_assert(std::size(kFixed) == kDocumentSizeTypeCount - dstQVGA);

// Kinds per group of the list; an empty item separates the groups.
constexpr int kGroupSizes[] = {1, 5, 6, 3, 3, 3, 3, 3, 3, 3, 7};

const char* const kUserTexts[kUserPresetCount] = {"1", "2", "3", "4", "5"};

// Both tests rely on the user kinds and the fixed kinds being two unbroken runs of the
// enumeration.
bool IsUser(int kind) { return kind >= dstUser1 && kind <= dstUser5; }
bool IsFixed(int kind) { return kind >= dstQVGA && kind < kDocumentSizeTypeCount; }

// The upper limit is applied last and wins if lo exceeds hi, a case std::clamp does not allow.
float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

int32_t RoundPositive(float v) { return int32_t(std::trunc(double(v) + 0.5)); }

// Percent and numbers outside the enumeration become pixels, so a stored unit can be used as a
// table index.
TUnitType StoredUnit(int32_t u) { return u >= utpixel && u <= utmm ? TUnitType(u) : utpixel; }

}  // namespace

const char* DocumentSizeText(TDocumentSizeType t)
{
    if (t == dstCustom) return "カスタム";
    if (IsUser(t)) return kUserTexts[t - dstUser1];
    return IsFixed(t) ? kFixed[t - dstQVGA].text : "";
}

// Walks the groups, counting kinds in one variable and list places, separators included, in the
// other. Kind 6 passes groups of 1 and 5 and lands on item 8, because separators take items 1 and
// 7.
int DocumentSizeItem(TDocumentSizeType t)
{
    int kind = 0, item = 0;
    for (const int n : kGroupSizes) {
        if (int(t) < kind + n) return item + (int(t) - kind);
        kind += n;
        item += n + 1;
    }
    return -1;
}

// The inverse of DocumentSizeItem. Separators, negative items and items past the last group give
// -1, which callers must test before using the kind as an index.
int DocumentSizeKind(int item)
{
    int kind = 0, at = 0;
    for (const int n : kGroupSizes) {
        if (item < at + n) return item >= at ? kind + (item - at) : -1;
        if (item == at + n) return -1;  // the separator after the group
        kind += n;
        at += n + 1;
    }
    return -1;
}

const SSizePreset& FixedSizePreset(TDocumentSizeType t)
{
    // A kind that is not fixed gets the VGA entry, so the reference returned is valid for any
    // argument.
    return kFixed[IsFixed(t) ? t - dstQVGA : dstVGA - dstQVGA].size;
}

// Pixels show no decimals; the physical units show up to six significant digits, so 8.5 stays 8.5.
const char* TNewDocumentModel::valueFormat(TUnitType u) { return u == utpixel ? "%1.0f" : "%1.6g"; }

void TNewDocumentModel::open(const CAppProfile& profile, std::optional<sSize> clipboardSize)
{
    m_width = m_height = 512;
    m_widthStored = m_heightStored = utpixel;
    m_widthValue = m_heightValue = 512;
    for (int i = 0; i < kUserPresetCount; ++i) {
        // Profile entries are checked as they are read: the resolution is held to 72..600, and a
        // side that is not finite or not above zero becomes 640 or 480.
        const TPaperSizeEntry& e = profile.paperSizeTbl[size_t(i)];
        SSizePreset& u = m_user[size_t(i)];
        u.unit = StoredUnit(e.unit);
        u.resolution = std::clamp(e.dpi, kMinResolution, kMaxResolution);
        u.width = std::isfinite(e.w) && e.w > 0 ? e.w : 640;
        u.height = std::isfinite(e.h) && e.h > 0 ? e.h : 480;
        u.transparent = e.transparent;
    }
    m_widthUnit = m_heightUnit = utpixel;
    // Custom is selected before the clipboard size goes in, since with a user item selected
    // sizeChange would write that size into the user's preset. From custom the size can still find
    // a preset: 640 x 480 ends on VGA.
    m_item = DocumentSizeItem(dstCustom);
    if (clipboardSize && clipboardSize->x > 0 && clipboardSize->y > 0) {
        setWidthValue(float(clipboardSize->x));
        setHeightValue(float(clipboardSize->y));
    } else {
        m_item = DocumentSizeItem(dstUser1);
        sizeChange(eSender::list);
    }
}

void TNewDocumentModel::storeUserPresets(CAppProfile& profile) const
{
    // updateUserSettings has already put the edits into m_user, so a plain copy is enough.
    for (int i = 0; i < kUserPresetCount; ++i) {
        const SSizePreset& u = m_user[size_t(i)];
        TPaperSizeEntry& e = profile.paperSizeTbl[size_t(i)];
        e.unit = u.unit;
        e.dpi = u.resolution;
        e.w = u.width;
        e.h = u.height;
        e.transparent = u.transparent;
    }
}

void TNewDocumentModel::selectItem(int item)
{
    if (item == m_item || item < 0 || item >= kDocumentSizeItemCount) return;
    // The list never rests on a separator: it moves on in the direction it was going.
    if (DocumentSizeKind(item) < 0) item += item < m_item ? -1 : 1;
    // Separators stand singly between groups, so one step is enough to leave one: going from item
    // 0 to 1 ends on 2, going from 2 to 1 ends on 0.
    m_item = item;
    sizeChange(eSender::list);
}

void TNewDocumentModel::setWidthValue(float v)
{
    m_widthValue = Clamp(v, m_widthMin, m_widthMax);
    sizeChange(eSender::widthValue);
}

void TNewDocumentModel::setHeightValue(float v)
{
    m_heightValue = Clamp(v, m_heightMin, m_heightMax);
    sizeChange(eSender::heightValue);
}

void TNewDocumentModel::setResolution(float v)
{
    // The limits are those left by the last sizeChange, so they depend on the size and unit now
    // shown.
    m_resolution = Clamp(v, m_resMin, m_resMax);
    sizeChange(eSender::resolution);
}

void TNewDocumentModel::setWidthUnit(TUnitType u)
{
    // Percent is refused, as a new document has no reference size. The other side's unit follows
    // in sizeChange.
    if (u > utmm || u == m_widthUnit) return;
    m_widthUnit = u;
    sizeChange(eSender::widthUnit);
}

void TNewDocumentModel::setHeightUnit(TUnitType u)
{
    if (u > utmm || u == m_heightUnit) return;
    m_heightUnit = u;
    sizeChange(eSender::heightUnit);
}

void TNewDocumentModel::setVertical(bool vertical)
{
    if (vertical == m_vertical) return;
    m_vertical = vertical;
    // Either orientation makes sizeChange load the selected preset again, with its sides exchanged
    // if need be.
    sizeChange(vertical ? eSender::vertical : eSender::horizontal);
}

void TNewDocumentModel::setTransparent(bool transparent)
{
    m_transparent = transparent;
    // Transparency has no effect on sizes or ranges, so only a selected user preset has to learn
    // of it.
    updateUserSettings();
}

void TNewDocumentModel::setWidthRange(float lo, float hi)
{
    m_widthMin = lo;
    m_widthMax = hi;
    // Only the shown value is clamped; the entered one in m_width stays as it was.
    m_widthValue = Clamp(m_widthValue, lo, hi);
}

void TNewDocumentModel::setHeightRange(float lo, float hi)
{
    m_heightMin = lo;
    m_heightMax = hi;
    m_heightValue = Clamp(m_heightValue, lo, hi);
}

void TNewDocumentModel::setResolutionRange(float lo, float hi)
{
    m_resMin = lo;
    // An upper limit below the lower one is raised to it: 72 and 50 become 72..72.
    m_resMax = std::max(lo, hi);
    m_resolution = Clamp(m_resolution, m_resMin, m_resMax);
}

void TNewDocumentModel::sizeChange(eSender sender)
{
    const int kind = DocumentSizeKind(m_item);
    // A call made while a pass is running is ignored, as is a selection that stands for no kind.
    if (m_changing || kind < 0) return;
    m_changing = true;
    if (sender == eSender::widthUnit) m_heightUnit = m_widthUnit;
    if (sender == eSender::heightUnit) m_widthUnit = m_heightUnit;

    const bool fromList = sender == eSender::list || sender == eSender::horizontal || sender == eSender::vertical;
    if (fromList) {
        // Custom has no sizes to load, so the current ones stay. m_changing has to be cleared on
        // this early way out, or later changes would be ignored.
        if (kind == dstCustom) {
            m_orientationEnabled = false;
            m_changing = false;
            return;
        }
        const SSizePreset& p = IsUser(kind) ? m_user[size_t(kind - dstUser1)] : FixedSizePreset(TDocumentSizeType(kind));
        // Only user presets carry a transparency choice; a fixed one leaves the current choice
        // alone.
        if (IsUser(kind)) m_transparent = p.transparent;
        m_widthUnit = m_heightUnit = m_widthStored = m_heightStored = p.unit;
        float lo, hi;
        // The limits are taken at the preset's resolution, not the current one, because the
        // preset's resolution is about to replace it.
        GetPixelRangeInUnit(lo, hi, p.unit, float(p.resolution));
        setWidthRange(lo, hi);
        setHeightRange(lo, hi);
        // A user preset keeps its sides as they were entered, so only fixed sizes are turned.
        const bool swap = IsFixed(kind) && m_vertical;
        m_widthValue = Clamp(swap ? p.height : p.width, lo, hi);
        m_heightValue = Clamp(swap ? p.width : p.height, lo, hi);
        m_width = m_widthValue;
        m_height = m_heightValue;
        // The preset's own resolution; the range that its size allows is applied below.
        m_resolution = float(p.resolution);
    } else {
        float lo, hi;
        // The limits of a physical unit move with the resolution: 10000 pixels are 138.9 inches at
        // 72 but 66.7 at 150.
        GetPixelRangeInUnit(lo, hi, m_widthUnit, m_resolution);
        setWidthRange(lo, hi);
        GetPixelRangeInUnit(lo, hi, m_heightUnit, m_resolution);
        setHeightRange(lo, hi);
    }

    switch (sender) {
        case eSender::resolution:
            // The shown numbers become the entered ones. Otherwise a side entered as 210 mm and
            // shown as 1240 pixels at 150 would still count as 210 mm, and stand for 2480 pixels
            // at 300 while the field showed 1240.
            m_width = m_widthValue;
            m_widthStored = m_widthUnit;
            m_height = m_heightValue;
            m_heightStored = m_heightUnit;
            break;
        case eSender::widthValue:
            // Only the edited side is taken over; the other keeps its entered value and unit.
            m_width = m_widthValue;
            m_widthStored = m_widthUnit;
            break;
        case eSender::heightValue:
            m_height = m_heightValue;
            m_heightStored = m_heightUnit;
            break;
        case eSender::widthUnit:
        case eSender::heightUnit:
            // The stored sizes keep the units they were typed in, so switching back and forth shows
            // the typed value again exactly.
            m_widthValue = Clamp(ConvertUnitValue(m_widthStored, m_widthUnit, m_width, m_resolution), m_widthMin,
                                 m_widthMax);
            m_heightValue = Clamp(ConvertUnitValue(m_heightStored, m_heightUnit, m_height, m_resolution),
                                  m_heightMin, m_heightMax);
            break;
        default: break;
    }

    // The resolution's range follows the size as the controls now show it: after a unit change the
    // sizes are first shown in the new unit, so that the old numbers are never read in it.
    {
        const float inches = std::max(ConvertUnitValue(m_widthUnit, utinch, m_widthValue, m_resolution),
                                      ConvertUnitValue(m_heightUnit, utinch, m_heightValue, m_resolution));
        float lo, hi;
        // In pixels the size does not depend on the resolution, so the full 72..600 is open. In a
        // physical unit the longer side sets the limit: 508 mm are 20 inches, which allows 500 at
        // most.
        GetResolutionRange(lo, hi, m_widthUnit != utpixel, inches);
        setResolutionRange(lo, hi);
    }

    // A choice from the list stands as made, and a user preset takes in the edit instead of giving
    // way to another item. In the other cases the sizes decide which preset is shown, or custom if
    // none fits.
    if (sender != eSender::list && (kind == dstCustom || IsFixed(kind))) {
        bool portrait = false;
        const int match = matchPreset(portrait);
        const int now = match >= 0 ? match : int(dstCustom);
        // The orientation follows the match only when the selection moves to another preset; an
        // unchanged one keeps the orientation it had.
        if (now != kind && IsFixed(now)) m_vertical = portrait;
        m_item = DocumentSizeItem(TDocumentSizeType(now));
    }
    m_orientationEnabled = IsFixed(DocumentSizeKind(m_item));
    // Runs after m_item is settled, since it writes to whichever user preset that item names.
    updateUserSettings();
    m_changing = false;
}

bool TNewDocumentModel::sameLength(float presetLength, const SSizePreset& preset, float typed,
                                   TUnitType typedUnit) const
{
    // Two lengths are the same if they round to the same whole pixel. The 297 mm of A4 are 1753.9
    // pixels at 150, so 1754 is wanted; 1754 pixels entered at 150 convert to 297.01 mm and back
    // to 1754, and match.
    const float res = float(preset.resolution);
    const int32_t want = RoundPositive(ConvertUnitValue(preset.unit, utpixel, presetLength, res));
    float px;
    if (preset.unit == utpixel) {
        px = ConvertUnitValue(typedUnit, utpixel, typed, m_resolution);
    } else {
        // Compared at the preset's own resolution, so that 297 mm is A4 at any resolution.
        px = ConvertUnitValue(preset.unit, utpixel, ConvertUnitValue(typedUnit, preset.unit, typed, m_resolution), res);
    }
    return RoundPositive(px) == want;
}

int TNewDocumentModel::matchPreset(bool& portrait) const
{
    // The first match in list order wins. Presets are landscape, so one whose width equals the
    // entered height is portrait: 210 x 297 mm gives A4 with portrait set. Without a match
    // portrait is left untouched.
    for (int k = dstQVGA; k < kDocumentSizeTypeCount; ++k) {
        const SSizePreset& p = FixedSizePreset(TDocumentSizeType(k));
        if (sameLength(p.width, p, m_height, m_heightStored) && sameLength(p.height, p, m_width, m_widthStored)) {
            portrait = true;
            return k;
        }
        if (sameLength(p.width, p, m_width, m_widthStored) && sameLength(p.height, p, m_height, m_heightStored)) {
            portrait = false;
            return k;
        }
    }
    return -1;
}

void TNewDocumentModel::updateUserSettings()
{
    const int kind = DocumentSizeKind(m_item);
    if (!IsUser(kind)) return;
    SSizePreset& u = m_user[size_t(kind - dstUser1)];
    u.unit = m_widthUnit;
    u.resolution = RoundPositive(m_resolution);
    // A preset has one unit for both sides, so both are converted from the unit they were entered
    // in to that of the width.
    u.width = ConvertUnitValue(m_widthStored, m_widthUnit, m_width, m_resolution);
    u.height = ConvertUnitValue(m_heightStored, m_widthUnit, m_height, m_resolution);
    u.transparent = m_transparent;
}

std::string TNewDocumentModel::sizeCaption() const
{
    // Works from the entered sizes, so rounding from a change of the shown unit does not reach the
    // caption.
    const int32_t w = RoundPositive(ConvertUnitValue(m_widthStored, utpixel, m_width, m_resolution));
    const int32_t h = RoundPositive(ConvertUnitValue(m_heightStored, utpixel, m_height, m_resolution));
    return FormatText("画像サイズ ( %d × %d px )", w, h);
}

std::string TNewDocumentModel::itemSizeText(int item) const
{
    const int kind = DocumentSizeKind(item);
    // Separators give -1 and custom has no size of its own, so both get an empty text. A
    // letter-size item reads 11 × 8.5 in.
    if (kind <= dstCustom) return {};
    const SSizePreset& p = IsUser(kind) ? m_user[size_t(kind - dstUser1)] : FixedSizePreset(TDocumentSizeType(kind));
    return FormatNumber("%0.5g", p.width) + " × " + FormatNumber("%0.5g", p.height) + " " + UnitShortName(p.unit);
}

void TNewDocumentModel::result(TNewDocumentValue& v) const
{
    // Takes the sizes as the fields show them. A4 at 150 gives 1754 x 1240. The clamp follows the
    // rounding, so the result is a whole number from 1 to kMaxPixelSize.
    v.Width = std::clamp(RoundPositive(ConvertUnitValue(m_widthUnit, utpixel, m_widthValue, m_resolution)), 1,
                         kMaxPixelSize);
    v.Height = std::clamp(RoundPositive(ConvertUnitValue(m_heightUnit, utpixel, m_heightValue, m_resolution)), 1,
                          kMaxPixelSize);
    v.DPI = RoundPositive(m_resolution);
    v.Transparent = m_transparent;
}
