#include "platform/sablewick_image.h"

#include <png.h>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/atomic_output.h"

namespace sablewick {

namespace {

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

int OpenForRead(const std::string& path, FilePtr& f)
{
    f.reset(std::fopen(path.c_str(), "rb"));
    if (!f)
        return errno == ENOENT ? kImageFileMissing : kImageCannotOpen;
    return kImageOk;
}

bool SizeAcceptable(uint64_t w, uint64_t h)
{
    return w > 0 && h > 0 && w <= uint64_t(kMaxDecodeEdge) && h <= uint64_t(kMaxDecodeEdge) &&
           w * h <= uint64_t(kMaxDecodePixels);
}

int32_t PpmToDpi(uint32_t ppm) { return int32_t(std::lround(double(ppm) * 0.0254)); }

// ---- PNG ----

// What one PNG is read from, and what the decoder keeps across libpng's jumps: it lives with the
// decoder's caller, so what the decoder wrote into it is still there after a jump.
struct PngInput {
    FILE* file = nullptr;  // the file read, else the bytes
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    // Set once the rows are being read; the image data read after the last of them, and whether
    // reading stopped for it.
    bool readingRows = false;
    bool interlaced = false;
    png_uint_32 height = 0;
    size_t dataPastRows = 0;
    bool stoppedPastRows = false;
    ImageInfo result;
};

// After the last row libpng inflates whatever image data is left, to see the stream end, 1 KiB
// at a time: data that inflates to gigabytes of zeros past a 1 x 1 picture costs seconds for a
// file of a megabyte. A well made file ends its data within a few bytes of its last row, so the
// reading stops past this many bytes, and the picture, whole by then, is taken as it is.
constexpr size_t kMaxPngDataPastRows = 4096;
constexpr png_uint_32 kPngIDAT = 0x49444154u;  // "IDAT"

bool PastTheRows(png_structp png, const PngInput& in)
{
    // The row number has gone past the last row, or the pass past the last pass, before libpng
    // reads on to the end of the data.
    return in.interlaced ? png_get_current_pass_number(png) >= 7 : png_get_current_row_number(png) >= in.height;
}

void PngRead(png_structp png, png_bytep out, png_size_t len)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (in->readingRows && png_get_io_chunk_type(png) == kPngIDAT &&
        (png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA && PastTheRows(png, *in)) {
        in->dataPastRows += len;
        if (in->dataPastRows > kMaxPngDataPastRows) {
            in->stoppedPastRows = true;
            png_error(png, "image data past the rows");
        }
    }
    if (in->file) {
        if (std::fread(out, 1, len, in->file) != len)
            png_error(png, "Read Error");
        return;
    }
    if (len > in->size - in->pos)
        png_error(png, "read past the end");
    std::memcpy(out, in->data + in->pos, len);
    in->pos += len;
}

void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// libpng trusts a chunk's stated length: most ancillary chunks it reads (texts, suggested
// palettes, Exif) get a buffer of that size, cleared, before their data is read, and a length over
// the chunk limit only draws a warning. A few bytes claiming 2^31-1 then cost 2 GB and seconds of
// clearing before the read runs out. Nothing of a PNG is used here but its header, palette,
// transparency, resolution and pixels, so every other chunk is skipped: read through in small
// pieces and never kept. The chunks still handled take no memory by their length. The limits on
// one chunk's memory and on the number of chunks kept are set as well, for whatever libpng may
// still keep, so that the bound does not hang on how the system's libpng was built.
constexpr png_alloc_size_t kMaxPngChunkBytes = png_alloc_size_t(8) << 20;
constexpr png_uint_32 kMaxPngKeptChunks = 4;

void LimitPngRead(png_structp png)
{
    png_set_user_limits(png, kMaxDecodeEdge, kMaxDecodeEdge);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png, kMaxPngKeptChunks);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    static const png_byte kRead[] = {'p', 'H', 'Y', 's', '\0'};
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kRead, 1);
}

// Shared by the file and memory decoders; in holds the input, positioned after the signature
// bytes that sigBytes counts.
int DecodePNGFrom(PngInput& in, int sigBytes, IDecodeTarget& target, ImageInfo& info)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png)
        return kImageNoMemory;
    png_infop pinfo = png_create_info_struct(png);
    if (!pinfo) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return kImageNoMemory;
    }
    volatile int code = kImageOk;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &pinfo, nullptr);
        // Every row was in the target before libpng read on past them.
        if (in.stoppedPastRows) {
            target.rowsDone(int32_t(in.height));
            info = in.result;
            return kImageOk;
        }
        return code != kImageOk ? code : kImageBadContent;
    }
    png_set_read_fn(png, &in, PngRead);
    png_set_sig_bytes(png, sigBytes);
    LimitPngRead(png);
    png_read_info(png, pinfo);
    png_uint_32 w = 0, h = 0;
    int depth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, pinfo, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
    if (!SizeAcceptable(w, h)) {
        code = kImageTooLarge;
        png_longjmp(png, 1);
    }
    ImageInfo& result = in.result;
    result.hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, pinfo, PNG_INFO_tRNS);
    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, pinfo, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        result.dpiX = PpmToDpi(resX);
        result.dpiY = PpmToDpi(resY);
    }

    // Every colour type and depth ends as 8-bit B, G, R, A.
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, pinfo, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(png);
    if (depth == 16)
        png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, pinfo);
    if (png_get_rowbytes(png, pinfo) != size_t(w) * 4) {
        code = kImageBadContent;
        png_longjmp(png, 1);
    }
    result.width = int32_t(w);
    result.height = int32_t(h);
    if (!target.begin(result)) {
        code = kImageNoMemory;
        png_longjmp(png, 1);
    }
    in.height = h;
    in.interlaced = passes > 1;
    in.readingRows = true;
    // Row by row into the target: a file whose data ends early is refused at the first missing
    // row, having cost no more than the rows it held. Later passes of an interlaced file fill in
    // the rows the earlier ones began, so its rows are final only after the last pass.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(target.row(int32_t(y))), nullptr);
            if (passes == 1)
                target.rowsDone(int32_t(y) + 1);
        }
    if (passes > 1)
        target.rowsDone(int32_t(h));
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &pinfo, nullptr);
    info = result;
    return kImageOk;
}

// The target of the decoders that return their pixels.
class VectorTarget final : public IDecodeTarget {
public:
    bool allocate(int32_t w, int32_t h) override
    {
        try {
            pixels.resize(size_t(w) * size_t(h));
        } catch (const std::bad_alloc&) {
            return false;
        }
        width = w;
        return true;
    }
    uint32_t* row(int32_t y) override { return pixels.data() + size_t(y) * size_t(width); }

    std::vector<uint32_t> pixels;
    int32_t width = 0;
};

// Runs a decode into a vector and hands out the pixels with what was learnt.
template <class Decode>
int DecodeToVector(Decode decode, DecodedImage& out)
{
    VectorTarget target;
    ImageInfo info;
    const int code = decode(target, info);
    if (code != kImageOk)
        return code;
    static_cast<ImageInfo&>(out) = info;
    out.pixels = std::move(target.pixels);
    return kImageOk;
}

// ---- JPEG ----

struct JpegErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// Messages are not printed. The warnings that mean the compressed data is damaged are counted:
// libjpeg decodes on through them, filling what is missing with grey, and such a picture is a
// failure here. Stray bytes between markers and an unreadable colour profile leave the picture
// whole and are common in files that every viewer shows.
void JpegSilence(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    switch (cinfo->err->msg_code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
        cinfo->err->num_warnings++;
        break;
    default:
        break;
    }
}

// minSide > 0 lets the decoder reduce the picture by 1/2, 1/4 or 1/8 in its inverse transform as
// long as the longer side stays at least minSide; info still reports the file's own size.
template <class Attach>
int DecodeJPEGWith(Attach attach, IDecodeTarget& target, ImageInfo& info, int32_t minSide = 0)
{
    jpeg_decompress_struct cinfo{};
    JpegErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegErrorExit;
    err.base.emit_message = JpegSilence;
    // Declared before the jump point so a long jump never skips their construction.
    ImageInfo result;
    std::vector<uint8_t> cmykRow;
    volatile int code = kImageOk;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return code != kImageOk ? code : kImageBadContent;
    }
    auto refuseIfDamaged = [&] {
        if (err.base.num_warnings > 0) {
            code = kImageBadContent;
            std::longjmp(err.jump, 1);
        }
    };
    jpeg_create_decompress(&cinfo);
    attach(cinfo);
    jpeg_read_header(&cinfo, TRUE);
    if (!SizeAcceptable(cinfo.image_width, cinfo.image_height)) {
        code = kImageTooLarge;
        std::longjmp(err.jump, 1);
    }
    if (cinfo.saw_JFIF_marker && cinfo.X_density > 0 && cinfo.Y_density > 0) {
        if (cinfo.density_unit == 1) {
            result.dpiX = cinfo.X_density;
            result.dpiY = cinfo.Y_density;
        } else if (cinfo.density_unit == 2) {
            result.dpiX = int32_t(std::lround(cinfo.X_density * 2.54));
            result.dpiY = int32_t(std::lround(cinfo.Y_density * 2.54));
        }
    }
    const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
    cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    if (minSide > 0) {
        const uint32_t longer = std::max(cinfo.image_width, cinfo.image_height);
        unsigned denom = 8;
        while (denom > 1 && (longer + denom - 1) / denom < uint32_t(minSide)) denom /= 2;
        cinfo.scale_num = 1;
        cinfo.scale_denom = denom;
    }
    // A file of several scans is read whole before its picture is output. Its scans are read here
    // one row of blocks at a time, so that damage refuses the file where it shows, before the
    // rest of the coefficients is touched; the output is the one a single pass would give.
    const bool multiScan = jpeg_has_multiple_scans(&cinfo);
    cinfo.buffered_image = multiScan;
    jpeg_start_decompress(&cinfo);
    refuseIfDamaged();
    if (multiScan) {
        for (;;) {
            const int status = jpeg_consume_input(&cinfo);
            refuseIfDamaged();
            if (status == JPEG_REACHED_EOI || status == JPEG_SUSPENDED)
                break;
        }
        jpeg_start_output(&cinfo, cinfo.input_scan_number);
    }
    const uint32_t w = cinfo.output_width, h = cinfo.output_height;
    try {
        if (cmyk)
            cmykRow.resize(size_t(w) * 4);
    } catch (const std::bad_alloc&) {
        code = kImageNoMemory;
        std::longjmp(err.jump, 1);
    }
    if (!target.allocate(int32_t(w), int32_t(h))) {
        code = kImageNoMemory;
        std::longjmp(err.jump, 1);
    }
    // Row by row, refused at the first sign of damage rather than after a picture of grey.
    while (cinfo.output_scanline < h) {
        const uint32_t y = cinfo.output_scanline;
        uint32_t* dst = target.row(int32_t(y));
        JSAMPROW row = cmyk ? cmykRow.data() : reinterpret_cast<JSAMPROW>(dst);
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            break;
        refuseIfDamaged();
        if (cmyk) {
            // Stored inverted by the usual writers of CMYK JPEG files: each byte is how much of
            // the colour is left, and the product with what the black leaves is rounded to the
            // nearest step, as other readers of these files give it.
            for (uint32_t x = 0; x < w; ++x) {
                const uint8_t* s = cmykRow.data() + size_t(x) * 4;
                const uint32_t k = s[3];
                const uint32_t r = (s[0] * k + 127) / 255, g = (s[1] * k + 127) / 255, b = (s[2] * k + 127) / 255;
                dst[x] = b | g << 8 | r << 16 | 0xFF000000u;
            }
        }
    }
    if (cinfo.output_scanline < h) {
        code = kImageBadContent;
        std::longjmp(err.jump, 1);
    }
    if (multiScan)
        jpeg_finish_output(&cinfo);
    jpeg_finish_decompress(&cinfo);
    refuseIfDamaged();
    jpeg_destroy_decompress(&cinfo);
    result.width = int32_t(minSide > 0 ? cinfo.image_width : w);
    result.height = int32_t(minSide > 0 ? cinfo.image_height : h);
    info = result;
    return kImageOk;
}

}  // namespace

int DecodePNG(const std::string& path, IDecodeTarget& target, ImageInfo& info)
{
    FilePtr f;
    if (const int code = OpenForRead(path, f))
        return code;
    uint8_t sig[8];
    if (std::fread(sig, 1, sizeof sig, f.get()) != sizeof sig || png_sig_cmp(sig, 0, sizeof sig) != 0)
        return kImageWrongKind;
    PngInput in;
    in.file = f.get();
    return DecodePNGFrom(in, 8, target, info);
}

int DecodeJPEG(const std::string& path, IDecodeTarget& target, ImageInfo& info)
{
    FilePtr f;
    if (const int code = OpenForRead(path, f))
        return code;
    FILE* file = f.get();
    return DecodeJPEGWith([file](jpeg_decompress_struct& c) { jpeg_stdio_src(&c, file); }, target, info);
}

int DecodeJPEGReduced(const std::string& path, int32_t minSide, IDecodeTarget& target, ImageInfo& info)
{
    FilePtr f;
    if (const int code = OpenForRead(path, f))
        return code;
    FILE* file = f.get();
    return DecodeJPEGWith([file](jpeg_decompress_struct& c) { jpeg_stdio_src(&c, file); }, target, info,
                          std::max(1, minSide));
}

int DecodePNG(const std::string& path, DecodedImage& out)
{
    return DecodeToVector([&](IDecodeTarget& t, ImageInfo& i) { return DecodePNG(path, t, i); }, out);
}

int DecodeJPEG(const std::string& path, DecodedImage& out)
{
    return DecodeToVector([&](IDecodeTarget& t, ImageInfo& i) { return DecodeJPEG(path, t, i); }, out);
}

int DecodePNGMemory(const uint8_t* data, size_t size, DecodedImage& out)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0)
        return kImageWrongKind;
    PngInput in;
    in.data = data;
    in.size = size;
    return DecodeToVector([&](IDecodeTarget& t, ImageInfo& i) { return DecodePNGFrom(in, 0, t, i); }, out);
}

int DecodeJPEGMemory(const uint8_t* data, size_t size, DecodedImage& out)
{
    if (size == 0)
        return kImageBadContent;
    return DecodeToVector(
        [&](IDecodeTarget& t, ImageInfo& i) {
            return DecodeJPEGWith(
                [data, size](jpeg_decompress_struct& c) { jpeg_mem_src(&c, data, (unsigned long)size); }, t, i);
        },
        out);
}

namespace {

// Shared by the file and memory encoders: `attach` sets up the output on the compress struct.
template <class Attach>
int EncodeJPEGWith(Attach attach, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                   const JpegOptions& options)
{
    jpeg_compress_struct cinfo{};
    JpegErrorManager err{};
    cinfo.err = jpeg_std_error(&err.base);
    err.base.error_exit = JpegErrorExit;
    err.base.emit_message = JpegSilence;
    std::vector<uint8_t> grey;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return kImageWriteFailed;
    }
    jpeg_create_compress(&cinfo);
    attach(cinfo);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    if (options.grayscale) {
        cinfo.input_components = 1;
        cinfo.in_color_space = JCS_GRAYSCALE;
    } else {
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
    }
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, std::clamp(options.quality, 0, 100), TRUE);
    cinfo.smoothing_factor = std::clamp(options.smoothing, 0, 100);
    if (options.progressive)
        jpeg_simple_progression(&cinfo);
    if (options.dpi > 0) {
        cinfo.write_JFIF_header = TRUE;
        cinfo.density_unit = 1;
        cinfo.X_density = cinfo.Y_density = UINT16(std::min(options.dpi, 65535));
    }
    jpeg_start_compress(&cinfo, TRUE);
    if (options.grayscale)
        grey.resize(size_t(width));
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* src = pixels + ptrdiff_t(y) * ptrdiff_t(stride);
        JSAMPROW row;
        if (options.grayscale) {
            // Luminance with the weights the rest of the program uses.
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                const uint32_t b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF;
                grey[size_t(x)] = uint8_t((r * 19595 + g * 38469 + b * 7472) >> 16);
            }
            row = grey.data();
        } else {
            row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(src));
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return kImageOk;
}

bool JpegArgumentsValid(const uint32_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    return pixels && width > 0 && height > 0 && std::abs(stride) >= width && width <= 65500 && height <= 65500;
}

}  // namespace

int EncodeJPEG(const std::string& path, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
               const JpegOptions& options)
{
    if (!JpegArgumentsValid(pixels, width, height, stride) || stride < width)
        return kImageBadContent;
    int rc = kImageCannotCreate;
    const bool placed = platform::WriteAtomically(path, [&](const std::string& fresh) {
        FilePtr f(std::fopen(fresh.c_str(), "wb"));
        if (!f)
            return false;
        FILE* file = f.get();
        rc = EncodeJPEGWith([file](jpeg_compress_struct& c) { jpeg_stdio_dest(&c, file); }, pixels, width, height,
                            stride, options);
        if (rc != kImageOk)
            return false;
        FILE* raw = f.release();
        if (std::fflush(raw) != 0 || std::ferror(raw)) {
            std::fclose(raw);
            rc = kImageWriteFailed;
        } else {
            rc = std::fclose(raw) == 0 ? kImageOk : kImageWriteFailed;
        }
        return rc == kImageOk;
    });
    return placed || rc != kImageOk ? rc : kImageWriteFailed;
}

namespace {

// A JPEG destination that grows a vector. Growth that fails leaves through libjpeg's error exit,
// never by an exception through its C frames.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
};

constexpr size_t kJpegFirstBlock = 16384;

bool GrowTo(std::vector<uint8_t>& v, size_t n)
{
    try {
        v.resize(n);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void VectorInit(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!GrowTo(*d->out, kJpegFirstBlock))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->pub.next_output_byte = d->out->data();
    d->pub.free_in_buffer = d->out->size();
}

boolean VectorEmpty(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    const size_t used = d->out->size();
    if (!GrowTo(*d->out, used * 2))
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    d->pub.next_output_byte = d->out->data() + used;
    d->pub.free_in_buffer = d->out->size() - used;
    return TRUE;
}

void VectorTerm(j_compress_ptr cinfo)
{
    auto* d = reinterpret_cast<VectorDestination*>(cinfo->dest);
    d->out->resize(d->out->size() - d->pub.free_in_buffer);
}

}  // namespace

int EncodeJPEGMemory(std::vector<uint8_t>& out, const uint32_t* pixels, int32_t width, int32_t height, int32_t stride,
                     const JpegOptions& options)
{
    out.clear();
    if (!JpegArgumentsValid(pixels, width, height, stride))
        return kImageBadContent;
    VectorDestination dest{};
    dest.pub.init_destination = VectorInit;
    dest.pub.empty_output_buffer = VectorEmpty;
    dest.pub.term_destination = VectorTerm;
    dest.out = &out;
    const int rc = EncodeJPEGWith([&dest](jpeg_compress_struct& c) { c.dest = &dest.pub; }, pixels, width,
                                  height, stride, options);
    if (rc != kImageOk)
        out.clear();
    return rc;
}

}  // namespace sablewick
