/*
 * Tests how rulers are written to and read from the paper file: a round trip, the exact byte
 * layout, a ruler that can't be written, damaged chunks, and truncated or bit-flipped data. The
 * fixture builds one document with six rulers and recorded events; each fixture test saves it,
 * then loads the bytes again or picks them apart with small little-endian helpers that don't use
 * the production readers. Warnings raised on the way gather in the fixture and are turned into
 * error codes, and asking for the codes empties the list. A last test takes the same path through
 * the paper class and its ruler commands.
 */
#include "document/chunk_ruler.h"

#include <algorithm>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "aids/ruler_data.h"
#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "document/chunk_io.h"
#include "document/kvi_paper.h"
#include "document/paper.h"
#include "image/tmtc.h"
#include "kvi_test_doc.h"
#include "base/warning.h"

namespace {

// Tests mask kKviRulers out of this set again to get a file that carries everything but rulers.
constexpr uint32_t kAllWithRulers = kKviLayers | kKviMasks | kKviThumbnail | kKviEvents | kKviRulers;

// The test document with a ruler list of its own.
class CRulerTestDocument : public CKviTestDocument {
public:
    CRulerTestDocument(int32_t w, int32_t h) : CKviTestDocument(w, h) {}
    // With withRulers false the document reports a null list, which is how the damage table tests
    // loading ruler chunks into a document that can't hold them.
    TRulerMngr* rulerMngr() const override { return withRulers ? rulers.get() : nullptr; }

    std::unique_ptr<TRulerMngr> rulers = std::make_unique<TRulerMngr>();
    bool withRulers = true;
};

std::string TempPath(const std::string& name)
{
    return (std::filesystem::path(testing::TempDir()) / name).string();
}

// Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
// vector, not an error.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// Little-endian. The top byte is widened to uint32_t before its shift, since a set high bit moved
// up by 24 wouldn't fit a signed int. There is no bounds check, so the caller must know that four
// bytes follow at.
uint32_t U32(const std::vector<uint8_t>& f, size_t at)
{
    return uint32_t(f[at] | f[at + 1] << 8 | f[at + 2] << 16 | uint32_t(f[at + 3]) << 24);
}
uint32_t U16(const std::vector<uint8_t>& f, size_t at) { return uint32_t(f[at] | f[at + 1] << 8); }
// Copies the bit pattern instead of converting the number, so a stored float compares exactly with
// the one in memory.
float F32(const std::vector<uint8_t>& f, size_t at)
{
    const uint32_t b = U32(f, at);
    float v;
    std::memcpy(&v, &b, 4);
    return v;
}
// Overwrites four bytes in place, low byte first; the vector never grows, so the offsets of later
// chunks stay valid after a patch.
void Put32(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) f[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Stores only the low 16 bits, low byte first: 300 becomes 0x2C, 0x01.
void Put16(std::vector<uint8_t>& f, size_t at, uint32_t v)
{
    f[at] = uint8_t(v);
    f[at + 1] = uint8_t(v >> 8);
}

// Start of the nth chunk with this tag, walked by the sizes in the file alone: a ruler chunk's
// body follows its size, its length at offset 24. 0 when there is none.
size_t FindChunk(const std::vector<uint8_t>& f, const char* tag, int nth = 0)
{
    // The walk begins at offset 56, so no chunk can be found at 0 and 0 is free to mean "none".
    size_t at = 56;
    while (at + 8 <= f.size()) {
        auto is = [&](const char* t) { return std::equal(t, t + 4, f.begin() + ptrdiff_t(at)); };
        // nth counts down only on a matching tag, because the && skips the decrement otherwise.
        // With nth = 1 the first match is passed over and the second is returned.
        if (is(tag) && nth-- == 0) return at;
        // For a ruler the stored size covers the fixed fields and the padded title but not the
        // body. The ruler titled "A" has size 30 and a 10-byte parallel body, so the next chunk
        // starts 8 + 30 + 10 = 48 bytes on.
        at += 8 + U32(f, at + 4) + (is("KRLR") ? U16(f, at + 24) : 0);
    }
    return 0;
}

// A small document with one painted layer, the five rulers of a new document, a duplicated and
// edited parallel ruler, an edited radiating and perspective ruler, and recorded events.
void BuildDocument(CRulerTestDocument& d)
{
    CLayerMngr& lm = *d.layers;
    ASSERT_EQ(lm.insertLayer(0, d.size.x, d.size.y, LM_STD, ltRaster, false, 255, true), 0);
    // Each column of row 7 gets a colour of its own, so a shifted or swapped pixel shows up.
    // Column 9 is 0xFF102039, the value the round trip looks for.
    for (int32_t x = 0; x < d.size.x; ++x) lm.getLayer(0)->Image()->setPixel(x, 7, 0xFF102030u + uint32_t(x));
    lm.getLayer(0)->title = "線画";
    CMaskDataPtr m = std::make_unique<CMaskData>(0);
    d.masks->insertAt(0, m);

    TRulerMngr& rm = *d.rulers;
    rm.createInitialRulers(d.size.x, d.size.y);
    ASSERT_EQ(rm.count(), 5);
    // From here on there are six rulers, and those after the first move up by one: 0 and 1
    // parallel, 2 radiating, 3 one-point, 4 two-point, 5 three-point. The other tests rely on
    // these positions.
    ASSERT_TRUE(rm.duplicateData(0));  // the copy of the parallel ruler lands at 1
    auto& dup = static_cast<TParallelData&>(*rm.getRulerData(1));
    dup.setTitle("A");  // one character: 2 bytes, a zero and a padding byte
    dup.setAngle(0.75f, false);
    dup.setColor(0x80112233u, false);
    dup.setSpace(17, false);
    dup.setDens(40);
    dup.setTmpDens(40);
    dup.setVisible(false);
    auto& rad = static_cast<TRadiantData&>(*rm.getRulerData(2));
    ASSERT_EQ(rad.rulerType(), typeRulerRadiation);
    rad.copyData(SRadiantData{{12.5f, -3.25f}, 0xFF00FF00u, 7});
    rad.setDens(255);
    auto& two = static_cast<TPerspectiveData&>(*rm.getRulerData(4));
    ASSERT_EQ(two.rulerType(), typeRulerPersTwo);
    two.FEyeLevel.color = 0xFF0000FFu;
    // Turned off so that a stored visibility of 0 is tested as well as 1.
    two.FGridPoint.wall2Visible = false;
    two.FGridPoint.screenDistance = 321.5f;
    two.initTmpViewData(typeRulerPersTwo);
    // With 255 on ruler 2 and 40 on ruler 1, the saved densities include both 0 and 255; the
    // damage table shows that 300 is refused.
    rm.getRulerData(3)->setDens(0);
    // The layout test expects this index in the information chunk, and a load has to restore it.
    ASSERT_TRUE(rm.setActiveIndex(2));

    CEventMngr& em = *d.events;
    ASSERT_TRUE(em.startRecording(16, 16));
    ASSERT_TRUE(em.pushEventCreatePaperEx(d.size.x, d.size.y, d.size.x, d.size.y, 72, false, false));
    ASSERT_TRUE(em.pushEventBegin());
    ASSERT_TRUE(em.pushEventStrokeBegin(1, 2, 0.5f));
    // The events are there to be compared byte for byte after a load: if the reader leaves a ruler
    // chunk at the wrong place, they can't come back whole.
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(em.pushEventStrokeAdd(float(i), 1.0f, 0.25f));
    ASSERT_TRUE(em.pushEventStrokeEnd());
}

std::vector<uint8_t> EventBytes(const CEventMngr& m)
{
    // The top event position is taken as the length of the stream, so the copy runs from 0 up to
    // the last recorded byte.
    std::vector<uint8_t> b(m.getTopEventPos());
    m.readData(0, b.data(), uint32_t(b.size()));
    return b;
}

// The overlay a perspective ruler draws from its committed copy.
std::vector<uint32_t> PersOverlay(TPerspectiveData& p)
{
    TMTC dst(120, 90);
    dst.fillAll(0);
    // The identity mapping makes view positions equal to paper positions, so the drawing depends
    // on the ruler's own data and on no zoom or scroll.
    p.fillViewPositions(false, [](const sFPos& q) { return q; });
    p.drawPers(dst, 0.0f, 1.0f, false, true);
    std::vector<uint32_t> px;
    for (int32_t y = 0; y < dst.Height(); ++y)
        for (int32_t x = 0; x < dst.Width(); ++x) px.push_back(dst.pixelAt(x, y)->all);
    return px;
}

// a is the original and b the loaded list. The two are not interchangeable: the index and the
// working copies are checked on b alone. A failed ASSERT leaves this function only, and the
// calling test goes on.
void ExpectSameRulers(const TRulerMngr& a, const TRulerMngr& b)
{
    ASSERT_EQ(a.count(), b.count());
    EXPECT_EQ(a.totalNum(), b.totalNum());
    EXPECT_EQ(a.activeIndex(), b.activeIndex());
    for (int32_t i = 0; i < a.count(); ++i) {
        SCOPED_TRACE(i);
        TRulerData& x = *a.getRulerData(i);
        TRulerData& y = *b.getRulerData(i);
        EXPECT_EQ(y.idx(), i);
        EXPECT_EQ(x.title(), y.title());
        ASSERT_EQ(x.rulerType(), y.rulerType());
        EXPECT_EQ(x.dens(), y.dens());
        // The density has a working copy too, and after a load it must start out equal to the
        // committed value.
        EXPECT_EQ(y.tmpDens(), y.dens());
        EXPECT_EQ(x.visible(), y.visible());
        EXPECT_NE(x.uniqueID(), y.uniqueID());  // a loaded ruler is a ruler of its own
        if (x.rulerType() == typeRulerParallel) {
            const auto& p = static_cast<const TParallelData&>(x);
            const auto& q = static_cast<const TParallelData&>(y);
            EXPECT_EQ(p.rulerData(), q.rulerData());
            // Compares the loaded ruler with itself: its working data must match its committed
            // data, so that an edit starts from what was loaded.
            EXPECT_EQ(q.tmpRulerData(), q.rulerData());
        } else if (x.rulerType() == typeRulerRadiation) {
            const auto& p = static_cast<const TRadiantData&>(x);
            const auto& q = static_cast<const TRadiantData&>(y);
            EXPECT_EQ(p.rulerData(), q.rulerData());
            EXPECT_EQ(q.tmpRulerData(), q.rulerData());
        } else {
            auto& p = static_cast<TPerspectiveData&>(x);
            auto& q = static_cast<TPerspectiveData&>(y);
            EXPECT_EQ(p.FEyeLevel.movePoint.pos, q.FEyeLevel.movePoint.pos);
            EXPECT_EQ(p.FEyeLevel.angle, q.FEyeLevel.angle);
            EXPECT_EQ(p.FEyeLevel.color, q.FEyeLevel.color);
            ASSERT_EQ(p.FVanishingPoints.size(), q.FVanishingPoints.size());
            for (size_t k = 0; k < p.FVanishingPoints.size(); ++k) {
                const SVanishingPoint& u = p.FVanishingPoints[k];
                const SVanishingPoint& v = q.FVanishingPoints[k];
                EXPECT_EQ(u.vanishingPoint.pos, v.vanishingPoint.pos);
                for (auto [l, m] : {std::pair{&u.persLine1, &v.persLine1}, std::pair{&u.persLine2, &v.persLine2}}) {
                    EXPECT_EQ(l->movePoint.pos, m->movePoint.pos);
                    EXPECT_EQ(l->angle, m->angle);
                    EXPECT_EQ(l->color, m->color);
                    // Checked on the loaded side only: a loaded line has to be visible, whatever
                    // the original line says.
                    EXPECT_TRUE(m->visible);
                }
            }
            const SPersGridData& g = p.FGridPoint;
            const SPersGridData& h = q.FGridPoint;
            // The floor points are numbered from 1 to 4, not from 0.
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(g.floor(k), h.floor(k));
            EXPECT_EQ(g.heightPoint1.pos, h.heightPoint1.pos);
            EXPECT_EQ(g.heightPoint2.pos, h.heightPoint2.pos);
            EXPECT_EQ(g.widthPoint.pos, h.widthPoint.pos);
            EXPECT_EQ(g.floorColor, h.floorColor);
            EXPECT_EQ(g.wall1Color, h.wall1Color);
            EXPECT_EQ(g.wall2Color, h.wall2Color);
            EXPECT_EQ(g.floorVisible, h.floorVisible);
            EXPECT_EQ(g.wall1Visible, h.wall1Visible);
            EXPECT_EQ(g.wall2Visible, h.wall2Visible);
            EXPECT_EQ(g.screenDistance, h.screenDistance);
            // The working copy starts as the committed one, and the ruler draws as it did.
            EXPECT_EQ(q.FTmpEyeLevel, q.FEyeLevel);
            EXPECT_EQ(q.FTmpVanishings, q.FVanishingPoints);
            EXPECT_EQ(q.FTmpGridPoint, q.FGridPoint);
            const std::vector<uint32_t> drawn = PersOverlay(p);
            // At least one pixel must be drawn. Without this check two blank overlays would count
            // as equal and the next comparison would prove nothing.
            EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0u), ptrdiff_t(drawn.size()));
            EXPECT_EQ(drawn, PersOverlay(q));
        }
    }
}

class KviRuler : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWarningLog();
        // Installed before the document is built, so warnings raised while building it are
        // collected as well.
        SetWarningBox([this](std::string_view t) { warnings.emplace_back(t); });
        BuildDocument(doc);
    }
    // The installed box captures this fixture, so it has to go before the fixture is destroyed; a
    // later warning would otherwise write into a dead object.
    void TearDown() override { SetWarningBox({}); }

    // The codes of the ruler warnings raised since the last call, a line of a gathered message
    // each (the same text once).
    std::vector<int> RulerCodes()
    {
        std::vector<int> codes;
        for (const std::string& w : warnings) {
            // Splits the message at each carriage return. For the last line find gives npos, which
            // min turns into the message length; from then becomes length + 1 and ends the loop.
            for (size_t from = 0; from <= w.size();) {
                const size_t end = std::min(w.find('\r', from), w.size());
                const std::string line = w.substr(from, end - from);
                const size_t at = line.find("(err=");
                // Only lines that begin with the ruler prefix and hold an error code count. The 5
                // skips "(err=", and stoi stops at the first character that isn't a digit, so
                // "(err=67)" gives 67.
                if (line.rfind("定規", 0) == 0 && at != std::string::npos) codes.push_back(std::stoi(line.substr(at + 5)));
                from = end + 1;
            }
        }
        // Emptied so that the next call reports only newer warnings. A test that wants the number
        // of messages must read it before calling this.
        warnings.clear();
        return codes;
    }

    CRulerTestDocument doc{100, 70};
    std::vector<std::string> warnings;
};

TEST_F(KviRuler, RulersRoundTripIntoADocumentThatHadOthers)
{
    const std::string path = TempPath("rulers.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers), kKviOk);
    CRulerTestDocument back(1, 1);
    back.rulers->createInitialRulers(10, 10);  // replaced by the file's
    int chunkCode = -1;
    ASSERT_EQ(LoadDocumentFile(path, back, &chunkCode), kKviOk);
    EXPECT_EQ(chunkCode, kKviOk);
    EXPECT_TRUE(warnings.empty()) << warnings.front();
    ExpectSameRulers(*doc.rulers, *back.rulers);
    EXPECT_EQ(EventBytes(*back.events), EventBytes(*doc.events));
    EXPECT_EQ(back.layers->getLayer(0)->Image()->getColor(9, 7), 0xFF102039u);

    // A file saved without rulers leaves the loaded document with none.
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers & ~kKviRulers), kKviOk);
    ASSERT_EQ(LoadDocumentFile(path, back), kKviOk);
    EXPECT_EQ(back.rulers->count(), 0);
    EXPECT_EQ(back.rulers->getActiveData(), nullptr);
}

// The layout read byte by byte, without the readers.
TEST_F(KviRuler, ChunkLayoutOnDisk)
{
    const std::string path = TempPath("ruler-layout.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers), kKviOk);
    const std::vector<uint8_t> f = ReadAll(path);
    // The header's flag word is at offset 24, and its ruler bit announces the chunks checked
    // below.
    EXPECT_EQ(U32(f, 24) & kKviRulers, kKviRulers);
    const TRulerMngr& rm = *doc.rulers;
    size_t at = FindChunk(f, "KRLR");
    ASSERT_NE(at, 0u);
    for (int32_t i = 0; i < rm.count(); ++i) {
        SCOPED_TRACE(i);
        const TRulerData& r = *rm.getRulerData(i);
        // Chunks stay aligned because the 34 fixed bytes plus a body of 10, 14 or 214 make 44, 48
        // or 248, all multiples of 4, and the title is padded to one.
        ASSERT_EQ(at % 4, 0u);
        ASSERT_EQ(std::string(f.begin() + ptrdiff_t(at), f.begin() + ptrdiff_t(at) + 4), "KRLR");
        const std::u16string title = Utf8ToUtf16(r.title());
        // Two bytes per UTF-16 unit plus one zero byte, rounded up to a multiple of 4. "A" gives
        // 3, padded to 4; an empty title gives 1, also padded to 4.
        const size_t padded = (title.size() * 2 + 1 + 3) & ~size_t(3);
        EXPECT_EQ(U32(f, at + 4), 26 + padded);
        EXPECT_EQ(U32(f, at + 8), uint32_t(i));
        EXPECT_EQ(U32(f, at + 12), uint32_t(r.rulerType()));
        EXPECT_EQ(U16(f, at + 16), r.dens());
        EXPECT_EQ(U16(f, at + 18), r.visible() ? 1u : 0u);
        // The stored length includes the single zero byte but not the padding, so it is always
        // odd.
        EXPECT_EQ(U16(f, at + 20), title.size() * 2 + 1);
        EXPECT_EQ(U16(f, at + 22), 1u);
        // Eight bytes between the body length and the title are written as zero.
        for (size_t k = 26; k < 34; ++k) EXPECT_EQ(f[at + k], 0);
        for (size_t k = 0; k < title.size(); ++k) EXPECT_EQ(char16_t(U16(f, at + 34 + 2 * k)), title[k]);
        for (size_t k = 34 + title.size() * 2; k < 34 + padded; ++k) EXPECT_EQ(f[at + k], 0);
        const size_t body = at + 34 + padded;
        const uint32_t bodyLength = U16(f, at + 24);
        if (r.rulerType() == typeRulerParallel) {
            // Angle and colour take 4 bytes each and the spacing 2.
            EXPECT_EQ(bodyLength, 10u);
            const SParallelData& d = static_cast<const TParallelData&>(r).rulerData();
            EXPECT_EQ(F32(f, body), d.angle);
            EXPECT_EQ(U32(f, body + 4), d.color);
            EXPECT_EQ(U16(f, body + 8), d.space);
        } else if (r.rulerType() == typeRulerRadiation) {
            EXPECT_EQ(bodyLength, 14u);
            const SRadiantData& d = static_cast<const TRadiantData&>(r).rulerData();
            EXPECT_EQ(F32(f, body), d.pos.x);
            EXPECT_EQ(F32(f, body + 4), d.pos.y);
            EXPECT_EQ(U32(f, body + 8), d.color);
            EXPECT_EQ(U16(f, body + 12), d.space);
        } else {
            // The same length for all three perspective kinds: 16 bytes of eye level, three slots
            // of 40 for vanishing points, which end at 136, and 78 bytes of grid data.
            EXPECT_EQ(bodyLength, 214u);
            const auto& p = static_cast<const TPerspectiveData&>(r);
            EXPECT_EQ(F32(f, body), p.FEyeLevel.movePoint.pos.x);
            EXPECT_EQ(F32(f, body + 8), p.FEyeLevel.angle);
            EXPECT_EQ(U32(f, body + 12), p.FEyeLevel.color);
            const size_t slots = p.FVanishingPoints.size();
            const SVanishingPoint& last = p.FVanishingPoints.back();
            // Looks at the last slot in use, where a wrong slot size or order would show. With two
            // vanishing points it starts at 16 + 40 = 56 within the body.
            const size_t s = body + 16 + 40 * (slots - 1);
            EXPECT_EQ(F32(f, s + 4), last.vanishingPoint.pos.y);
            EXPECT_EQ(F32(f, s + 16), last.persLine2.movePoint.pos.x);
            EXPECT_EQ(F32(f, s + 28), last.persLine2.angle);
            EXPECT_EQ(U32(f, s + 36), last.persLine2.color);
            // Slots the ruler doesn't use must be zero. With one vanishing point that is bytes 56
            // to 135; with three the loop has nothing to check.
            for (size_t k = 16 + 40 * slots; k < 136; ++k) EXPECT_EQ(f[body + k], 0) << "unused slot " << k;
            // The width point is the seventh 8-byte point of the grid data, so it starts at 136 +
            // 48 = 184 and its y is at 188.
            EXPECT_EQ(F32(f, body + 136 + 8 * 6 + 4), p.FGridPoint.widthPoint.pos.y);
            EXPECT_EQ(U32(f, body + 200), p.FGridPoint.wall2Color);
            EXPECT_EQ(U16(f, body + 208), p.FGridPoint.wall2Visible ? 1u : 0u);
            EXPECT_EQ(F32(f, body + 210), p.FGridPoint.screenDistance);
        }
        // The walk uses the body length, which the chunk size leaves out; the alignment and tag
        // checks at the top of the loop then confirm the landing place.
        at = body + bodyLength;
    }
    EXPECT_EQ(U16(f, FindChunk(f, "KRLR", 1) + 4), 30u) << "title of one character";
    // The information chunk follows the last ruler.
    ASSERT_EQ(at, FindChunk(f, "KRLI"));
    // The information chunk is 24 bytes in all: tag and size, then the ruler count, the active
    // index and 8 zero bytes.
    EXPECT_EQ(U32(f, at + 4), 16u);
    EXPECT_EQ(U32(f, at + 8), 6u);
    EXPECT_EQ(U32(f, at + 12), 2u);
    EXPECT_EQ(U32(f, at + 16) | U32(f, at + 20), 0u);
    EXPECT_EQ(FindChunk(f, "KEVP"), at + 24);

    // No rulers: no ruler chunk, an information chunk with count 0.
    RemoveAllRulers(*doc.rulers);
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers), kKviOk);
    const std::vector<uint8_t> g = ReadAll(path);
    EXPECT_EQ(FindChunk(g, "KRLR"), 0u);
    const size_t info = FindChunk(g, "KRLI");
    ASSERT_NE(info, 0u);
    EXPECT_EQ(U32(g, info + 8), 0u);
}

TEST_F(KviRuler, RulerWithoutBodyLayoutFailsTheSaveAndKeepsTheOldFile)
{
    const std::string path = TempPath("ruler-nolayout.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers), kKviOk);
    const std::vector<uint8_t> before = ReadAll(path);
    // A bare ruler record naming a kind: no body can be written for it.
    std::unique_ptr<TRulerData> bare = std::make_unique<TRulerData>(typeRulerParallel, false);
    bare->setTitle("bare");
    // Placed in the middle of the list, so the test also shows that the rulers behind it are still
    // written.
    ASSERT_TRUE(doc.rulers->insertData(3, bare));
    EXPECT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers), kKviRulerKind);
    EXPECT_EQ(RulerCodes(), (std::vector<int>{kKviRulerKind}));
    EXPECT_EQ(ReadAll(path), before);
    // Alone on a stream the failed ruler leaves nothing behind; the others are written.
    TMemoryStream s;
    int first = 0;
    // The return value counts the rulers written, 6 of the 7, while first receives the code of the
    // first failure.
    EXPECT_EQ(WriteRulers(s, *doc.rulers, nullptr, &first), 6);
    EXPECT_EQ(first, kKviRulerKind);
    TRulerMngr back;
    s.SetPosition(0);
    for (int i = 0; i < 6; ++i) {
        SChunkHeader h;
        ASSERT_EQ(ReadChunkHeader(s, h), kKviOk);
        ASSERT_EQ(h.tag, kTagKRLR);
        ASSERT_EQ(ReadRulerChunk(s, &back, h.size, nullptr), kKviOk);
    }
    // Six chunks read and nothing left over: the failed ruler's partial output is not on the
    // stream.
    EXPECT_EQ(s.Position(), s.Size());
    RulerCodes();
}

// Damaged ruler chunks: each gives its code, the ruler is skipped to the next chunk, and what
// follows (the other rulers, the events) still loads.
TEST_F(KviRuler, DamagedRulerChunksCostOnlyThemselves)
{
    const std::string path = TempPath("ruler-damage.kvi");
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kAllWithRulers), kKviOk);
    const std::vector<uint8_t> good = ReadAll(path);
    // Ruler chunks: 0 parallel, 1 parallel "A", 2 radiating, 3 one-point, 4 two-point, 5 three-point.
    auto ruler = [](const std::vector<uint8_t>& f, int n) { return FindChunk(f, "KRLR", n); };
    // Skips the tag and size, then the fixed fields and title that the size covers. It doesn't use
    // the stored body length, so it still works after a case has changed that field.
    auto bodyAt = [&](const std::vector<uint8_t>& f, int n) { return ruler(f, n) + 8 + U32(f, ruler(f, n) + 4); };
    struct SCase {
        const char* what;
        // Edits a fresh copy of the good file, so the cases don't affect one another.
        std::function<void(std::vector<uint8_t>&)> harm;
        std::vector<int> codes;  // ruler warnings, in order
        int rulers;              // rulers loaded
        int active;              // active index afterwards, -1 none (-2: not looked at)
        bool eventsWhole;        // the loop went on to the events and read them
        // Set to false in the last row only, where the rulers are refused with a warning but the
        // events still have to load whole.
        bool withRulers = true;
    };
    // The document loaded into is new: no ruler is active until the information chunk says which.
    const std::vector<SCase> table = {
        {"kind 0", [&](auto& f) { Put32(f, ruler(f, 3) + 12, 0); }, {kKviVersion, kKviRulerCount}, 5, -1, true},
        {"kind 6", [&](auto& f) { Put32(f, ruler(f, 0) + 12, 6); }, {kKviVersion, kKviRulerCount}, 5, -1, true},
        {"kind 0x80000001", [&](auto& f) { Put32(f, ruler(f, 5) + 12, 0x80000001u); }, {kKviVersion, kKviRulerCount}, 5, -1, true},
        {"version 2", [&](auto& f) { Put16(f, ruler(f, 2) + 22, 2); }, {kKviVersion, kKviRulerCount}, 5, -1, true},
        // The kind says radiating, the stored length parallel: the length still finds the next chunk.
        {"kind of another length", [&](auto& f) { Put32(f, ruler(f, 1) + 12, 5); }, {kKviShortRead, kKviRulerCount}, 5, -1, true},
        {"body truncated", [&](auto& f) {
             const size_t at = ruler(f, 4);
             Put16(f, at + 24, 100);
             const size_t body = bodyAt(f, 4);
             // Removes the bytes the shortened length no longer covers, so the next chunk really
             // starts 100 bytes into the body. The reader can find it, but the 214-byte layout
             // can't be filled and gives a short read.
             f.erase(f.begin() + ptrdiff_t(body + 100), f.begin() + ptrdiff_t(body + 214));
         }, {kKviShortRead, kKviRulerCount}, 5, -1, true},
        {"density 300", [&](auto& f) { Put16(f, ruler(f, 2) + 16, 300); }, {kKviBadContent, kKviRulerCount}, 5, -1, true},
        {"spacing 0", [&](auto& f) { Put16(f, bodyAt(f, 0) + 8, 0); }, {kKviBadContent, kKviRulerCount}, 5, -1, true},
        {"eye point not a number", [&](auto& f) { Put32(f, bodyAt(f, 3), 0x7FC00000u); }, {kKviBadContent, kKviRulerCount}, 5, -1, true},
        {"size below the header", [&](auto& f) { Put32(f, ruler(f, 5) + 4, 20); }, {kKviWrongSize}, 5, -2, false},
        {"count mismatch", [&](auto& f) { Put32(f, FindChunk(f, "KRLI") + 8, 7); }, {kKviRulerCount}, 6, -1, true},
        {"active beyond the list", [&](auto& f) { Put32(f, FindChunk(f, "KRLI") + 12, 6); }, {kKviBadContent}, 6, -1, true},
        {"information size 20", [&](auto& f) { Put32(f, FindChunk(f, "KRLI") + 4, 20); }, {kKviWrongSize}, 6, -1, false},
        {"no ruler list", [](auto&) {}, {67}, 0, -2, true, false},
    };
    for (const SCase& c : table) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> f = good;
        c.harm(f);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before the load below opens the file.
        std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
        CRulerTestDocument back(1, 1);
        back.withRulers = c.withRulers;
        warnings.clear();
        int chunkCode = -1;
        // The load itself succeeds in every case, even where the chunk loop breaks off; how the
        // loop ended is reported separately in chunkCode.
        ASSERT_EQ(LoadDocumentFile(path, back, &chunkCode), kKviOk);
        // Has to come before RulerCodes, which empties the list. A case with two codes still gives
        // one message, with a line for each.
        EXPECT_EQ(warnings.size(), 1u) << "one damaged file, one message";
        EXPECT_EQ(RulerCodes(), c.codes);
        if (c.withRulers) {
            EXPECT_EQ(back.rulers->count(), c.rulers);
            // -2 marks the rows that make no claim about the active ruler.
            if (c.active != -2) {
                EXPECT_EQ(back.rulers->activeIndex(), c.active);
            }
        }
        if (c.eventsWhole) {
            // Skipped exactly to the next chunk: the events that follow load whole.
            EXPECT_EQ(chunkCode, kKviOk);
            EXPECT_EQ(EventBytes(*back.events), EventBytes(*doc.events));
        }
        // Damage to the ruler chunks must not cost the layer, whatever the case.
        EXPECT_EQ(back.layers->getLayer(0)->title, "線画");
    }
}

// Truncation at every point of the ruler chunks and random flips in them never crash or hang.
TEST_F(KviRuler, TruncatedAndFlippedRulerChunksFailCleanly)
{
    const std::string path = TempPath("ruler-fuzz.kvi");
    // Saved without layers, masks or thumbnail, so each of the many loads below handles little
    // more than rulers and events.
    ASSERT_EQ(SaveDocumentFileCode(path, doc, kKviRulers | kKviEvents), kKviOk);
    const std::vector<uint8_t> good = ReadAll(path);
    const size_t first = FindChunk(good, "KRLR");
    // The end of the 24-byte information chunk, and so the end of the range that is cut and
    // flipped.
    const size_t last = FindChunk(good, "KRLI") + 24;
    ASSERT_GT(first, 0u);
    // Loads from memory and ignores the result of the chunk loop, since a changed bit may or may
    // not be an error. What must hold is that the load returns and that no listed ruler is null.
    auto load = [](const std::vector<uint8_t>& f) {
        TMemoryStream s;
        s.WriteBuffer(f.data(), int64_t(f.size()));
        s.SetPosition(0);
        SKviHeader h;
        if (ReadDocumentHeader(s, h) != kKviOk) return;
        CRulerTestDocument back(1, 1);
        ReadDocumentChunks(s, back, nullptr);
        for (int32_t i = 0; i < back.rulers->count(); ++i) ASSERT_NE(back.rulers->getRulerData(i), nullptr);
    };
    // Both ends are included: the first cut drops every ruler chunk, the last keeps them all and
    // ends just before the events.
    for (size_t cut = first; cut <= last; ++cut) load(std::vector<uint8_t>(good.begin(), good.begin() + ptrdiff_t(cut)));
    // A fixed seed gives the same damage in every run, so a failure can be repeated.
    std::mt19937 rng(12);
    for (int round = 0; round < 1500; ++round) {
        std::vector<uint8_t> f = good;
        const int flips = 1 + int(rng() % 3);
        // Flips one bit between the first ruler chunk and the end of the information chunk; the
        // header before them stays intact. Two flips may hit the same bit and cancel out, which
        // only makes that round milder.
        for (int i = 0; i < flips; ++i) f[first + rng() % (last - first)] ^= uint8_t(1u << (rng() % 8));
        load(f);
    }
}

// The document class: a new document's five rulers, one duplicated and edited through the ruler
// commands, save and open back identical.
TEST(KviRulerPaper, NewDocumentRulersSaveAndOpen)
{
    // Messages are swallowed here; the codes returned by save and load and the chunk code are what
    // show a failure.
    SetWarningBox([](std::string_view) {});
    std::unique_ptr<TPaper> paper = TPaper::Create(nullptr);
    ASSERT_TRUE(paper);
    ASSERT_TRUE(paper->setPaperSize(120, 90));
    paper->setInitialtRuler();
    TPaperRulers rulers = paper->Rulers();
    ASSERT_EQ(rulers.getRulerCount(), 5);
    // The copy of the two-point ruler lands at 4, right after its source, and the three-point
    // ruler moves to 5. The commands below that name 4 change the copy, not the original.
    ASSERT_TRUE(rulers.eventRulerDuplicate(3, false));
    ASSERT_TRUE(rulers.eventRulerChangeName(4, "消失点", false));
    ASSERT_TRUE(rulers.eventRulerChangeDens(4, 99, false));
    ASSERT_TRUE(rulers.eventPersRot(4, 0.25f, false));
    ASSERT_TRUE(rulers.eventRadiantRulerMove(1, {30.0f, 40.0f}, false));
    ASSERT_TRUE(rulers.eventRulerVisible(0, false, false));
    // Index 2 lies before the duplicated ruler and so still means the one-point ruler, whose title
    // is expected after the load.
    ASSERT_TRUE(rulers.eventRulerActivate(2, true, false));
    const std::string path = TempPath("paper-rulers.kvi");
    ASSERT_EQ(SavePaperFile(path, *paper, kKviLayers | kKviMasks | kKviThumbnail | kKviRulers), kKviOk);

    std::unique_ptr<TPaper> back = TPaper::Create(nullptr);
    ASSERT_TRUE(back);
    // The target starts with five rulers of its own, which the six from the file must replace
    // rather than join.
    back->setInitialtRuler();
    int chunkCode = -1;
    ASSERT_EQ(LoadPaperFile(path, *back, &chunkCode), kKviOk);
    EXPECT_EQ(chunkCode, kKviOk);
    ExpectSameRulers(*paper->__getRulerMngr(), *back->__getRulerMngr());
    EXPECT_EQ(back->getActiveRulerData()->title(), "1点透視");
    EXPECT_EQ(back->__getRulerMngr()->getRulerData(4)->title(), "消失点");
    SetWarningBox({});
}

}  // namespace
