// BMP input and output of the 32-bit image and of the 8-bit channel.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "image/bmp_file.h"
#include "image/tmtc.h"
#include "platform/atomic_output.h"

namespace {

struct FileCloser {
    // unique_ptr does not call its deleter for a null pointer, so a failed fopen never leads to
    // fclose on null.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Writes and closes; false when any byte did not reach the file.
class BmpWriter {
public:
    // A failed open shows only in isOpen, which has to be checked before the first write because
    // write hands the file pointer straight to fwrite.
    explicit BmpWriter(const std::filesystem::path& path) : m_file(std::fopen(path.c_str(), "wb")) {}
    bool isOpen() const { return m_file != nullptr; }
    bool write(const void* data, size_t bytes)
    {
        // The first failure sticks: later calls skip fwrite and keep returning false, so a caller
        // may break out of its loop and let close report the error. Writing 0 bytes counts as
        // success.
        m_ok = m_ok && std::fwrite(data, 1, bytes, m_file.get()) == bytes;
        return m_ok;
    }
    bool close()
    {
        // Ownership is given up before fclose, or the destructor would close the file a second
        // time. The result of fclose counts because buffered bytes may fail to reach the disk only
        // then.
        std::FILE* f = m_file.release();
        const bool closed = f != nullptr && std::fclose(f) == 0;
        return m_ok && closed;
    }

private:
    FilePtr m_file;
    bool m_ok = true;
};

bool WriteHeaders(BmpWriter& out, uint32_t fileSize, uint32_t offBits, const BitmapInfoHeader& info)
{
    uint8_t headers[kBmpHeadersBytes];
    BmpFileHeader fh;
    fh.bfSize = fileSize;
    fh.bfOffBits = offBits;
    WriteBmpFileHeader(fh, headers);
    WriteBitmapInfoHeader(info, headers + kBmpFileHeaderBytes);
    return out.write(headers, sizeof headers);
}

// Reads a whole file into memory, refusing files larger than any BMP an image can hold.
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& data)
{
    FilePtr f(std::fopen(path.c_str(), "rb"));
    if (!f) return false;
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    // ftell gives -1 on failure, so the sign is tested before the cast to unsigned. The limit
    // leaves 1 MiB (1 << 20 bytes) beyond the largest pixel data for whatever else the file holds.
    if (size < 0 || uint64_t(size) > uint64_t(kDibMaxImageBytes) + (1u << 20)) return false;
    if (std::fseek(f.get(), 0, SEEK_SET) != 0) return false;
    try {
        data.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return std::fread(data.data(), 1, data.size(), f.get()) == data.size();
}

// Sizes img for the picture. A 24-bit file leaves the fourth byte of every pixel as it was;
// pixels that did not exist before are made opaque rather than left undefined.
bool SizeForBmp(TMTC& img, const BmpPixelLayout& layout)
{
    // Must be worked out before Resize, after which the sizes match in any case and old pixels
    // could not be told from new ones.
    const bool kept = img.isEnable() && img.Width() == layout.width && img.Height() == layout.height;
    if (!img.Resize(layout.width, layout.height)) return false;
    if (!kept && layout.bitCount == 24) img.setAlphaAll(255);
    return true;
}

}  // namespace

bool TMTC::loadBitmap(const void* data, uint32_t len, int* dpi)
{
    // Null data becomes an empty span whatever len says, so the parser never reads through it.
    const std::span<const uint8_t> file(static_cast<const uint8_t*>(data), data ? len : 0);
    BmpPixelLayout layout;
    if (ParseBmpLayout(file, layout, dpi) != BmpParse::ok) return false;
    // The image is resized only once the layout has been accepted, so a rejected header leaves it
    // unchanged. A row that fails to decode later returns false with the earlier rows already
    // overwritten.
    if (!SizeForBmp(*this, layout)) return false;
    // Callers expect the picture's bottom row in image row 0, as a bottom-up file stores it, and
    // turn the image with flipTB; a top-down file is stored in that same order.
    for (int32_t i = 0; i < layout.height; ++i) {
        const uint8_t* row = file.data() + layout.pixelOffset + size_t(i) * layout.rowBytes;
        // For a top-down file of height 4, file row 0 goes to image row 3 and file row 3 to image
        // row 0.
        const int32_t y = layout.topDown ? layout.height - 1 - i : i;
        if (!DecodeBmpRow(layout, row, pixelAt(0, y))) return false;
    }
    return true;
}

bool TMTC::loadBitmap(const std::filesystem::path& path, int* dpi)
{
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data) || data.size() > UINT32_MAX) return false;
    return loadBitmap(data.data(), uint32_t(data.size()), dpi);
}

bool TMTC::loadBitmap(TStream& fio, int* dpi)
{
    const int64_t start = fio.Position();
    const int64_t left = fio.BytesLeft();
    if (start < 0 || left <= 0) return false;
    uint8_t head[kBmpLayoutProbeBytes];
    const int64_t headBytes = fio.Read(head, std::min<int64_t>(left, int64_t(sizeof head)));
    if (headBytes <= 0) return false;
    BmpPixelLayout layout;
    // The parser sees only the probed bytes, so the number of bytes left in the stream is passed
    // separately for it to judge the picture's full extent.
    if (ParseBmpLayout(std::span<const uint8_t>(head, size_t(headBytes)), uint64_t(left), layout, dpi) != BmpParse::ok)
        return false;
    std::vector<uint8_t> row;
    try {
        row.resize(layout.rowBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // pixelOffset counts from the start of the picture, not of the stream, so a picture may sit in
    // the middle of one. The seek comes first: if it fails, the image is not resized.
    if (!fio.SetPosition(start + int64_t(layout.pixelOffset)) || !SizeForBmp(*this, layout)) return false;
    for (int32_t i = 0; i < layout.height; ++i) {
        if (!fio.ReadBuffer(row.data(), int64_t(row.size()))) return false;
        if (!DecodeBmpRow(layout, row.data(), pixelAt(0, layout.topDown ? layout.height - 1 - i : i))) return false;
    }
    return true;
}

// Image row 0 receives the picture's top row here, the opposite of loadBitmap, so the result needs
// no flipTB.
bool ReadBmpPicture(TStream& s, TMTC& img, int* dpi)
{
    const int64_t start = s.Position();
    const int64_t left = s.BytesLeft();
    if (start < 0 || left <= 0) return false;
    std::vector<uint8_t> head(size_t(std::min<int64_t>(left, int64_t(kBmpPictureProbeBytes))));
    if (s.Read(head.data(), int64_t(head.size())) != int64_t(head.size())) return false;
    BmpPixelLayout layout;
    if (ParseBmpLayout(head, uint64_t(left), layout, dpi, BmpReader::picture) != BmpParse::ok) return false;
    std::vector<uint8_t> row;
    try {
        // Runs are read whole: how many bytes a row takes shows only as they are decoded.
        row.resize(layout.runLength ? size_t(uint64_t(left) - layout.pixelOffset) : layout.rowBytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!s.SetPosition(start + int64_t(layout.pixelOffset)) || !img.Resize(layout.width, layout.height)) return false;
    if (layout.runLength) {
        if (!s.ReadBuffer(row.data(), int64_t(row.size()))) return false;
        // The decoder's row numbers count up from the bottom of the picture: with height 3, its
        // row 0 lands in image row 2.
        return DecodeBmpRunLength(layout, row, [&](int32_t y) { return img.pixelAt(0, layout.height - 1 - y); });
    }
    // Straight into the image's rows, the picture's top row first: no second copy of the picture.
    for (int32_t i = 0; i < layout.height; ++i) {
        if (!s.ReadBuffer(row.data(), int64_t(row.size()))) return false;
        sBGRA* dst = img.pixelAt(0, layout.topDown ? i : layout.height - 1 - i);
        if (!DecodeBmpRow(layout, row.data(), dst)) return false;
        // Decoding 24-bit rows leaves the fourth byte alone, so it is set on every read, even when
        // the image already had this size and held other alphas.
        if (layout.bitCount == 24)
            for (int32_t x = 0; x < layout.width; ++x) dst[x].A = 255;
    }
    return true;
}

bool TMTC::makeBMP24(int32_t dpi, BitmapInfoHeader& info, std::unique_ptr<uint8_t[]>& block) const
{
    block.reset();
    if (!isEnable()) return false;
    const size_t rowBytes = size_t(setupInfoHeader24(info, dpi));
    // Zeroed so that the row padding carries no stale memory onto the clipboard or into files.
    block.reset(new (std::nothrow) uint8_t[size_t(info.biSizeImage)]());
    if (!block) return false;
    uint8_t* out = block.get();
    // BMP stores the bottom row first, so the walk goes upwards. out advances by the padded row
    // length: a width of 5 gives 15 colour bytes in a 16-byte row.
    for (int32_t y = Height() - 1; y >= 0; --y, out += rowBytes) {
        const sBGRA* p = pixelAt(0, y);
        for (int32_t x = 0; x < Width(); ++x) {
            out[3 * x] = p[x].B;
            out[3 * x + 1] = p[x].G;
            out[3 * x + 2] = p[x].R;
        }
    }
    return true;
}

bool TMTC::makeBMP32(int32_t dpi, sBox* box, BitmapInfoHeader& info, std::unique_ptr<uint8_t[]>& block) const
{
    block.reset();
    // The clipped box is written back through the pointer, so the caller learns which part was
    // really copied.
    if (!isEnable() || !clipping(box)) return false;
    setupInfoHeader32(info, dpi);
    // setupInfoHeader32 describes the whole image, so width, height and data size are replaced by
    // those of the box.
    info.biWidth = box->w;
    info.biHeight = box->h;
    const size_t rowBytes = size_t(box->w) * 4;
    info.biSizeImage = uint32_t(rowBytes * size_t(box->h));
    // Needs no zeroing, unlike makeBMP24: four bytes per pixel leave no row padding, and the copy
    // loop fills the whole block.
    block.reset(new (std::nothrow) uint8_t[size_t(info.biSizeImage)]);
    if (!block) return false;
    uint8_t* out = block.get();
    for (int32_t y = box->y + box->h - 1; y >= box->y; --y, out += rowBytes)
        std::memcpy(out, pixelAt(box->x, y), rowBytes);
    return true;
}

bool TMTC::saveBitmap(const std::filesystem::path& path, int32_t dpi) const
{
    if (!isEnable()) return false;
    BitmapInfoHeader info;
    const size_t rowBytes = size_t(setupInfoHeader24(info, dpi));
    std::vector<uint8_t> row;
    try {
        // Zeroed once for all rows, since the pixel loop writes only the first 3 * Width() bytes
        // and the padding stays 0. Allocating here finds a lack of memory before any file is
        // created.
        row.assign(rowBytes, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return platform::WriteAtomically(path.string(), [&](const std::string& fresh) {
        BmpWriter out(fresh);
        if (!out.isOpen()) return false;
        if (WriteHeaders(out, uint32_t(kBmpHeadersBytes + rowBytes * size_t(Height())), kBmpHeadersBytes, info)) {
            for (int32_t y = Height() - 1; y >= 0; --y) {
                const sBGRA* p = pixelAt(0, y);
                for (int32_t x = 0; x < Width(); ++x) {
                    row[3 * x] = p[x].B;
                    row[3 * x + 1] = p[x].G;
                    row[3 * x + 2] = p[x].R;
                }
                // Leaving the loop is enough, because the writer remembers the failure and close
                // returns false.
                if (!out.write(row.data(), rowBytes)) break;
            }
        }
        return out.close();
    });
}

bool TMTC::saveBitmap32(const std::filesystem::path& path, int32_t dpi) const
{
    if (!isEnable()) return false;
    BitmapInfoHeader info;
    const size_t rowBytes = size_t(setupInfoHeader32(info, dpi));
    return platform::WriteAtomically(path.string(), [&](const std::string& fresh) {
        BmpWriter out(fresh);
        if (!out.isOpen()) return false;
        if (WriteHeaders(out, uint32_t(kBmpHeadersBytes + rowBytes * size_t(Height())), kBmpHeadersBytes, info)) {
            for (int32_t y = Height() - 1; y >= 0; --y)
                if (!out.write(pixelAt(0, y), rowBytes)) break;
        }
        return out.close();
    });
}

bool SaveGray8Bmp(const TChannel& ch, const std::filesystem::path& path, int32_t dpi)
{
    if (!ch.isEnable()) return false;
    BitmapInfoHeader info;
    const size_t rowBytes = size_t(ch.setupInfoHeader8(info, 256, dpi));
    // Pixel data starts after the palette of 256 four-byte entries, so both the offset and the
    // file size must include it.
    const uint32_t offBits = uint32_t(kBmpHeadersBytes + kBmpGrayPaletteBytes);
    return platform::WriteAtomically(path.string(), [&](const std::string& fresh) {
        BmpWriter out(fresh);
        if (!out.isOpen()) return false;
        if (WriteHeaders(out, uint32_t(offBits + rowBytes * size_t(ch.Height())), offBits, info)) {
            uint8_t palette[kBmpGrayPaletteBytes];
            for (uint32_t i = 0; i < 256; ++i) {
                // Entry i is the grey of level i, so the channel's bytes can be written unchanged
                // as palette indexes.
                palette[4 * i] = palette[4 * i + 1] = palette[4 * i + 2] = uint8_t(i);
                palette[4 * i + 3] = 0;
            }
            if (out.write(palette, sizeof palette)) {
                // Rows are padded to a multiple of four, so at most 3 of these bytes are used: a
                // width of 5 takes 3, a width of 8 none.
                const uint8_t zeros[4] = {0, 0, 0, 0};
                const size_t w = size_t(ch.Width());
                for (int32_t y = ch.Height() - 1; y >= 0; --y)
                    if (!out.write(ch.seek(0, y), w) || !out.write(zeros, rowBytes - w)) break;
            }
        }
        return out.close();
    });
}
