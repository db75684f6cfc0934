// Layered PSD files (version 1, 8 bits a channel; bitmap files of 1 bit a pixel): a reader that
// parses the whole structure when it opens and hands out typed records and decoded channel
// planes (stored raw, PackBits, deflated, or deflated after row prediction), and a writer that asks its caller for the same records through callbacks and stores
// every channel PackBits-compressed. Integers in the file are big-endian; every size and offset
// read from a file is checked against the file before use.
//
// Colour modes are given in the program's numbering (0 grey, 1 RGB, 2 not supported, 3 bitmap);
// the file's own (1, 3, 0) is translated here.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace sablewick {

// Result codes. The reader's are its own; the writer's are the library codes its caller maps
// to the program's.
enum PsdResult : int {
    kPsdOk = 0,
    kPsdNoMemory = 1,
    kPsdFileMissing = 4,
    kPsdBadArgument = 12,      // a document description the writer cannot store
    kPsdNotPsd = 5,            // no "8BPS" signature, or a version other than 1
    kPsdCallbackRefused = 6,
    kPsdDamaged = 7,           // a length, count or offset that does not fit the file
    kPsdUnsupported = 15,      // depth or colour mode the program cannot hold
    kPsdCannotCreate = 16,
    kPsdWriteFailed = 18,
    kPsdNoSuchItem = 20,       // a layer, channel or resource index that does not exist
};

inline constexpr int32_t kPsdModeGrey = 0;
inline constexpr int32_t kPsdModeRGB = 1;
inline constexpr int32_t kPsdModeOther = 2;
inline constexpr int32_t kPsdModeBitmap = 3;

// The file format's own limits.
inline constexpr int32_t kPsdMaxEdge = 30000;
inline constexpr int32_t kPsdMaxChannels = 56;
// Document channels the writer stores at most (colour and extra channels).
inline constexpr int32_t kPsdMaxWriteChannels = 24;

// Channel identifiers of layer channels.
inline constexpr int16_t kPsdChannelTransparency = -1;
inline constexpr int16_t kPsdChannelUserMask = -2;

// Layer flags.
inline constexpr uint8_t kPsdFlagProtected = 0x1;
inline constexpr uint8_t kPsdFlagHidden = 0x2;
inline constexpr uint8_t kPsdFlagBit4Valid = 0x8;
inline constexpr uint8_t kPsdFlagIrrelevant = 0x10;

// Layer-set roles.
inline constexpr int32_t kPsdSetNone = 0;
inline constexpr int32_t kPsdSetOpen = 1;
inline constexpr int32_t kPsdSetClosed = 2;
inline constexpr int32_t kPsdSetDivider = 3;

using PsdKey = std::array<char, 4>;

struct PsdDocInfo {
    int32_t bitsPerPixel = 0;   // over the colour channels: 8 x colour channels, 1 for bitmap
    int32_t width = 0;
    int32_t height = 0;
    int32_t dpiX = 72;
    int32_t dpiY = 72;
    int32_t colorMode = kPsdModeRGB;
    int32_t colorChannels = 3;
    int32_t channelsAll = 3;    // colour, transparency and extra channels of the composite
    int32_t layerCount = 0;
    int32_t activeLayer = 0;    // bottom layer 0
    bool firstExtraIsTransparency = false;
    // Reader only: the file's depth and mode as stored, for the caller's messages.
    int32_t fileDepth = 8;
    int32_t fileMode = 3;
};

struct PsdChannelInfo {
    int16_t id = 0;
    uint64_t offset = 0;  // of the compression word
    uint64_t length = 0;  // compression word included
};

struct PsdLayerRecord {
    int32_t index = 0;        // bottom layer 0
    int32_t id = -1;          // the stored identifier; negative when the file has none
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
    PsdKey blendKey{'n', 'o', 'r', 'm'};
    uint8_t opacity = 255;
    uint8_t clipping = 0;     // 1: clipped to the layer below
    uint8_t flags = 0;
    int32_t setRole = kPsdSetNone;
    PsdKey sectionKey{'p', 'a', 's', 's'};  // a set's blend key from its section record
    bool hasSectionKey = false;
    // The Unicode name when stored, else the Pascal name: UTF-8 when it reads as such, else
    // taken byte for byte.
    std::u16string name;
    // The user mask's rectangle (channel -2).
    int32_t maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0;
    std::vector<PsdChannelInfo> channels;  // reader: as stored; writer: ignored

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// One decoded channel: a byte a pixel (bitmap composites: a bit a pixel, most significant bit
// first, rows of (width + 7) / 8 bytes), rows top to bottom.
struct PsdPlane {
    int16_t id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;
};

// Which blocks of a channel's plane are one value, told by its stored runs where it has them.
// The plane is cut into blocks of unit x unit bytes (unit a power of two): block column c covers
// bytes x + c x unit onwards of every row, block row b rows y + b x unit onwards (x and y may be
// negative).
struct PsdRunGrid {
    int32_t x = 0, y = 0, unit = 1, cols = 0, rows = 0;
    // cols x rows, row by row: kOneValue | v where the block lies wholly inside the plane and
    // each of its rows lies, across the block, in PackBits runs of value v that follow one
    // another (raw or deflated: each of its bytes is v); 0 elsewhere (a PackBits block may still
    // be one value).
    static constexpr uint16_t kOneValue = 0x100;
    std::vector<uint16_t> cells;
};

// One channel's rows decoded on demand, each on its own: the rows of a layer can be laid apart
// (in bands, on several threads) without the whole plane held. A row is decoded only once
// checkRows has found it whole.
class PsdChannelRows {
public:
    int16_t id = 0;
    int32_t width = 0, height = 0, rowBytes = 0;

    // Whether rows y0 .. y1 - 1 decode whole. With grid (its geometry set, its cells sized cols x
    // rows), the cells of the block rows that begin at y0 or later and end by y1 are filled from
    // the same walk (a channel not stored PackBits: from its bytes); others are left as they are.
    // Calls for rows apart may run at once, each with its own rows of the grid.
    bool checkRows(int32_t y0, int32_t y1, PsdRunGrid* grid = nullptr);

    // Bytes from .. to of row y (0 the first) into the same bytes of dst, which has room for the
    // whole row and kRowSlack bytes after it: any of those other bytes may be written too.
    static constexpr size_t kRowSlack = 16;
    void row(int32_t y, uint8_t* dst, int32_t from, int32_t to) const;
    void row(int32_t y, uint8_t* dst) const { row(y, dst, 0, rowBytes); }
    // Whether row y (from 1, checked) is stored as the row above it, so decodes as that one does.
    bool sameAsAbove(int32_t y) const { return !repeats_.empty() && repeats_[size_t(y)] != 0; }

private:
    friend class PsdReader;
    uint16_t compression_ = 0;
    const uint8_t* rows_ = nullptr;      // raw: the first row; PackBits: the first row's data
    const uint8_t* end_ = nullptr;       // the end of the reader's data
    std::vector<uint64_t> offsets_;      // PackBits: where row y starts, from rows_, and its end
    std::vector<uint8_t> repeats_;       // PackBits: 1 for a row stored as the row above it
    std::vector<uint8_t> plane_;         // deflated channels: the plane inflated whole
};

class PsdReader {
public:
    // Reads and parses the file; kPsdOk, kPsdFileMissing, kPsdNotPsd, kPsdDamaged,
    // kPsdUnsupported (depth or mode) or kPsdNoMemory. After a failure the reader holds nothing.
    int open(const std::string& path);
    int openMemory(const uint8_t* data, size_t size);

    bool valid() const { return valid_; }
    const PsdDocInfo& info() const { return info_; }
    int layerRecord(int32_t index, PsdLayerRecord& out) const;
    // Channel number ch of layer index, decoded; the plane's box is the layer rectangle (the
    // user mask's rectangle for channel -2).
    int layerChannel(int32_t index, int32_t ch, PsdPlane& out) const;
    // The same channel as rows to decode one by one, every row checked; the same answer as
    // layerChannel gives. The rows read the reader's data: valid while the reader lives and holds
    // the same file. With grid (its geometry set), its cells are filled from the same walk that
    // checks the rows (a channel not stored PackBits: from its bytes).
    int layerChannelRows(int32_t index, int32_t ch, PsdChannelRows& out, PsdRunGrid* grid = nullptr) const;
    // The same with the rows not yet walked, so that a caller can check each stretch of rows
    // just before it decodes them: kPsdDamaged here where the channel's lengths do not fit the
    // file or its deflated stream does not inflate. The channel is what layerChannelRows gives
    // once checkRows has passed every row.
    int openChannelRows(int32_t index, int32_t ch, PsdChannelRows& out) const;
    // Channel number ch of the composite image, decoded, with the document as its box.
    int documentChannel(int32_t ch, PsdPlane& out) const;
    // The data of image resource id; kPsdNoSuchItem when the file has none.
    int resource(uint16_t id, std::vector<uint8_t>& out) const;

private:
    int parse();
    int parseResources(uint64_t at, uint64_t len);
    int parseLayers(uint64_t at, uint64_t len);

    struct SResource {
        uint16_t id;
        uint64_t at, len;
    };

    // The file's bytes, read straight over memory that is not first cleared. The memory of a
    // large file is handed to the next reader when this one is done (see the source).
    class Bytes {
    public:
        Bytes() = default;
        Bytes(const Bytes&) = delete;
        Bytes& operator=(const Bytes&) = delete;
        ~Bytes() { clear(); }
        // Room for n bytes of undefined value; false, and nothing held, without the memory.
        bool resize(size_t n);
        void clear();
        const uint8_t* data() const { return p_; }
        uint8_t* data() { return p_; }
        size_t size() const { return size_; }

    private:
        uint8_t* p_ = nullptr;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };
    Bytes data_;
    bool valid_ = false;
    PsdDocInfo info_;
    std::vector<SResource> resources_;
    std::vector<PsdLayerRecord> layers_;
    std::vector<bool> layerOk_;  // a record whose rectangle or channels do not fit is refused
    uint64_t imageAt_ = 0;
};

// Alpha channel names of image resource 1006: Pascal strings one after another, read as layer
// records' Pascal names are; a name cut off by the end of the resource ends the list.
std::vector<std::u16string> ParsePsdChannelNames(const std::vector<uint8_t>& resource);
// The same names of image resource 1045 in full: Unicode strings (a 32-bit count of UTF-16
// units, then the units), trailing zeros dropped; a name cut off ends the list.
std::vector<std::u16string> ParsePsdUnicodeChannelNames(const std::vector<uint8_t>& resource);

// A name as the Pascal string of a layer record or of resource 1006 holds it: UTF-8, cut on a
// character boundary within 255 bytes.
std::string PsdPascalName(const std::u16string& name);

// The document's thumbnail as the writer stores it (image resource 1036, a JPEG): sBGRA words,
// rows bottom-up as a bitmap stores them.
struct PsdThumbnail {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// The writer's questions. Each answers false to refuse, which fails the write with
// kPsdCallbackRefused. Indices count from the bottom layer; the composite's channels from 0
// (red, green, blue, then the extra channels).
struct PsdWriteCallbacks {
    std::function<bool(int32_t index, PsdLayerRecord& rec)> layerRecord;
    // Channel number ch (0..3) of a layer: its identifier.
    std::function<bool(int32_t index, int32_t ch, int16_t& id)> layerChannelId;
    // Extra channel ch (colour channels counted): its name, stored in full in resource 1045 and
    // as a Pascal string in resource 1006.
    std::function<bool(int32_t ch, std::u16string& name)> extraChannel;
    // The plane of a layer channel, exactly width x height bytes.
    std::function<bool(int32_t index, int32_t ch, int16_t id, int32_t width, int32_t height,
                       std::vector<uint8_t>& plane)>
        layerChannelData;
    // The plane of a composite channel, exactly the document's width x height bytes.
    std::function<bool(int32_t ch, std::vector<uint8_t>& plane)> documentChannelData;
    // The thumbnail; without this question the file has none.
    std::function<bool(PsdThumbnail& thumbnail)> thumbnail;
};

// Writes an RGB document with info.layerCount layers and info.channelsAll - 3 extra channels.
// The file goes to a temporary name beside path and replaces it only when complete.
int WritePsd(const std::string& path, const PsdDocInfo& info, const PsdWriteCallbacks& cb);

// PackBits of one row, appended to out; and its inverse, false when the data overruns either
// side.
void PackBitsEncode(const uint8_t* src, size_t n, std::vector<uint8_t>& out);
bool PackBitsDecode(const uint8_t* src, size_t n, uint8_t* dst, size_t want);

}  // namespace sablewick
