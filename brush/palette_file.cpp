/*
 * Loads and saves colour palettes, turning each format into the same list of 32-bit colours.
 * ReadPalette pulls the whole file into memory, hands the bytes to the reader for the given kind
 * and turns the outcome into messages; the byte readers show nothing themselves, so they also
 * serve data already in memory. Text goes through a small parser that yields at most one colour
 * per line, the binary formats through fixed-size records. The writers build the complete file in
 * memory and hand it to WriteWhole in one piece.
 */
#include "brush/palette_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>
#include <filesystem>

#include "base/ascii_text.h"
#include "base/byte_fields.h"
#include "base/message_boxes.h"
#include "base/resource_strings.h"
#include "base/warning.h"
#include "brush/preset_file.h"
#include "image/color_space.h"
#include "platform/atomic_output.h"

namespace {

constexpr uint32_t kTagKPAL = ChunkTag("KPAL");
// Tag, length, four grid bytes, colour count and one more word: 4 + 4 + 4 + 4 + 4.
constexpr size_t kKplHeadBytes = 20;
// Five big-endian 16-bit words: the colour space, then four components whose meaning depends on
// it.
constexpr size_t kAcoEntryBytes = 10;
constexpr int32_t kAcoGreyWhite = 10000;

uint32_t MakeColour(uint8_t r, uint8_t g, uint8_t b, uint8_t fourth)
{
    // Red 1, green 2, blue 3 and a fourth byte of 0 pack to 0x00010203.
    return uint32_t(b) | uint32_t(g) << 8 | uint32_t(r) << 16 | uint32_t(fourth) << 24;
}
uint8_t RedOf(uint32_t c) { return uint8_t(c >> 16); }
uint8_t GreenOf(uint32_t c) { return uint8_t(c >> 8); }
uint8_t BlueOf(uint32_t c) { return uint8_t(c); }

// Holds both sides to lo..hi; a grid value of -1, which the text parser leaves when a keyword is
// absent, comes out as lo.
sSize Held(int32_t w, int32_t h, int32_t lo, int32_t hi) { return {std::clamp(w, lo, hi), std::clamp(h, lo, hi)}; }

bool ReadWhole(const std::string& path, std::vector<uint8_t>& out)
{
    // Opened as every preset file is: a pipe or a device in the set's place is refused, not read.
    std::unique_ptr<TStream> s;
    if (OpenPresetFile(path, s) != kKviOk) return false;
    const int64_t size = s->Size();
    if (size < 0) return false;
    // The size comes from the file, so a failed allocation is treated as a failed read instead of
    // leaving the function as an exception.
    try {
        out.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return s->ReadBuffer(out.data(), size);
}

bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The bytes go to the path the helper supplies, not to the target directly. The stream is
    // destroyed when the lambda returns, so it is gone before the helper carries on.
    return platform::WriteAtomically(path, [&](const std::string& fresh) {
        std::unique_ptr<TStream> s;
        return CreatePresetFile(fresh, s) == 0 && s->WriteBuffer(bytes.data(), int64_t(bytes.size()));
    });
}

uint16_t Be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
void PutBe16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// 16.16 fixed point of value / 65535 of full scale 255.
int32_t Fix255Of(uint32_t value) { return int32_t(int64_t(value) * 255 * 65536 / 65535); }

// ---- text palettes ----

// The text walker of one zero-terminated line at a time: keywords, R:/G:/B: components and the
// grid values; everything else is passed over up to the next blank.
class CTextPaletteParser {
public:
    CTextPaletteParser(const std::vector<uint8_t>& text, std::vector<uint32_t>& colours)
        : buf_(text), colours_(colours)
    {
        // Every line break ends a line.
        for (uint8_t& c : buf_)
            if (c == '\r' || c == '\n') c = 0;
        // The closing zero ends a last line that has no break, and it stops the scans in number,
        // skipWord and token, which test no length. CR LF leaves two zeros in a row; the second
        // ends an empty line and adds no colour.
        buf_.push_back(0);
    }

    // Moves through the buffer until its end, one token or one line end at a time. The loop
    // finishes because token, called on a non-zero byte, always moves forward. For "R:255, G:0,
    // B:10" the three components collect in rgb and the zero after them stores a single colour.
    void run()
    {
        size_t pos = 0;
        bool produced = false;
        uint8_t rgb[3] = {0, 0, 0};
        while (pos < buf_.size()) {
            if (buf_[pos] == 0) {
                // The end of a line, the end of the file included: a line that gave a component
                // is one colour; a colour starts from black.
                if (produced) colours_.push_back(MakeColour(rgb[0], rgb[1], rgb[2], 0));
                // Both the flag and the components are cleared, so a line giving only "G:5" yields
                // 0, 5, 0 and takes nothing from the line before.
                produced = false;
                rgb[0] = rgb[1] = rgb[2] = 0;
                ++pos;
                continue;
            }
            pos = token(pos, rgb, produced);
        }
    }

    // Stay -1 unless the text gives them; when a keyword occurs twice the last value counts.
    int32_t rows = -1, cols = -1, width = -1, height = -1;

private:
    static bool isBlank(uint8_t c) { return c == ' ' || c == '\t'; }

    // Only the text is upper-cased, so key has to be in capitals already. The length test matters
    // here because a key can be longer than what is left of the buffer.
    bool keyword(size_t pos, const char* key) const
    {
        const size_t n = std::strlen(key);
        for (size_t i = 0; i < n; ++i) {
            if (pos + i >= buf_.size()) return false;
            if (AsciiUpper(char(buf_[pos + i])) != key[i]) return false;
        }
        return true;
    }

    // Parses a number after optional blanks; false (pos unchanged) when there is none.
    bool number(size_t& pos, int32_t& out) const
    {
        // Works on a copy of pos, which is stored back only after a digit was found; a lone sign
        // therefore consumes nothing.
        size_t p = pos;
        while (isBlank(buf_[p])) ++p;
        const bool neg = buf_[p] == '-';
        if (neg || buf_[p] == '+') ++p;
        if (!IsAsciiDigit(char(buf_[p]))) return false;
        int64_t v = 0;
        while (IsAsciiDigit(char(buf_[p]))) {
            // Held at INT32_MAX on every digit, so a long run of digits can overflow neither v nor
            // the int32_t result, negated or not.
            v = std::min<int64_t>(v * 10 + (buf_[p] - '0'), INT32_MAX);
            ++p;
        }
        out = int32_t(neg ? -v : v);
        pos = p;
        return true;
    }

    // Stops at a blank or the line's end but not at a comma: in "abc,R:10" the component is passed
    // over with the word.
    size_t skipWord(size_t pos) const
    {
        while (buf_[pos] != 0 && !isBlank(buf_[pos])) ++pos;
        return pos;
    }

    // Consumes one token and returns the position after it. Line ends are left for run to handle,
    // since only run stores colours.
    size_t token(size_t pos, uint8_t* rgb, bool& produced)
    {
        while (isBlank(buf_[pos])) ++pos;
        if (buf_[pos] == 0) return pos;
        if (buf_[pos] == ',') return pos + 1;
        struct Key {
            const char* text;
            int32_t* value;  // nullptr: a colour component or a value that is read and dropped
            int component;   // 0..2 for R, G, B; -1 otherwise
        };
        // Takes the numbers of TEXTHEIGHT and SPACING, so that they are consumed like the others
        // without being kept.
        int32_t ignored = 0;
        const Key keys[] = {{"ROWS ", &rows, -1},         {"COLS ", &cols, -1},   {"WIDTH ", &width, -1},
                            {"HEIGHT ", &height, -1},     {"TEXTHEIGHT ", &ignored, -1},
                            {"SPACING ", &ignored, -1},   {"R:", nullptr, 0},     {"G:", nullptr, 1},
                            {"B:", nullptr, 2}};
        // Keys are matched at the start of a token, so "HEIGHT " is not found inside "TEXTHEIGHT
        // ".
        for (const Key& k : keys) {
            if (!keyword(pos, k.text)) continue;
            size_t p = pos + std::strlen(k.text);
            int32_t v;
            // A keyword without a number is passed over as an ordinary word and changes nothing.
            if (!number(p, v)) return skipWord(pos);
            if (k.component >= 0) {
                // A component beyond a byte is held to it.
                rgb[k.component] = uint8_t(std::clamp(v, 0, 255));
                produced = true;
            } else {
                *k.value = v;
            }
            // Continues right behind the last digit, so "R:1G:2" gives both components although no
            // blank parts them.
            return p;
        }
        return skipWord(pos);
    }

    std::vector<uint8_t> buf_;
    std::vector<uint32_t>& colours_;
};

}  // namespace

ePaletteKind PaletteKindOfPath(const std::string& path)
{
    const std::string ext = AsciiLoweredExtension(path);
    if (ext == ".kpl") return pkKpl;
    if (ext == ".pcs") return pkPcs;
    if (ext == ".txt") return pkTxt;
    if (ext == ".aco") return pkAco;
    return pkNone;
}

int ReadKplBytes(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& colours, sSize& itemSize,
                 sSize& repeatSize, int64_t& announced)
{
    colours.clear();
    announced = 0;
    // A file too short for the head, or with another tag, returns -1 before itemSize and
    // repeatSize are touched.
    if (bytes.size() < kKplHeadBytes) return -1;
    EvReader r(bytes.data(), bytes.size());
    if (r.u32() != kTagKPAL) return -1;
    // The length word is passed over; the number of colours is limited by the real size of the
    // data instead.
    r.skip(4);
    // Declarators are initialised from left to right, which matches the file's order: item width,
    // item height, columns, rows.
    const uint8_t iw = r.u8(), ih = r.u8(), cols = r.u8(), rows = r.u8();
    // Kept as the file states it, so the caller can report the difference: 100 announced in a
    // 60-byte file gives (60 - 20) / 4 = 10 colours held and 90 missing.
    announced = r.u32();
    r.skip(4);
    // The count is only believed as far as the file holds colours.
    const int64_t held = std::min<int64_t>(announced, int64_t((bytes.size() - kKplHeadBytes) / 4));
    colours.reserve(size_t(held));
    for (int64_t i = 0; i < held; ++i) colours.push_back(r.u32());
    itemSize = Held(iw, ih, kMinPaletteItem, kMaxPaletteItem);
    repeatSize = Held(cols, rows, kMinPaletteRepeat, kMaxPaletteRepeat);
    return int(held);
}

// Text has no signature to test, so this reader does not return -1; a text without a single
// component gives 0. The grid is always set, from the clamped defaults if need be.
int ReadTextPaletteBytes(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& colours, sSize& itemSize,
                         sSize& repeatSize)
{
    colours.clear();
    CTextPaletteParser parser(bytes, colours);
    parser.run();
    itemSize = Held(parser.width, parser.height, kMinPaletteItem, kMaxPaletteItem);
    repeatSize = Held(parser.cols, parser.rows, kMinPaletteRepeat, kMaxPaletteRepeat);
    return int(std::min<size_t>(colours.size(), INT32_MAX));
}

int ReadAcoBytes(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& colours, int64_t& announced,
                 bool& versionError)
{
    colours.clear();
    announced = 0;
    versionError = false;
    if (bytes.size() < 4) return 0;
    if (Be16(bytes.data()) != 1) {
        versionError = true;
        return 0;
    }
    // Counts entries in every space, while colours receives only the converted ones, so skipped
    // spaces also show up in the caller's report of items not loaded.
    announced = Be16(bytes.data() + 2);
    for (int64_t i = 0; i < announced; ++i) {
        const size_t at = 4 + size_t(i) * kAcoEntryBytes;
        // A cut-off last entry ends the loop; the colours read before it are kept.
        if (at + kAcoEntryBytes > bytes.size()) break;
        const uint8_t* e = bytes.data() + at;
        const uint16_t space = Be16(e), w = Be16(e + 2), x = Be16(e + 4), y = Be16(e + 6), z = Be16(e + 8);
        uint8_t rgb[3];
        switch (space) {
        case 0:
            // Scales 0..65535 to 0..255, rounding down: 32768 becomes 127. The product fits in an
            // int, being at most 65535 * 255.
            colours.push_back(MakeColour(uint8_t(w * 255 / 65535), uint8_t(x * 255 / 65535), uint8_t(y * 255 / 65535),
                                         kAcoFromRgb));
            break;
        case 1: {
            sHSVFix hsv;
            hsv.h = int32_t(int64_t(w) * 360);  // a turn of 65536 into degrees, 16.16
            hsv.s = Fix255Of(x);
            hsv.v = Fix255Of(y);
            HSVToRGBFix(hsv, rgb);
            colours.push_back(MakeColour(rgb[0], rgb[1], rgb[2], kAcoFromHsb));
            break;
        }
        case 2: {
            // 0 in the file is full ink.
            sCMYKFix cmyk;
            cmyk.c = Fix255Of(65535u - w);
            cmyk.m = Fix255Of(65535u - x);
            cmyk.y = Fix255Of(65535u - y);
            cmyk.k = Fix255Of(65535u - z);
            CMYKToRGBFix(cmyk, rgb);
            colours.push_back(MakeColour(rgb[0], rgb[1], rgb[2], kAcoFromCmyk));
            break;
        }
        // One component is used for all three bytes: 5000 becomes 127 after rounding down.
        case 8: {
            // Grey runs 0..10000; anything above is white.
            const uint8_t g = uint8_t(std::min<int32_t>(w, kAcoGreyWhite) * 255 / kAcoGreyWhite);
            colours.push_back(MakeColour(g, g, g, kAcoFromGrey));
            break;
        }
        default: break;  // other spaces are passed over
        }
    }
    return int(colours.size());
}

int ReadPalette(const std::string& path, ePaletteKind kind, std::vector<uint32_t>& colours, sSize& itemSize,
                sSize& repeatSize)
{
    colours.clear();
    if (kind == pkNone) {
        ShowWarningMessage(LoadResString(rsPaletteKindUnreadable));
        return 0;
    }
    std::vector<uint8_t> bytes;
    // Starts as a failure, so a file that cannot be read ends in the same load message as one its
    // reader rejects.
    int result = -1;
    int64_t announced = 0;
    bool versionError = false;
    if (ReadWhole(path, bytes)) {
        try {
            if (kind == pkKpl)
                result = ReadKplBytes(bytes, colours, itemSize, repeatSize, announced);
            else if (kind == pkAco)
                result = ReadAcoBytes(bytes, colours, announced, versionError);
            else
                result = ReadTextPaletteBytes(bytes, colours, itemSize, repeatSize);
        } catch (const std::bad_alloc&) {
            result = -1;
        }
    }
    if (versionError) ShowWarningMessage(LoadResString(rsAcoVersionError));
    if (result < 0) {
        ShowWarningMessage(LoadResString(rsPaletteLoadFailed));
        return result;
    }
    if (result == 0) {
        ShowWarningMessage(LoadResString(rsPaletteDataUnusable));
        return 0;
    }
    // announced stays 0 for text palettes, so this report concerns ".kpl" and ".aco" only.
    if (announced > result)
        ReportItemsNotLoaded(rsPaletteName, int(std::min<int64_t>(announced - result, INT32_MAX)));
    if (kind == pkAco) {
        // Works because ReadAcoBytes stored the source space in the fourth byte.
        const auto isCmyk = [](uint32_t c) { return (c >> 24) == kAcoFromCmyk; };
        const int64_t cmyk = std::count_if(colours.begin(), colours.end(), isCmyk);
        // Only a yes drops the CMYK colours; no and cancel both keep them. The result is counted
        // anew and becomes 0 when the palette held nothing else.
        if (cmyk > 0 && ConfirmYesNoCancel(FormatResString(rsPaletteCmykDropFmt, int(colours.size()), int(cmyk))) == mrYes) {
            colours.erase(std::remove_if(colours.begin(), colours.end(), isCmyk), colours.end());
            result = int(colours.size());
        }
    }
    return result;
}

bool WriteKplPalette(const std::string& path, const std::vector<uint32_t>& colours, const sSize& itemSize,
                     const sSize& repeatSize)
{
    std::vector<uint8_t> b;
    EvWriter w(b);
    w.u32(kTagKPAL);
    // Counts the bytes after this word: 4 of grid, 4 of count, 4 of zero and 4 per colour. Three
    // colours give 24, in a file of 32 bytes.
    w.u32(uint32_t(12 + 4 * colours.size()));
    // Each grid value is stored in one byte, so it has to lie in 0..255 to survive.
    w.u8(uint8_t(itemSize.x));
    w.u8(uint8_t(itemSize.y));
    w.u8(uint8_t(repeatSize.x));
    w.u8(uint8_t(repeatSize.y));
    w.u32(uint32_t(colours.size()));
    w.u32(0);
    // The whole word is written, so the fourth byte is kept, unlike in the text and swatch
    // formats.
    for (uint32_t c : colours) w.u32(c);
    return WriteWhole(path, b);
}

bool WriteTextPalette(const std::string& path, const std::vector<uint32_t>& colours, const sSize& itemSize,
                      const sSize& repeatSize, bool crlf)
{
    const char* eol = crlf ? "\r\n" : "\r";
    std::string text;
    char line[64];
    // Has to stay in step with keys: rows come from repeatSize.y and columns from repeatSize.x.
    const int32_t head[6] = {repeatSize.y, repeatSize.x, itemSize.x, itemSize.y, 0, 1};
    const char* keys[6] = {"ROWS", "COLS", "WIDTH", "HEIGHT", "TEXTHEIGHT", "SPACING"};
    for (int i = 0; i < 6; ++i) {
        std::snprintf(line, sizeof line, "%s %d%s", keys[i], head[i], eol);
        text += line;
    }
    for (uint32_t c : colours) {
        // Components are padded with zeros to three digits, 7 becoming 007. The parser reads such
        // a line back as one colour whose fourth byte is 0.
        std::snprintf(line, sizeof line, "R:%3.3d, G:%3.3d, B:%3.3d%s", RedOf(c), GreenOf(c), BlueOf(c), eol);
        text += line;
    }
    return WriteWhole(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool WriteAcoSwatches(const std::string& path, const std::vector<uint32_t>& colours)
{
    // The count field has 16 bits, so a longer list is refused before the file is written.
    if (colours.size() > 0xFFFF) return false;
    std::vector<uint8_t> b;
    PutBe16(b, 1);
    PutBe16(b, uint32_t(colours.size()));
    for (uint32_t c : colours) {
        PutBe16(b, 0);
        // 65535 / 255 is 257, so 128 is stored as 32896, which ReadAcoBytes turns back into
        // exactly 128.
        PutBe16(b, RedOf(c) * 65535u / 255u);
        PutBe16(b, GreenOf(c) * 65535u / 255u);
        PutBe16(b, BlueOf(c) * 65535u / 255u);
        // RGB uses three of the four components; the last is filled to keep the entry at ten
        // bytes.
        PutBe16(b, 0);
    }
    return WriteWhole(path, b);
}
