/*
 * Turns cursor numbers into Qt cursors and picks the number a brush or tool shows. The first
 * request that needs a cursor decodes the embedded PNG pictures into one static table indexed by
 * number, and later lookups read that table. Constant arrays map paint modes and tool sub-kinds to
 * numbers, with a second array for the tools' detail variant. The user's cursor file shares the
 * table in slot 38. BrushCursorOf loads it before answering 38, so the CanvasCursor call that
 * follows finds the slot filled.
 */
#include "window/ui/canvas_cursors.h"

#include <QImage>
#include <QPixmap>

#include <array>
#include <filesystem>
#include <memory>

#include "base/profile.h"
#include "base/resource_data.h"
#include "brush/tool_model.h"
#include "platform/cursor_file.h"

namespace {

// One built-in picture. The number is also the index into SCursorSet::cursors, so it must stay
// below kSlots, and the name gets ".png" appended before the resource lookup.
struct SCursorPicture {
    int32_t number;
    const char* name;
    int8_t hotX, hotY;
};

// The hot spots are where the pictures put them (tools/make_glyphs): the middle of the small cross
// of a tool cursor, the tip of an arrow, the middle of a turning arrow's bow, the middle of the
// other shapes.
constexpr SCursorPicture kPictures[] = {
    {5, "CR_SELECT", 8, 8},           {6, "CR_SELECTPLUS", 8, 8},          {7, "CR_SELECTMINUS", 8, 8},
    {8, "CR_SELECTAND", 8, 8},        {9, "CR_DRAG", 1, 1},                {10, "CR_COPY", 1, 1},
    {11, "CR_DELETE", 1, 1},          {12, "CR_PENCIL", 8, 8},             {13, "CR_ERASER", 8, 8},
    {14, "CR_BRUSH", 8, 8},           {15, "CR_AIRBRUSH", 8, 8},           {16, "CR_BLUR", 8, 8},
    {17, "CR_FINGERTIP", 8, 8},       {18, "CR_SPREAD", 8, 8},             {19, "CR_BURN", 8, 8},
    {20, "CR_DODGE", 8, 8},           {21, "CR_BUCKET", 8, 8},             {22, "CR_MAGICWAND", 8, 8},
    {23, "CR_MAGICWANDPLUS", 8, 8},   {24, "CR_MAGICWANDMINUS", 8, 8},     {25, "CR_MAGICWANDAND", 8, 8},
    {26, "CR_MOVE", 1, 1},            {27, "CR_TEXT", 15, 15},             {28, "CR_SPUIT", 8, 8},
    {29, "CR_SPUITPLUS", 8, 8},       {30, "CR_SPUITMINUS", 8, 8},         {31, "CR_GRABBER", 15, 16},
    {32, "CR_ZOOMIN", 11, 11},        {33, "CR_ZOOMOUT", 11, 11},          {34, "CR_DETAIL", 15, 15},
    {35, "CR_DETAILPLUS", 15, 15},    {36, "CR_DETAILMINUS", 15, 15},      {37, "CR_DETAILAND", 15, 15},
    {39, "CR_TRANSFORMRECT", 1, 1},   {40, "CR_TRANSFORMSCALE0", 15, 15},  {41, "CR_TRANSFORMSCALE45", 15, 15},
    {42, "CR_TRANSFORMSCALE90", 15, 15}, {43, "CR_TRANSFORMSCALE135", 15, 15}, {44, "CR_TRANSFORMROT0", 24, 15},
    {45, "CR_TRANSFORMROT45", 21, 9}, {46, "CR_TRANSFORMROT90", 15, 6},  {47, "CR_TRANSFORMROT135", 9, 9},
    {48, "CR_TRANSFORMROT180", 6, 15}, {49, "CR_TRANSFORMROT225", 9, 21}, {50, "CR_TRANSFORMROT270", 15, 24},
    {51, "CR_TRANSFORMROT315", 21, 21}, {52, "CR_TRANSFORMANCHOR", 15, 15}, {53, "CR_TRANSFORMCTRL", 1, 1},
    {55, "CR_NO", 15, 15},
};

// One past the highest number, 55. Slots without a picture, such as 0 to 4 and 54, stay null and
// show as the arrow.
constexpr int32_t kSlots = 56;

// The cursors by slot, with two standard ones as fallbacks. userPath is the last file name tried,
// whether or not it loaded, and userLoaded tells how that attempt went.
struct SCursorSet {
    std::array<std::unique_ptr<QCursor>, kSlots> cursors;
    QCursor blank{Qt::BlankCursor};
    QCursor arrow{Qt::ArrowCursor};
    std::string userPath;
    bool userLoaded = false;

    SCursorSet()
    {
        for (const SCursorPicture& c : kPictures) {
            const SResourceData res = FindResourceData(std::string(c.name) + ".png");
            QImage img;
            // A picture that is missing or does not decode leaves its slot null, and CanvasCursor
            // then answers with the arrow.
            if (res.data == nullptr || !img.loadFromData(res.data, int(res.size), "PNG")) continue;
            cursors[size_t(c.number)] = std::make_unique<QCursor>(QPixmap::fromImage(img), c.hotX, c.hotY);
        }
    }
};

// The set is built on the first call because QPixmap needs a running QGuiApplication, which does
// not exist yet while namespace-scope objects are constructed.
SCursorSet& Set()
{
    static SCursorSet set;
    return set;
}

// The standard and the detail numbers by paint mode and by sub-kind, in their enumerations' order.
constexpr std::array<int8_t, kPaintModeCount> kBrushStandard = {16, 12, 13, 14, 15, 16, 17, 19, 20, 12, 13,
                                                                14, 15, 16, 17, 18, 19, 20, 12, 13, 14, 15};
// tskZoomOut is the last sub-kind with entries in the two tool tables; ToolCursorOf answers a
// larger one with kCursorSelect.
constexpr int32_t kSubKindCount = tskZoomOut + 1;
constexpr std::array<int8_t, kSubKindCount> kToolStandard = {
    5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,  5,   // drawing .. fill figures
    21, 13,                                              // seed fill and erase
    5,  5,  5,  5,  5,  5,  5,  5,  5,                   // selections, selection moves, transforms
    22,                                                  // magic wand
    26, 26, 26, 26,                                      // layer moves
    27, 27,                                              // text
    54, 5,  28,                                          // ruler, trim, colour picker
    31, 31, 32, 33,                                      // grabbers, zoom
};
constexpr std::array<int8_t, kSubKindCount> kToolDetail = {
    34, 34, 34, 34, 34, 34, 34, 5,                                            // drawing, pen size
    34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34, 34,      // gradient .. magic wand
    26, 26, 26, 26, 27, 27, 54, 34, 34, 31, 31, 32, 33,
};
// A sub-kind inserted into the enumeration shifts the rows, and a list that is too short is padded
// with 0 without an error. These entries stop the build when the tables no longer line up with the
// enumeration at the places tested.
static_assert(kToolStandard[tskMagicWand] == 22 && kToolDetail[tskMagicWand] == 34);
static_assert(kToolStandard[tskZoomOut] == 33 && kToolDetail[tskFillText] == 27 && kToolDetail[tskTrim] == 34);

}  // namespace

// The reference points into the static set. The one for 38 ends when UseUserCursor takes another
// file name, so a caller that keeps a cursor should copy it.
const QCursor& CanvasCursor(int32_t number)
{
    SCursorSet& s = Set();
    if (number == kCursorHidden) return s.blank;
    if (number < 0 || number >= kSlots || !s.cursors[size_t(number)]) return s.arrow;
    return *s.cursors[size_t(number)];
}

// x and y are written only when the number is found. Slot 38 gives false even with a user cursor
// loaded, since its hot spot comes from the file and not from kPictures.
bool CanvasCursorHotSpot(int32_t number, int32_t& x, int32_t& y)
{
    for (const SCursorPicture& c : kPictures)
        if (c.number == number) {
            x = c.hotX;
            y = c.hotY;
            return true;
        }
    return false;
}

// The detail choice, 1, goes before the file. A failed attempt is remembered like a good one, so a
// bad file is not opened again at each cursor change.
bool UseUserCursor(const CAppProfile& p)
{
    if (p.DrawToolCursor == 1 || p.CursorFile.empty()) return false;
    SCursorSet& s = Set();
    if (p.CursorFile != s.userPath) {
        // Read once per name: a file that does not read as a whole cursor leaves the brushes theirs.
        s.userPath = p.CursorFile;
        s.userLoaded = false;
        s.cursors[kCursorUser].reset();
        platform::SCursorImage c;
        std::error_code ec;
        // QImage reads the buffer with a stride of width * 4 bytes, so the pixel count must match
        // exactly: a 32 by 32 cursor needs 1024 entries.
        if (std::filesystem::is_regular_file(p.CursorFile, ec) && platform::LoadCursorFile(p.CursorFile, c) &&
            c.width > 0 && c.height > 0 && c.pixels.size() == size_t(c.width) * size_t(c.height)) {
            QImage img(reinterpret_cast<const uchar*>(c.pixels.data()), c.width, c.height, c.width * 4,
                       QImage::Format_ARGB32);
            // img only borrows the pixels of c, which end with this block, hence the copy. A hot
            // spot outside the picture is moved to its edge: 40 in a 32 pixel wide cursor becomes
            // 31.
            s.cursors[kCursorUser] = std::make_unique<QCursor>(QPixmap::fromImage(img.copy()),
                                                              std::clamp(c.hotX, 0, c.width - 1),
                                                              std::clamp(c.hotY, 0, c.height - 1));
            s.userLoaded = true;
        }
    }
    return s.userLoaded;
}

// UseUserCursor refuses when DrawToolCursor is 1, so the detail cursor is still reached with a
// cursor file named in the profile.
int32_t BrushCursorOf(const CAppProfile& p, uint8_t paintMode)
{
    if (UseUserCursor(p)) return kCursorUser;
    if (p.DrawToolCursor == 1) return kCursorDetail;
    return paintMode < kPaintModeCount ? kBrushStandard[paintMode] : kCursorSelect;
}

// Tools follow OtherToolCursor and never take the user's file. The magic wand shows 34 when the
// setting is 1 and 22 otherwise.
int32_t ToolCursorOf(const CAppProfile& p, uint8_t subKind)
{
    if (subKind >= kSubKindCount) return kCursorSelect;
    return p.OtherToolCursor == 1 ? kToolDetail[subKind] : kToolStandard[subKind];
}
