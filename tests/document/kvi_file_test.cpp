/*
 * Exercises saving, loading and thumbnail handling of the layered paint document format from three
 * sides: whole files compared before and after a round trip, bytes read at fixed offsets, and
 * damaged input. Most whole-file tests start from the fixture's document, which BuildRichDocument
 * fills. They save it to the test folder, then load it with LoadDocumentFile or, from memory, with
 * LoadBytes. The Expect helpers and EventBytes compare the results, while FindTag,
 * FindCommittedRun and Put32 locate and overwrite fields for the damage cases. The later tests
 * call the chunk functions directly on memory streams. The warning box, the pool's thread count,
 * the block allocation limit and the current file version are process-wide settings, so tests that
 * change one set it themselves, and several put it back afterwards.
 */
#include "document/kvi_file.h"

#include <gtest/gtest.h>

#include "base/worker_pool.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "document/chunk_blocks.h"
#include "document/chunk_image.h"
#include "document/chunk_io.h"
#include "document/chunk_layer.h"
#include "base/byte_fields.h"
#include "kvi_test_doc.h"
#include "tests/process_locale.h"
#include "tools/sample_document.h"
#include "base/warning.h"

namespace {

// Rulers are left out on purpose: asking for them on a document without a ruler manager makes the
// whole save fail, as SaveReplacesOnlyWhenComplete shows.
constexpr uint32_t kAll = kKviLayers | kKviMasks | kKviThumbnail | kKviEvents;

std::string TempPath(const std::string& name)
{
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

// Reads in binary mode through raw stream buffer iterators, so that no byte is skipped as white
// space or translated as a line end. A file that cannot be opened gives an empty vector.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& b)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// A document with the kinds of layers, masks and events a file must carry.
void BuildRichDocument(CKviTestDocument& d)
{
    // The assertions return from this function only, but gtest looks for fatal failures after
    // SetUp and then skips the test body, so no test runs on a half-built document. The indexes,
    // titles and counts set here are repeated as plain numbers in ChunkLayoutOnDisk and
    // OneBadLayerCostsOnlyThatLayer; change them together.
    CLayerMngr& lm = *d.layers;
    // A fixed seed makes the noise repeat from run to run, so a failing comparison can be
    // reproduced.
    std::mt19937 rng(7);
    // 0: sparse
    ASSERT_EQ(lm.insertLayer(0, d.size.x, d.size.y, LM_STD, ltRaster, false, 255, true), 0);
    CLayerData* l0 = lm.getLayer(0);
    l0->title = "下描き";
    // Coordinates stay within 0..99 and 0..69, which fits the fixture's 100 x 70 document. The OR
    // forces the top byte to 255, so no random dot comes out transparent.
    for (int i = 0; i < 20; ++i) l0->Image()->setPixel(int32_t(rng() % 100), int32_t(rng() % 70), rng() | 0xFF000000u);
    // 1: full, every block committed with noise
    ASSERT_EQ(lm.insertLayer(1, d.size.x, d.size.y, LM_SCR, ltRaster, false, 200, true), 1);
    CLayerData* l1 = lm.getLayer(1);
    l1->title = "full";
    // Noise in every pixel leaves no block uniform and barely compresses. This layer therefore
    // yields the committed runs that FindCommittedRun looks for.
    for (int32_t y = 0; y < d.size.y; ++y)
        for (int32_t x = 0; x < d.size.x; ++x) l1->Image()->setPixel(x, y, rng());
    l1->setMaskProtected(true);
    // 2: dithered, hidden
    ASSERT_EQ(lm.insertLayer(2, d.size.x, d.size.y, LM_MUL, ltRaster, false, 128, false), 2);
    CLayerData* l2 = lm.getLayer(2);
    l2->ditherEnable = true;
    l2->dither = 77;
    l2->setDitherState(123456);
    l2->viewPos = {-5, 3};
    l2->Image()->setPixel(3, 3, 0x11223344);
    // 3..5: a set holding one layer, collapsed
    ASSERT_GE(lm.InsertLayerSet(3, LM_PASSTHROUGH, "セット", true), 0);
    ASSERT_EQ(lm.insertLayer(4, d.size.x, d.size.y, LM_OVLY, ltRaster, false, 255, true), 4);
    lm.getLayer(4)->title = "in set";
    lm.getLayer(4)->Image()->setPixel(40, 40, 0xFF00FF00);
    lm.getLayer(5)->ChangeExpand();
    // 6: clipped to the set
    ASSERT_EQ(lm.insertLayer(6, d.size.x, d.size.y, LM_ADD, ltRaster, false, 90, true), 6);
    lm.getLayer(6)->ChangeUnderLyrClip(true);
    // An empty title is the shortest case of the name field, which still takes four zero bytes on
    // disk.
    lm.getLayer(6)->title = "";
    lm.getLayer(6)->setLinkIndex(3);
    lm.renumberIndex();
    lm.setCurIndex(4);
    // Larger than the seven layers present, so that a reader or writer confusing the count with
    // the running total is noticed. The masks do the same with two masks and a total of 5.
    lm.setTotalNumber(9);
    // masks: an empty one and a painted one
    CMaskMngr& mm = *d.masks;
    CMaskDataPtr m0 = std::make_unique<CMaskData>(0);
    m0->title = "empty";
    mm.insertAt(0, m0);
    // 30 pixels wider than the document, and shifted below, so the mask's own size and position
    // have to come from the file and cannot be taken from the paper.
    CMaskDataPtr m1 = std::make_unique<CMaskData>(1, d.size.x + 30, d.size.y);
    m1->title = "選択";
    m1->viewPos = {10, 0};
    for (int32_t y = 5; y < 60; ++y)
        for (int32_t x = 0; x < 90; ++x) m1->maskTC()->setValue(x, y, uint32_t((x * 7 + y) & 0xFF));
    m1->maskTC()->shrinkMemory();
    // The reduced levels must be current before saving, because ExpectSameMasks compares levels 1
    // to 4 with those of the loaded mask.
    m1->updateMipmap();
    mm.insertAt(1, m1);
    mm.setCurIndex(1);
    mm.resetTotalNum(5);
    d.maskVisible = true;
    d.canvas = 0x00123456;
    d.bgPattern = true;
    // events
    CEventMngr& em = *d.events;
    ASSERT_TRUE(em.startRecording(16, 16));
    ASSERT_TRUE(em.pushEventCreatePaperEx(100, 70, 100, 70, 72, false, false));
    ASSERT_TRUE(em.pushEventBegin());
    for (int s = 0; s < 3; ++s) {
        ASSERT_TRUE(em.pushEventStrokeBegin(1, 2, 0.5f));
        for (int i = 0; i < 30; ++i) ASSERT_TRUE(em.pushEventStrokeAdd(float(i), float(s), 0.25f));
        ASSERT_TRUE(em.pushEventStrokeEnd());
    }
}

// The first document is the reference. Counts and image sizes are checked with ASSERT because the
// loops below index both sides by the first one's bounds; plain properties use EXPECT, so one run
// reports all that differ.
void ExpectSameLayers(const CLayerMngr& a, const CLayerMngr& b)
{
    ASSERT_EQ(a.getLayerCount(), b.getLayerCount());
    EXPECT_EQ(a.getCurIndex(), b.getCurIndex());
    EXPECT_EQ(a.TotalNumber(), b.TotalNumber());
    for (int32_t i = 0; i < a.getLayerCount(); ++i) {
        SCOPED_TRACE(i);
        const CLayerData& x = *a.getLayer(i);
        const CLayerData& y = *b.getLayer(i);
        EXPECT_EQ(x.title, y.title);
        EXPECT_EQ(x.Mode(), y.Mode());
        EXPECT_EQ(x.Trans(), y.Trans());
        EXPECT_EQ(x.Visible(), y.Visible());
        EXPECT_EQ(x.LayerType(), y.LayerType());
        EXPECT_EQ(x.MaskProtected(), y.MaskProtected());
        EXPECT_EQ(x.isClipped(), y.isClipped());
        EXPECT_EQ(x.IsExpand(), y.IsExpand());
        EXPECT_EQ(x.ditherEnable, y.ditherEnable);
        EXPECT_EQ(x.dither, y.dither);
        EXPECT_EQ(x.DitherState().val, y.DitherState().val);
        EXPECT_EQ(x.getLinkIndex(), y.getLinkIndex());
        EXPECT_EQ(x.viewPos, y.viewPos);
        EXPECT_EQ(x.viewSize, y.viewSize);
        // Not a flag compared with itself: a set marker in the source must have been joined to its
        // partner after loading, and an ordinary layer must have no partner.
        EXPECT_EQ(x.isSetMarker(), y.LayerSetPair() != nullptr);
        ASSERT_EQ(x.Image()->Width(), y.Image()->Width());
        ASSERT_EQ(x.Image()->Height(), y.Image()->Height());
        // A fatal assertion stops at the first wrong pixel and prints its position, instead of
        // thousands of lines for one broken layer.
        for (int32_t py = 0; py < x.Image()->Height(); ++py)
            for (int32_t px = 0; px < x.Image()->Width(); ++px)
                ASSERT_EQ(x.Image()->getColor(px, py), y.Image()->getColor(px, py)) << px << "," << py;
    }
}

void ExpectSameMasks(const CMaskMngr& a, const CMaskMngr& b)
{
    ASSERT_EQ(a.getMaskCount(), b.getMaskCount());
    EXPECT_EQ(a.getCurIndex(), b.getCurIndex());
    EXPECT_EQ(a.TotalNumber(), b.TotalNumber());
    for (int32_t i = 0; i < a.getMaskCount(); ++i) {
        const CMaskData& x = *a.getMask(i);
        const CMaskData& y = *b.getMask(i);
        EXPECT_EQ(x.title, y.title);
        ASSERT_EQ(x.hasMask(), y.hasMask());
        // An empty mask has no pixels or levels to compare, so its title and the shared hasMask
        // state are enough.
        if (!x.hasMask()) continue;
        EXPECT_EQ(x.viewPos, y.viewPos);
        ASSERT_EQ(x.maskTC()->Width(), y.maskTC()->Width());
        for (int32_t py = 0; py < x.maskTC()->Height(); ++py)
            for (int32_t px = 0; px < x.maskTC()->Width(); ++px)
                ASSERT_EQ(x.maskTC()->valueAt(px, py), y.maskTC()->valueAt(px, py));
        // Level 0 is the mask image compared above; levels 1 to 4 are the reduced copies derived
        // from it, which must agree after loading too.
        for (int32_t k = 1; k < 5; ++k)
            for (int32_t py = 0; py < x.getMipmapImage(k)->Height(); ++py)
                for (int32_t px = 0; px < x.getMipmapImage(k)->Width(); ++px)
                    ASSERT_EQ(x.getMipmapImage(k)->valueAt(px, py), y.getMipmapImage(k)->valueAt(px, py));
    }
}

// Copies the recording from offset 0 up to the current top position, so two recordings can be
// compared byte for byte without decoding events.
std::vector<uint8_t> EventBytes(const CEventMngr& m)
{
    std::vector<uint8_t> b(m.getTopEventPos());
    m.readData(0, b.data(), uint32_t(b.size()));
    return b;
}

// Loads bytes as LoadDocumentFile does after its header, from memory.
int LoadBytes(const std::vector<uint8_t>& bytes, CKviTestDocument& d, int* header = nullptr)
{
    TMemoryStream s;
    s.WriteBuffer(bytes.data(), int64_t(bytes.size()));
    s.SetPosition(0);
    SKviHeader h;
    const int rc = ReadDocumentHeader(s, h);
    // Stored before the early return, so a caller can tell a refused header from a code that came
    // out of the chunk loop.
    if (header) *header = rc;
    if (rc != kKviOk) return rc;
    // The version and the document size have to be in place before the chunks are read: the
    // version is kept outside the stream, and recreate gives the layers and masks a document of
    // the header's size to go into.
    SetDocumentFileVersion(h.version);
    d.recreate("", h.width, h.height, h.dpi, false);
    return ReadDocumentChunks(s, d, nullptr);
}

// Gives each test its own freshly built 100 x 70 document. The warning log is emptied first, so
// the counts checked later include nothing from an earlier test.
class KviFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWarningLog();
        BuildRichDocument(doc);
    }
    CKviTestDocument doc{100, 70};
};

TEST_F(KviFile, RoundTripKeepsLayersMasksEventsAndThumbnail)
{
    const std::string path = TempPath("round.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAll), kKviOk);
    // Starts at 1 x 1, so the size, layers and masks found afterwards can only have come from the
    // file.
    CKviTestDocument back(1, 1);
    // A start value that is not a success code shows that LoadDocumentFile really filled it in.
    int chunkCode = -1;
    ASSERT_EQ(LoadDocumentFile(path, back, &chunkCode), kKviOk);
    EXPECT_EQ(chunkCode, kKviOk);
    EXPECT_EQ(WarningCount(), 0) << LastWarningText();
    EXPECT_EQ(back.size, doc.size);
    EXPECT_EQ(back.canvas, doc.canvas);
    EXPECT_TRUE(back.bgPattern);
    EXPECT_TRUE(back.maskVisible);
    EXPECT_FALSE(back.maskEnable);
    EXPECT_TRUE(back.finished);
    ExpectSameLayers(*doc.layers, *back.layers);
    ExpectSameMasks(*doc.masks, *back.masks);
    EXPECT_EQ(EventBytes(*doc.events), EventBytes(*back.events));
    EXPECT_EQ(back.events->getEventCnt(), doc.events->getEventCnt());

    std::unique_ptr<TMTC> thumb;
    sSize size{};
    ASSERT_EQ(ReadDocumentThumbnail(path, thumb, size), kKviOk);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(size, doc.size);
    EXPECT_EQ(thumb->Width(), 256);
    // The width of 100 is scaled up to 256, and the height follows the same ratio: 70 * 256 / 100
    // = 179.2, cut to 179.
    EXPECT_EQ(thumb->Height(), 179);
    EXPECT_EQ(thumb->pixelAt(0, 0)->A, 255);
}

// The document's recording holds fractional pressures and positions.
TEST_F(KviFile, TheSameFileUnderEveryLocale)
{
    const std::string in = TempPath("locale_in.kvi"), out = TempPath("locale_out.kvi");
    // Takes two callbacks. The first returns the bytes of a direct save; the second loads the
    // bytes it is given and returns those of a second save, so number handling is covered in both
    // directions.
    ExpectTheSameFileUnderEveryLocale(
        [&] {
            EXPECT_EQ(SaveDocumentFileCode(out, doc, kAll), kKviOk);
            return ReadAll(out);
        },
        [&](const std::vector<uint8_t>& bytes) {
            WriteAll(in, bytes);
            CKviTestDocument back(1, 1);
            EXPECT_EQ(LoadDocumentFile(in, back), kKviOk);
            EXPECT_EQ(SaveDocumentFileCode(out, back, kAll), kKviOk);
            return ReadAll(out);
        });
}

TEST_F(KviFile, SaveReplacesOnlyWhenComplete)
{
    const std::string path = TempPath("keep.kvi");
    // Three bytes that are no valid document, so an untouched old file is easy to tell from a new
    // one, and from one cut to nothing.
    WriteAll(path, {'o', 'l', 'd'});
    // A folder that cannot take the temporary file: the old file stays, the code says why.
    EXPECT_EQ(SaveDocumentFileCode(TempPath("no-such-folder/x.kvi"), doc, kAll), kKviCannotCreate);
    // Rulers asked for without rulers: the information chunk fails, so the whole save fails.
    EXPECT_EQ(SaveDocumentFileCode(path, doc, kAll | kKviRulers), kKviNoRulerMngr);
    EXPECT_EQ(ReadAll(path), (std::vector<uint8_t>{'o', 'l', 'd'}));
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAll), kKviOk);
    EXPECT_GT(ReadAll(path).size(), 1000u);
    // No temporary file is left behind.
    int files = 0;
    // rfind with position 0 matches only at the start of the name, so it works as a prefix test.
    // The finished keep.kvi lacks the leading dot and is not counted, nor are files other tests
    // leave in the same folder.
    for (const auto& e : std::filesystem::directory_iterator(testing::TempDir()))
        if (e.path().filename().string().rfind(".keep.kvi", 0) == 0) ++files;
    EXPECT_EQ(files, 0);
}

// The layout read byte by byte, without the readers.
TEST_F(KviFile, ChunkLayoutOnDisk)
{
    const std::string path = TempPath("layout.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAll), kKviOk);
    const std::vector<uint8_t> f = ReadAll(path);
    // Bytes are combined lowest first. The last one is widened to uint32_t before the shift, since
    // a promoted int holding 0x80 or more would not fit after moving up 24 bits.
    auto u32 = [&](size_t at) { return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24); };
    auto u16 = [&](size_t at) { return uint32_t(f[at] | f[at + 1] << 8); };
    ASSERT_EQ(std::string(f.begin(), f.begin() + 4), "KPIM");
    // The size leaves out the 8 bytes of tag and size, as in the chunks that follow. The first
    // chunk therefore starts at 8 + 48 = 56, the offset FindTag and the bit-flip test use too.
    EXPECT_EQ(u32(4), 48u);
    EXPECT_EQ(u32(8), 100u);
    EXPECT_EQ(u32(12), 70u);
    EXPECT_EQ(u32(16), 2u);
    EXPECT_EQ(u16(20), 5u);
    EXPECT_EQ(u16(22), 500u);
    // The stored flags are the ones asked for plus four bits the writer adds itself, so the field
    // does not equal the caller's argument.
    EXPECT_EQ(u32(24), kAll | 0x10 | 0x80 | 0x100 | 0x200);
    EXPECT_EQ(u32(28), 0x00123456u);
    EXPECT_EQ(u16(32), 4u);
    EXPECT_EQ(u16(34), 1u);
    // Layer count and total, then mask count and total, as set up in BuildRichDocument. All four
    // numbers differ, so two swapped fields would show.
    EXPECT_EQ(u16(40), 7u);
    EXPECT_EQ(u16(42), 9u);
    EXPECT_EQ(u16(44), 2u);
    EXPECT_EQ(u16(46), 5u);
    std::vector<std::string> tags;
    size_t at = 56;
    int layer = -1;
    uint64_t blocksSeen = 0, blocksExpected = 0;
    // Walks the chunks by their own sizes: 8 bytes of tag and size, then the body. A wrong size
    // shows up as a misaligned start, as an odd tag, or at the end as a position other than the
    // file's length.
    while (at < f.size()) {
        ASSERT_EQ(at % 4, 0u) << "chunk start not aligned";
        const std::string tag(f.begin() + ptrdiff_t(at), f.begin() + ptrdiff_t(at) + 4);
        const uint32_t size = u32(at + 4);
        tags.push_back(tag);
        if (tag == "KLYR") {
            // Reaching a new layer settles the one before: its block runs together must have
            // covered its whole grid. For the first layer both numbers are still 0.
            EXPECT_EQ(blocksSeen, blocksExpected);
            ++layer;
            const uint32_t nameLength = u16(at + 8 + 52);
            // The fixed part is 72 bytes. The stored length is one more than the title's bytes,
            // and the padding keeps at least one zero after them: four title bytes give (5 - 1 +
            // 4) & ~3 = 8 and a size of 80, an empty title gives 4 and a size of 76.
            EXPECT_EQ(size, 72 + ((nameLength - 1 + 4) & ~3u));
            EXPECT_EQ(u32(at + 8 + 8), 32u);
            // Columns times rows of the block grid. A 100 x 70 layer in blocks of 32 has 4 * 3 =
            // 12 blocks.
            blocksExpected = uint64_t(u32(at + 8 + 16)) * u32(at + 8 + 20);
            blocksSeen = 0;
            // title padding is zero
            for (size_t k = at + 80 + nameLength - 1; k < at + 8 + size; ++k) EXPECT_EQ(f[k], 0);
            // The layer's version byte depends on its blend mode: modes up to LM_STD are written
            // as version 0, later ones as version 1.
            EXPECT_EQ(f[at + 8 + 54], doc.layers->getLayer(layer)->Mode() <= LM_STD ? 0 : 1);
        }
        if (tag == "KBIM" || tag == "KBMK") {
            // The run header takes 32 bytes after tag and size: type at 16, block count at 20,
            // packed length at 24 and raw length at 28, counted from the tag. The data starts at
            // 40. Type 1 holds compressed pixels, 4096 raw bytes a block, which for a layer is 32
            // * 32 * 4. Type 2 holds just four bytes a block and has no limit of 16.
            const uint32_t type = u32(at + 16), count = u32(at + 20);
            if (type == 1) {
                EXPECT_LE(count, 16u);
                EXPECT_EQ(u32(at + 28), count * 4096);
                EXPECT_LE(u32(at + 24) + 32, size);
                EXPECT_LT(size - 32 - u32(at + 24), 4u);  // padding below 4
            } else {
                EXPECT_EQ(type, 2u);
                EXPECT_EQ(size, 32 + count * 4);
            }
            // Mask runs are left out, because the expected number comes from the layer header
            // alone.
            if (tag == "KBIM") blocksSeen += count;
        }
        at += 8 + size;
    }
    EXPECT_EQ(at, f.size());
    ASSERT_GE(tags.size(), 4u);
    EXPECT_EQ(tags[0], "KTNL");
    EXPECT_EQ(tags[1], "KLYR");
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "KLYR"), 7);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), "KMSK"), 2);
    // The events close the file. DamagedFilesGiveTheirCodes relies on this order to tell that the
    // chunk loop got to the end.
    EXPECT_EQ(tags.back(), "KBEV");
}

// ---- damaged files ----

struct SDamage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> harm;
    int header;  // expected header code
    int chunks;  // expected chunk-loop code (when the header passes)
};

// Returns the offset of the chunk's tag, with nth counted from 0. The decrement stands after &&,
// so it runs only on a matching tag. A result of 0 means not found, which cannot be mistaken for a
// chunk, since chunks start at 56. It trusts the sizes it steps by, so look tags up before
// damaging a size.
size_t FindTag(const std::vector<uint8_t>& f, const char* tag, int nth = 0)
{
    size_t at = 56;
    while (at + 8 <= f.size()) {
        if (std::equal(tag, tag + 4, f.begin() + ptrdiff_t(at)) && nth-- == 0) return at;
        at += 8 + (f[at + 4] | f[at + 5] << 8 | f[at + 6] << 16 | size_t(f[at + 7]) << 24);
    }
    return 0;
}

size_t FindCommittedRun(const std::vector<uint8_t>& f)
{
    // Asks for the first, second, third run and so on, each time from the start of the file, until
    // the type byte is 1. The loop has no bound of its own: it ends because FindTag returns 0 once
    // the runs are used up.
    for (int n = 0;; ++n) {
        const size_t at = FindTag(f, "KBIM", n);
        if (at == 0 || f[at + 16] == 1) return at;
    }
}

// Writes the lowest byte first, the counterpart of the u32 reader in ChunkLayoutOnDisk.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}

TEST_F(KviFile, DamagedFilesGiveTheirCodes)
{
    const std::string path = TempPath("damage.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kKviLayers | kKviMasks | kKviEvents), kKviOk);
    const std::vector<uint8_t> good = ReadAll(path);
    // Offsets written as + 8 + n count from the chunk's body, the others from its tag. A size of
    // 0xFFFFFFF8 is -8 when read as signed, which would cancel the 8 header bytes and leave the
    // loop on the same chunk for good, so it has to be refused. Byte 45 of a run is the sixth of
    // its compressed data. Rows that expect kKviOk for the chunks harm one layer or mask whose
    // size is still usable, so the loop can skip on to the next chunk.
    const std::vector<SDamage> table = {
        {"version 3", [](auto& f) { Put32(f, 16, 3); }, kKviVersion, 0},
        {"width 10001", [](auto& f) { Put32(f, 8, 10001); }, kKviTooLarge, 0},
        {"height 0", [](auto& f) { Put32(f, 12, 0); }, kKviTooLarge, 0},
        {"wrong tag", [](auto& f) { f[0] = 'X'; }, kKviWrongTag, 0},
        {"header size", [](auto& f) { Put32(f, 4, 40); }, kKviWrongSize, 0},
        {"short header", [](auto& f) { f.resize(30); }, kKviShortRead, 0},
        {"chunk past the end", [](auto& f) { Put32(f, FindTag(f, "KLYR", 2) + 4, 0x7FFFFFF0); }, 0, kKviBeyondEnd},
        {"negative size", [](auto& f) { Put32(f, FindTag(f, "KLYR", 2) + 4, 0xFFFFFFF8u); }, 0, kKviBeyondEnd},
        // The loop moves on by 8 bytes and reads the mask's own header as chunks until one runs past
        // the end: it ends, it never loops.
        {"self-referencing size", [](auto& f) { Put32(f, FindTag(f, "KMSK", 0) + 4, 0); }, 0, kKviBeyondEnd},
        {"bad blend mode", [](auto& f) { f[FindTag(f, "KLYR", 1) + 8 + 6] = 99; }, 0, kKviOk},
        {"bad layer type", [](auto& f) { f[FindTag(f, "KLYR", 1) + 8 + 59] = 9; }, 0, kKviOk},
        {"layer version 2", [](auto& f) { f[FindTag(f, "KLYR", 0) + 8 + 54] = 2; }, 0, kKviOk},
        {"huge raw length", [](auto& f) { Put32(f, FindCommittedRun(f) + 28, 0xFFFFF000u); }, 0, kKviOk},
        {"packed length beyond chunk", [](auto& f) { Put32(f, FindCommittedRun(f) + 24, 0x10000000u); }, 0, kKviOk},
        {"corrupt compressed data", [](auto& f) { f[FindCommittedRun(f) + 45] ^= 0x55; }, 0, kKviOk},
        {"block count beyond image", [](auto& f) { Put32(f, FindTag(f, "KBIM", 0) + 20, 100000); }, 0, kKviOk},
        // The layer fails short; its remaining block chunk then reaches past the end.
        {"truncated block", [](auto& f) { f.resize(FindTag(f, "KBIM", 2) + 50); }, 0, kKviBeyondEnd},
        {"unknown chunk", [](auto& f) { f[FindTag(f, "KMSK", 1)] = 'Q'; }, 0, kKviOk},
    };
    for (const SDamage& d : table) {
        SCOPED_TRACE(d.what);
        // Starts again from the good bytes, so the damages do not add up from row to row.
        std::vector<uint8_t> f = good;
        d.harm(f);
        WriteAll(path, f);
        CKviTestDocument back(1, 1);
        int chunkCode = -1;
        const int rc = LoadDocumentFile(path, back, &chunkCode);
        // The return value tells about the header. A chunk loop that stopped early still returns
        // kKviOk here and reports its reason through chunkCode only.
        EXPECT_EQ(rc, d.header);
        if (rc == kKviOk) {
            // Events come last: a normal end of the loop reads them whatever was skipped before.
            if (d.chunks == kKviOk) {
                EXPECT_EQ(EventBytes(*back.events), EventBytes(*doc.events));
            } else {
                EXPECT_EQ(chunkCode, d.chunks);
            }
            // Even when the loop breaks off, the document must hold at least one layer to work on.
            EXPECT_GE(back.layers->getLayerCount(), 1);
        }
    }
}

TEST_F(KviFile, OneBadLayerCostsOnlyThatLayer)
{
    const std::string path = TempPath("onebad.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAll), kKviOk);
    std::vector<uint8_t> f = ReadAll(path);
    // The second KLYR chunk is layer 1, and its mode byte lies 6 bytes into the body. The chunk's
    // size stays right, so the reader can step over the layer and its blocks.
    f[FindTag(f, "KLYR", 1) + 8 + 6] = 99;  // mode of the full layer
    CKviTestDocument back(1, 1);
    ResetWarningLog();
    ASSERT_EQ(LoadBytes(f, back), kKviOk);
    EXPECT_GE(WarningCount(), 1);
    // Seven layers less the refused one. The layers above move down, so the LM_MUL layer that was
    // at 2 is now found at 1.
    EXPECT_EQ(back.layers->getLayerCount(), 6);
    EXPECT_EQ(back.layers->getLayer(0)->title, "下描き");
    EXPECT_EQ(back.layers->getLayer(1)->Mode(), LM_MUL);
    EXPECT_EQ(back.masks->getMaskCount(), 2);
    EXPECT_EQ(EventBytes(*back.events), EventBytes(*doc.events));
}

// A file of a few kilobytes whose headers announce hundreds of layers of the largest size, with
// no block runs or with a run of one block each, makes none of them (each would cost megabytes of
// block tables before anything of it is read), and shows one message for all of them.
TEST(KviLayerBomb, LayersTheFileCannotFillAreNotMadeAndGiveOneMessage)
{
    // Builds the file by hand, since the normal writer would need real layers of that size: one
    // header, then 500 equal layer chunks, each followed by a one-block run if asked for.
    auto bomb = [](int32_t edge, bool oneRun) {
        SKviHeader kh;
        kh.width = kh.height = 1000;
        kh.flags = kKviLayers | kKviLayerFields;
        kh.layerCount = 500;
        std::vector<uint8_t> f(kKviHeaderBytes);
        EncodeKviHeader(kh, f.data());
        for (int32_t i = 0; i < 500; ++i) {
            SOlyHeader h;
            h.index = i;
            h.flags = kOlyVisible | kOlyExpanded;
            h.mode = LM_STD;
            h.trans = 255;
            h.blkSize = {32, 32};
            // Rounds up to whole blocks: an edge of 1000 gives 1031 / 32 = 32, and 32768 gives
            // 1024. The largest case thus announces 1024 * 1024 = 1048576 blocks in each layer.
            h.repSize = {(edge + 31) / 32, (edge + 31) / 32};
            h.imgSize = {edge, edge};
            h.viewSize = {1000, 1000};
            // The stored length is one more than the title's bytes, so 1 stands for no title.
            h.nameLength = 1;
            const std::vector<uint8_t> c = UntitledLayerChunk(h, oneRun ? 1 : 0, 0xFF0000FFu);
            f.insert(f.end(), c.begin(), c.end());
        }
        return f;
    };
    struct Case {
        const char* what;
        int32_t edge;
        bool oneRun;
    } cases[] = {{"paper-sized, no runs", 1000, false}, {"largest, no runs", 32768, false}, {"largest, one run each", 32768, true}};
    std::vector<std::string> shown;
    // Collects the messages instead of displaying them. The callback refers to the local vector,
    // so it is taken out again at the end of the test, before the vector goes away.
    SetWarningBox([&](std::string_view t) { shown.emplace_back(t); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("bomb.kvi");
        WriteAll(path, bomb(c.edge, c.oneRun));
        CKviTestDocument back(1, 1);
        back.makeMerged = false;
        // Emptied for each case, because the check below wants exactly one message per load and
        // not one per refused layer.
        shown.clear();
        ASSERT_EQ(LoadDocumentFile(path, back), kKviOk);
        // Adds up the block tables of all layers that were made. The limit is tied to the file's
        // size, so announcing more layers or larger ones cannot raise it.
        int64_t blocks = 0;
        for (int32_t i = 0; i < back.layers->getLayerCount(); ++i) blocks += back.layers->getLayer(i)->Image()->blockCount();
        // At most what the file's bytes could have filled, two bytes a block.
        EXPECT_LE(blocks * kMinRunBytesPerBlock, int64_t(std::filesystem::file_size(path)));
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find("(err=9)"), std::string::npos) << shown[0];
    }
    SetWarningBox({});
}

// Truncation at many points and random byte flips never crash or hang the readers.
TEST_F(KviFile, TruncatedAndFlippedFilesFailCleanly)
{
    CKviTestDocument small(40, 30);
    ASSERT_EQ(small.layers->insertLayer(0, 40, 30, LM_STD, ltRaster, false, 255, true), 0);
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; x += 3) small.layers->getLayer(0)->Image()->setPixel(x, y, uint32_t(x * y) | 0xFF000000u);
    CMaskDataPtr m = std::make_unique<CMaskData>(0, 40, 30);
    m->maskTC()->setValue(5, 5, 200);
    small.masks->insertAt(0, m);
    ASSERT_TRUE(small.events->startRecording(8, 8));
    ASSERT_TRUE(small.events->pushEventCreatePaperEx(40, 30, 40, 30, 72, false, false));
    ASSERT_TRUE(small.events->pushEventBegin());
    const std::string path = TempPath("fuzz.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, small, kAll), kKviOk);
    const std::vector<uint8_t> good = ReadAll(path);
    SetWarningBox([](std::string_view) {});
    // Starts at length 0, so the cuts fall in the header as well as inside the chunks behind it.
    for (size_t cut = 0; cut < good.size(); cut += 3) {
        std::vector<uint8_t> f(good.begin(), good.begin() + ptrdiff_t(cut));
        CKviTestDocument back(1, 1);
        LoadBytes(f, back);
    }
    std::mt19937 rng(99);
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> f = good;
        const int flips = 1 + int(rng() % 4);
        // Only bytes from 56 on are changed. The header stays valid and the damage reaches the
        // chunk readers instead of being turned away at once. Between one and four bits are
        // flipped in a round; two flips may hit the same bit and cancel out.
        for (int i = 0; i < flips; ++i) f[56 + rng() % (f.size() - 56)] ^= uint8_t(1u << (rng() % 8));
        CKviTestDocument back(1, 1);
        LoadBytes(f, back);
    }
    SetWarningBox({});
}

// ---- image chunks ----

TEST(KviImageChunk, KindsScramblingAndThumbnailSearch)
{
    TMTC img(19, 7);
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 19; ++x) img.pixelAt(x, y)->all = uint32_t(x * 131 + y * 7) * 2654435761u;
    for (int kind : {1, 2, 3}) {
        SCOPED_TRACE(kind);
        // Kind 2 needs the scrambling parameters, which ThumbnailScrambling supplies. The other
        // kinds start from a default descriptor.
        SImageDescriptor d = kind == 2 ? ThumbnailScrambling() : SImageDescriptor{};
        d.kind = uint8_t(kind);
        d.imgSize = {19, 7};
        d.rawLen = img.getImageDataBytes();
        TMemoryStream s;
        // a ruler chunk whose body lies outside its size comes first
        std::vector<uint8_t> r;
        EvWriter w(r);
        w.u32(kTagKRLR);
        // The stated 30 bytes cover 16 + 2 + 8 + 4, up to the title. The 10 body bytes come after
        // that, and only the length field at offset 16 tells of them. A search that stepped by the
        // size alone would land inside the body and miss the image chunk behind it.
        w.u32(30);
        w.zeros(16);
        w.u16(10);  // body length
        w.zeros(8);
        w.zeros(4);   // title
        w.zeros(10);  // body
        s.WriteBuffer(r.data(), int64_t(r.size()));
        const int rc = WriteImageChunk(s, d, img.Buffer());
        // An unknown kind must be refused by the writer. There is then no image to look for, so
        // the rest of the loop body is left out.
        if (kind == 3) {
            EXPECT_EQ(rc, kKviWrongKind);
            continue;
        }
        ASSERT_EQ(rc, kKviOk);
        EXPECT_EQ(s.Size() % 4, 0);
        s.SetPosition(0);
        std::unique_ptr<TMTC> out;
        ASSERT_EQ(FindThumbnailChunk(s, out), kKviOk);
        ASSERT_TRUE(out);
        EXPECT_EQ(std::memcmp(out->Buffer(), img.Buffer(), img.getImageDataBytes()), 0);
    }
}

TEST(KviImageChunk, ScrambleIsItsOwnInverseAndLeavesNoByteInPlace)
{
    std::vector<uint8_t> data(40000);
    // 37 is odd, so 256 neighbouring bytes hold 256 different values, and moved bytes show up in
    // the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 37 + 11);
    const std::vector<uint8_t> orig = data;
    const SImageDescriptor d = ThumbnailScrambling();
    // The last argument picks the direction. Running true and then false with the same descriptor
    // has to restore the data, and the descriptor is the only thing the two calls share.
    ScrambleImageData(data.data(), data.size(), d, true);
    EXPECT_NE(data, orig);
    ScrambleImageData(data.data(), data.size(), d, false);
    EXPECT_EQ(data, orig);
}

TEST(KviImageChunk, ThumbnailSourceLevel)
{
    // A 1000 x 500 document: the thumbnail is 256 x 128, taken from the smallest level wider than it.
    std::array<std::unique_ptr<TMTC>, 5> own;
    // The chooser and the writer take plain pointers, so own keeps the images alive for the whole
    // test.
    std::array<const TMTC*, 5> levels{};
    for (int k = 0; k < 5; ++k) {
        // Halves with rounding up at each level, giving widths of 1000, 500, 250, 125 and 63.
        own[size_t(k)] = std::make_unique<TMTC>((1000 + (1 << k) - 1) >> k, (500 + (1 << k) - 1) >> k);
        levels[size_t(k)] = own[size_t(k)].get();
    }
    // Level 1 is 500 wide and still above 256, while level 2 with 250 would have to be enlarged.
    EXPECT_EQ(ChooseThumbnailSource(levels, {256, 128}, false), 1);
    TMemoryStream s;
    ASSERT_EQ(WriteThumbnailChunk(s, levels, {1000, 500}, true), kKviOk);
    s.SetPosition(0);
    std::unique_ptr<TMTC> out;
    ASSERT_EQ(ReadImageChunkAsMTC(s, out), kKviOk);
    EXPECT_EQ(out->Width(), 256);
    EXPECT_EQ(out->Height(), 128);
}

// ---- block runs ----

TEST(KviBlocks, RunsSplitAtSixteenAndRoundTrip)
{
    CBlockVMTC img(40 * 32, 33);  // 40 x 2 blocks
    // One pixel in the top line of each column is enough to commit all 40 blocks of the first row.
    // The second row, only one pixel high, stays solid.
    for (int32_t x = 0; x < img.Width(); ++x) img.setPixel(x, 0, 0xFF000000u | uint32_t(x));
    // Gives one solid block a colour of its own. A run of solid blocks stores a colour per block,
    // so this must not split the run.
    img.setBlockColor(img.blockIndex(3, 1), 0x12345678);
    TMemoryStream s;
    ASSERT_EQ(WriteBlockRuns(s, img, kLayerBlockFormat), kKviOk);
    // 16, 16, 8 committed blocks, then the solid second row in one run
    std::vector<uint32_t> counts;
    s.SetPosition(0);
    while (s.Position() < s.Size()) {
        // 40 bytes are the tag, the size and the 32-byte run header. Those 32 already count
        // towards the size, so the jump to the next chunk is size - 32.
        uint8_t h[40];
        ASSERT_TRUE(s.ReadBuffer(h, 40));
        EvReader r(h, 40);
        r.u32();
        const uint32_t size = r.u32();
        r.skip(8);
        r.u32();
        counts.push_back(r.u32());
        s.SetPosition(s.Position() + int64_t(size) - 32);
    }
    // The 40 committed blocks split as 16 + 16 + 8. The limit does not apply to solid blocks, so
    // all 40 of them share one run.
    EXPECT_EQ(counts, (std::vector<uint32_t>{16, 16, 8, 40}));
    CBlockVMTC back(40 * 32, 33);
    s.SetPosition(0);
    ASSERT_EQ(ReadBlockRuns(s, back, kLayerBlockFormat), kKviOk);
    for (int32_t y = 0; y < 33; ++y)
        for (int32_t x = 0; x < img.Width(); ++x) ASSERT_EQ(back.getColor(x, y), img.getColor(x, y));
    // A solid block must come back as a colour alone, without pixel memory being given to it.
    EXPECT_FALSE(back.isCommitted(back.blockIndex(3, 1)));
}

TEST(KviBlocks, OneTwoAndEightThreadsWriteAndReadTheSameBytes)
{
    // A destructor puts the setting back even when a fatal assertion leaves the test early, so
    // later tests do not inherit 8 threads.
    struct Restore {
        ~Restore() { worker_pool::SetThreadCount(0); }
    } restore;
    // 40 x 10 blocks, committed and solid in turns with some longer committed runs: a few
    // hundred runs, several batches of the pool.
    CBlockVMTC img(40 * 32, 10 * 32);
    std::mt19937 rng(5);
    for (int32_t b = 0; b < img.blockCount(); ++b) {
        // Blocks 3, 10, 17 and so on are solid. The file begins with a committed run of blocks 0
        // to 2, then a solid run of block 3, then a committed run of 4 to 9.
        if (b % 7 == 3) {
            img.setBlockColor(b, rng());
            continue;
        }
        const sBox box = img.blockBox(b);
        for (int32_t y = box.y; y < box.y + box.h; ++y)
            for (int32_t x = box.x; x < box.x + box.w; x += 1 + int32_t(rng() % 3)) img.setPixel(x, y, rng());
    }
    auto bytesOf = [](TMemoryStream& s) {
        const uint8_t* p = static_cast<const uint8_t*>(s.Memory());
        return std::vector<uint8_t>(p, p + s.Size());
    };
    std::vector<uint8_t> file;
    for (int32_t threads : {1, 2, 8}) {
        worker_pool::SetThreadCount(threads);
        TMemoryStream s;
        ASSERT_EQ(WriteBlockRuns(s, img, kLayerBlockFormat), kKviOk);
        // The file written with one thread is the reference for the counts of 2 and 8, so the
        // number of workers must not show in the order or the compression of the runs.
        if (file.empty()) file = bytesOf(s);
        else EXPECT_EQ(bytesOf(s), file) << threads << " threads";
    }
    // The committed run holding block 200, damaged: every count reports it, and what came before
    // it in the file is in place.
    std::vector<uint8_t> damaged = file;
    size_t at = 0;
    int32_t first = 0, damagedFirst = -1;
    while (at < damaged.size()) {
        EvReader r(damaged.data() + at, 40);
        r.u32();
        const uint32_t size = r.u32();
        r.skip(8);
        const uint32_t type = r.u32(), count = r.u32();
        // The running index first adds up the counts of both run types, so it equals the block
        // number a run starts at. Block 199 is solid (199 % 7 = 3), so the run that holds block
        // 200 starts exactly there and damagedFirst becomes 200.
        if (type == kRunCommitted && first + int32_t(count) > 200) {
            // Changes a byte of the compressed data behind the 40 header bytes. The lengths stay
            // valid, so the damage is only noticed when the run is unpacked.
            damaged[at + 40 + 5] ^= 0x5A;
            damagedFirst = first;
            break;
        }
        first += int32_t(count);
        at += 8 + size;
    }
    ASSERT_GT(damagedFirst, 0);
    for (int32_t threads : {1, 2, 8}) {
        worker_pool::SetThreadCount(threads);
        TMemoryStream s;
        s.WriteBuffer(file.data(), int64_t(file.size()));
        s.SetPosition(0);
        CBlockVMTC back(img.Width(), img.Height());
        ASSERT_EQ(ReadBlockRuns(s, back, kLayerBlockFormat), kKviOk);
        for (int32_t b = 0; b < img.blockCount(); ++b) {
            ASSERT_EQ(back.isCommitted(b), img.isCommitted(b)) << b;
            const sBox box = img.blockBox(b);
            for (int32_t y = box.y; y < box.y + box.h; ++y)
                for (int32_t x = box.x; x < box.x + box.w; ++x) ASSERT_EQ(back.getColor(x, y), img.getColor(x, y));
        }
        TMemoryStream bad;
        bad.WriteBuffer(damaged.data(), int64_t(damaged.size()));
        bad.SetPosition(0);
        CBlockVMTC part(img.Width(), img.Height());
        // The code must not depend on which worker meets the damage first.
        EXPECT_EQ(ReadBlockRuns(bad, part, kLayerBlockFormat), kKviLayerLengths) << threads << " threads";
        // One pixel inside each earlier block is enough here, since the undamaged file was
        // compared in full above.
        for (int32_t b = 0; b < damagedFirst; ++b) {
            const sBox box = img.blockBox(b);
            ASSERT_EQ(part.getColor(box.x + 1, box.y + 2), img.getColor(box.x + 1, box.y + 2)) << b;
        }
        // Nothing of the damaged run or of the runs after it in the same batch is kept.
        for (int32_t b = damagedFirst; b < img.blockCount(); ++b) ASSERT_FALSE(part.isCommitted(b)) << b;
    }
    // Blocks that cannot take their run's pixels in one piece (some committed already, or
    // memory given block by block) get the same pixels through a buffer of the run.
    for (const bool blockByBlock : {false, true}) {
        CBlockVMTC mixed(img.Width(), img.Height());
        // Every fifth block is committed beforehand and filled with a marker value, so a pixel the
        // reader fails to write would stand out. Block 10 is one of them and solid in the file, so
        // a solid run also has to replace pixels that already exist.
        for (int32_t b = 0; b < mixed.blockCount(); b += 5) {
            ASSERT_TRUE(mixed.commitBlock(b));
            std::fill_n(reinterpret_cast<uint32_t*>(mixed.blockMemory(b)), 1024, 0xDEADBEEFu);
        }
        if (blockByBlock) SetBlockAllocLimitForTest(1L << 30);
        TMemoryStream s;
        s.WriteBuffer(file.data(), int64_t(file.size()));
        s.SetPosition(0);
        const int rc = ReadBlockRuns(s, mixed, kLayerBlockFormat);
        // Reset before the result is checked: a failed assertion would leave the test with the
        // limit still set for the ones after it.
        SetBlockAllocLimitForTest(-1);
        ASSERT_EQ(rc, kKviOk);
        for (int32_t b = 0; b < img.blockCount(); ++b) {
            const sBox box = img.blockBox(b);
            for (int32_t y = box.y; y < box.y + box.h; ++y)
                for (int32_t x = box.x; x < box.x + box.w; ++x)
                    ASSERT_EQ(mixed.getColor(x, y), img.getColor(x, y)) << b << (blockByBlock ? " block by block" : "");
        }
    }
}

// A whole open, reduced levels and the release of uniform blocks included, gives the same
// layers block for block on one, two and eight threads.
TEST(KviBlocks, OpenedLayersAndTheirLevelsAreTheSameOnAnyThreadCount)
{
    struct Restore {
        ~Restore() { worker_pool::SetThreadCount(0); }
    } restore;
    CKviTestDocument doc(1100, 700);
    std::mt19937 rng(12);
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(doc.layers->insertLayer(i, 1100, 700, LM_STD, ltRaster, false, 255, true), i);
        CBlockVMTC& img = *doc.layers->getLayer(i)->Image();
        // Opaque ramps, empty stretches, half-covered edges and single dots: every kind of
        // group the reduction tells apart, and blocks that come out uniform.
        for (int32_t y = 0; y < 700; ++y)
            for (int32_t x = 0; x < 1100; ++x) {
                // Zones are 90 x 70 pixels and do not line up with the 32-pixel blocks, so many
                // blocks hold parts of two patterns. Adding i shifts the pattern from layer to
                // layer. Zone 4 writes nothing and leaves its pixels as they were.
                const int32_t zone = ((x / 90) + (y / 70) * 3 + i) % 5;
                uint32_t v = 0;
                if (zone == 0) v = 0xFF000000u | uint32_t(x * 3 + y);
                if (zone == 1) v = (rng() % 4 == 0) ? (rng() | 0x01000000u) : 0;
                // The second value has an alpha of 0 but a colour that is not 0, so it is written:
                // transparent pixels that still carry colour must be reduced the same way on any
                // thread count.
                if (zone == 2) v = ((x + y) % 9 < 4) ? 0xFF203040u : 0x00203040u;
                if (zone == 3) v = 0x80FF8000u;
                if (v != 0) img.setPixel(x, y, v);
            }
    }
    const std::string path = TempPath("threads.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kKviLayers), kKviOk);
    // Holds all three documents open at once, so the later two can be compared with the first,
    // which was loaded on one thread.
    std::vector<std::unique_ptr<CKviTestDocument>> opened;
    for (int32_t threads : {1, 2, 8}) {
        worker_pool::SetThreadCount(threads);
        opened.push_back(std::make_unique<CKviTestDocument>(1, 1));
        ASSERT_EQ(LoadDocumentFile(path, *opened.back()), kKviOk);
    }
    const CLayerMngr& one = *opened[0]->layers;
    for (size_t t = 1; t < opened.size(); ++t) {
        const CLayerMngr& other = *opened[t]->layers;
        ASSERT_EQ(other.getLayerCount(), one.getLayerCount());
        for (int32_t i = 0; i < one.getLayerCount(); ++i)
            for (int32_t k = 0; k < kLayerMipLevels; ++k) {
                const CBlockVMTC* a = one.getLayer(i)->mipImage(k);
                const CBlockVMTC* b = other.getLayer(i)->mipImage(k);
                ASSERT_TRUE(a && b);
                ASSERT_EQ(a->blockCount(), b->blockCount());
                for (int32_t n = 0; n < a->blockCount(); ++n) {
                    // The committed state has to agree as well as the picture, because releasing
                    // uniform blocks is part of what must not depend on the threads.
                    ASSERT_EQ(a->isCommitted(n), b->isCommitted(n)) << "layer " << i << " level " << k << " block " << n;
                    // A released block has no memory to compare, only its colour, so the memcmp
                    // below must not be reached for it.
                    if (!a->isCommitted(n)) {
                        ASSERT_EQ(a->blockColor(n), b->blockColor(n));
                        continue;
                    }
                    ASSERT_EQ(std::memcmp(a->blockMemory(n), b->blockMemory(n), a->BlockBytes()), 0)
                        << "layer " << i << " level " << k << " block " << n << ", " << (t == 1 ? 2 : 8) << " threads";
                }
            }
    }
}

}  // namespace

namespace {

TEST(KviTextLayer, CharactersAndOutlinesRoundTrip)
{
    CLayerMngr src;
    src.setPaperSize(50, 40);
    ASSERT_EQ(src.insertLayer(0, 50, 40, LM_STD, ltText, false, 255, true), 0);
    CLayerData& ld = *src.getLayer(0);
    ld.title = "文字";
    ld.setTextDstPos({3, 4});
    ld.setTextBox({1, 2, 30, 20});
    TFontList& list = ld.ensureTextList();
    list.FAlign = taRight;
    list.FVert = true;
    // Two characters, one of them outside ASCII. The second is the one examined after loading, so
    // it is found only if the first record was read to its exact end.
    for (char16_t ch : {u'A', u'あ'}) {
        auto cell = std::make_unique<TEditTextData>();
        TFont font;
        // Longer than the name field can hold. 124 characters are expected back, so the writer has
        // to cut the name without shifting the fields after it.
        font.name = std::u16string(130, u'M');
        font.size = 24;
        font.charset = 128;
        font.style = kFontStyleBold | kFontStyleItalic;
        cell->FFontData = std::make_unique<TFontData>(font);
        cell->FFontData->FTextInfo.tmHeight = 31;
        cell->FFontData->FGlyphInfo.gmCellIncX = 17;
        cell->FCharacter = ch;
        cell->FStyleData.kerning = 2;
        cell->FStyleData.leading = 5;
        cell->FStyleData.color = {1, 2, 3, 4};
        cell->FStyleData.border = true;
        // The values are exact in binary floating point, so the comparisons after loading can ask
        // for equality.
        cell->outLine = {{{0.5f, 1.f}, {2.f, 3.25f}}, {{2.f, 3.25f}, {-1.f, 0.f}}};
        list.Add(std::move(cell));
    }
    TMemoryStream s;
    ASSERT_EQ(WriteLayer(s, ld), kKviOk);
    EXPECT_EQ(s.Size() % 4, 0);
    s.SetPosition(0);
    SChunkHeader h;
    // ReadLayerChunk expects the stream to stand behind the chunk header and takes the size as an
    // argument, so the header is consumed here first.
    ASSERT_EQ(ReadChunkHeader(s, h), kKviOk);
    CLayerMngr dst;
    dst.setPaperSize(50, 40);
    // There is no document header in this stream to set the version, so it is given by hand before
    // the layer is read.
    SetDocumentFileVersion(2);
    ASSERT_EQ(ReadLayerChunk(s, dst, h.size, nullptr), kKviOk);
    // The text data behind the layer chunk must be used up too. Bytes left over would be taken for
    // the next chunk in a real file.
    EXPECT_EQ(s.Position(), s.Size());
    const CLayerData& back = *dst.getLayer(0);
    EXPECT_TRUE(back.isTextLayer());
    EXPECT_EQ(back.title, "文字");
    EXPECT_EQ(back.textDstPos(), (sPos{3, 4}));
    EXPECT_EQ(back.textBox(), (sBox{1, 2, 30, 20}));
    ASSERT_TRUE(back.textList());
    const TFontList& bl = *back.textList();
    EXPECT_EQ(bl.FAlign, taRight);
    EXPECT_TRUE(bl.FVert);
    ASSERT_EQ(bl.Count(), 2);
    const TEditTextData& c = *bl.Items(1);
    EXPECT_EQ(c.FCharacter, u'あ');
    EXPECT_EQ(c.FFontData->FFont->name, std::u16string(124, u'M'));
    EXPECT_EQ(c.FFontData->FFont->size, 24);
    EXPECT_EQ(c.FFontData->FFont->charset, 128);
    EXPECT_EQ(c.FFontData->FFont->style, kFontStyleBold | kFontStyleItalic);
    EXPECT_EQ(c.FFontData->FTextInfo.tmHeight, 31);
    EXPECT_EQ(c.FFontData->FGlyphInfo.gmCellIncX, 17);
    EXPECT_EQ(c.FStyleData.kerning, 2);
    EXPECT_EQ(c.FStyleData.leading, 5);
    EXPECT_EQ(c.FStyleData.color.all, (sBGRA{1, 2, 3, 4}.all));
    EXPECT_TRUE(c.FStyleData.border);
    // border was set and outline was not, so mixing up the two neighbouring flags would show.
    EXPECT_FALSE(c.FStyleData.outline);
    ASSERT_EQ(c.outLine.size(), 2u);
    EXPECT_EQ(c.outLine[1].startPoint.y, 3.25f);
    EXPECT_EQ(c.outLine[1].endPoint.x, -1.f);
}

// Text positions and boxes no layer could hold are refused before any picture is sized from them.
TEST(KviTextLayer, PlacesAndBoxesBeyondAnyLayerAreRefused)
{
    CLayerMngr src;
    src.setPaperSize(50, 40);
    ASSERT_EQ(src.insertLayer(0, 50, 40, LM_STD, ltText, false, 255, true), 0);
    src.getLayer(0)->setTextBox({1, 2, 30, 20});
    src.getLayer(0)->ensureTextList().Add(SampleGlyphCell(u'A', 0x102030));
    TMemoryStream s;
    ASSERT_EQ(WriteLayer(s, *src.getLayer(0)), kKviOk);
    std::vector<uint8_t> good(size_t(s.Size()));
    s.SetPosition(0);
    s.ReadBuffer(good.data(), s.Size());
    const uint8_t tag[] = {'K', 'L', 'T', 'C'};
    // Finds where the text header chunk starts within the layer's bytes. The offsets in the table
    // count from this tag.
    const size_t kltc = size_t(std::search(good.begin(), good.end(), std::begin(tag), std::end(tag)) - good.begin());
    ASSERT_LT(kltc, good.size());
    const size_t ascent = 48 + 139 + 4;  // the character's text metrics follow the 48-byte text header
    // Offset 8 is the destination's x, and 20, 24 and 28 are the box's y, width and height. The
    // first case writes back the width of 30 that is already there: it must load, which proves the
    // offsets and the patching right before the refusals count. In the case of 20000 by 20000 the
    // product is the point, 400000000 pixels, where the largest paper has 10000 to a side.
    struct Case {
        const char* what;
        std::vector<std::pair<size_t, int32_t>> fields;  // offset in the text header chunk, value
        int code;
    } cases[] = {
        {"a box as it was", {{24, 30}}, kKviOk},
        {"a destination far left", {{8, INT32_MIN + 8}}, kKviBadContent},
        {"a box far down", {{20, 40000}}, kKviBadContent},
        {"a box wider than any layer", {{24, 40000}}, kKviBadContent},
        {"a box of more pixels than the largest paper", {{24, 20000}, {28, 20000}}, kKviBadContent},
        {"a negative height", {{28, -1}}, kKviBadContent},
        {"a character taller than any layout can reach", {{ascent, -1465341784}}, kKviBadContent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        // Goes through uint32_t so that negative values are split into bytes by their bit pattern,
        // lowest byte first.
        for (const auto& [field, value] : c.fields)
            for (int i = 0; i < 4; ++i) bytes[kltc + field + size_t(i)] = uint8_t(uint32_t(value) >> (8 * i));
        TMemoryStream in;
        in.WriteBuffer(bytes.data(), int64_t(bytes.size()));
        in.SetPosition(0);
        SChunkHeader h;
        ASSERT_EQ(ReadChunkHeader(in, h), kKviOk);
        // A new manager for each case, so that nothing of an earlier accepted layer can influence
        // the result.
        CLayerMngr dst;
        dst.setPaperSize(50, 40);
        SetDocumentFileVersion(2);
        EXPECT_EQ(ReadLayerChunk(in, dst, h.size, nullptr), c.code);
    }
}

}  // namespace

namespace {

TEST(KviHeaderOnly, LoadsAsOneLayerAndOneEmptyMaskWithoutWarning)
{
    CKviTestDocument src(300, 200);
    TMemoryStream s;
    // With 0 as the flags the header announces no content, and no chunk is written behind it.
    ASSERT_EQ(WriteDocumentHeader(s, src, 0), kKviOk);
    const std::string path = TempPath("header-only.kvi");
    std::vector<uint8_t> bytes(size_t(s.Size()));
    s.SetPosition(0);
    s.ReadBuffer(bytes.data(), s.Size());
    WriteAll(path, bytes);
    ResetWarningLog();
    CKviTestDocument back(1, 1);
    int chunkCode = -1;
    ASSERT_EQ(LoadDocumentFile(path, back, &chunkCode), kKviOk);
    // An empty chunk area counts as a normal end of the loop, not as a short read.
    EXPECT_EQ(chunkCode, kKviOk);
    EXPECT_EQ(WarningCount(), 0);
    EXPECT_EQ(back.size, (sSize{300, 200}));
    // The loader fills the gap itself: one ordinary layer, and one mask entry without pixels.
    ASSERT_EQ(back.layers->getLayerCount(), 1);
    EXPECT_EQ(back.layers->getLayer(0)->Mode(), LM_STD);
    ASSERT_EQ(back.masks->getMaskCount(), 1);
    EXPECT_FALSE(back.masks->getMask(0)->hasMask());
    // A missing file has a code of its own, apart from those for a file that exists but cannot be
    // read as a document.
    EXPECT_EQ(LoadDocumentFile(TempPath("absent.kvi"), back), kKviFileMissing);
}

}  // namespace
