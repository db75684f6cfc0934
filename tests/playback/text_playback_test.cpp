// Text set live from the installed fonts, recorded, saved as an event file and rendered
// unattended gives the live picture pixel for pixel, also on a machine without those fonts; and
// damaged text records end the playback with an error, never with a crash.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "brush/stroke.h"
#include "document/kvi_file.h"
#include "document/kvi_paper.h"
#include "document/layer_data.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "events/event_mngr.h"
#include "events/event_text.h"
#include "platform/fonts.h"
#include "platform/sablewick_image.h"
#include "playback/play_paper.h"
#include "playback/player.h"
#include "playback/render_mode_run.h"
#include "tests/document/text_doc.h"
#include "tests/events/event_fixture.h"
#include "image/streams.h"
#include "tools/sample_session.h"

namespace fs = std::filesystem;

namespace {

// The paper is reached through a bare pointer that CreatePaperRenderDocument fills in while doc is
// made, so doc has to stay alive for as long as the paper, or a picture taken by reference from
// it, is in use.
struct SLiveText {
    std::unique_ptr<IRenderDocument> doc;
    TPaper* paper = nullptr;
    TStroke stroke{5};
};

// A session of text layers: horizontal and vertical, Latin and Japanese faces, small and large
// sizes around the change of supersampling, with kerning, leading and colour; one layer edited
// again, one rasterized.
bool RecordTextSession(SLiveText& s, int32_t w, int32_t h)
{
    s.doc = CreatePaperRenderDocument(&s.paper);
    if (!s.doc || !BeginSampleDocument(*s.paper, s.stroke, "text", w, h)) return false;
    TPaper& p = *s.paper;
    // The bottom layer gets a stroke before any text, so the text layers are blended over painted
    // pixels and not over blank paper alone.
    if (!PaintSampleStroke(p, s.stroke, {0x0080C0E0, 12.0f, 10, 200, 700, 230, 30}, 20)) return false;
    STextSpec small;
    small.color = 0xFF2040C0;
    small.kerning = 2;
    small.leading = 6;
    STextSpec jp200;
    jp200.face = u"IPAGothic";
    jp200.charset = 128;
    jp200.points = 200;
    jp200.color = 0xFF108020;
    // A copy of jp200 keeps its face and charset and changes the rest. The two sizes, 200 and 201,
    // lie on either side of the change of supersampling, so keep them one apart.
    STextSpec vert201 = jp200;
    vert201.points = 201;
    vert201.vert = true;
    vert201.kerning = -20;
    vert201.color = 0xFFC02060;
    STextSpec vertSmall = small;
    vertSmall.vert = true;
    vertSmall.face = u"IPAGothic";
    vertSmall.charset = 128;

    // With true as the last argument each commit makes a layer of its own and returns its index,
    // which the later steps use to name the layer. With false the text goes into the active layer
    // and that layer's index comes back.
    const int32_t a = CommitText(p, *TypeText(InstalledFonts(), u"Kerning\rLeading", small), {10, 20}, true);
    const int32_t b = CommitText(p, *TypeText(InstalledFonts(), u"\u6C38A", jp200), {120, 330}, true);
    // The vertical text is anchored near the right edge, at x = 710 on paper 720 wide. Its second
    // character, the long vowel mark, is one that vertical Japanese setting draws differently from
    // horizontal setting.
    const int32_t c = CommitText(p, *TypeText(InstalledFonts(), u"\u3042\u30FC", vert201), {w - 10, 10}, true);
    const int32_t d = CommitText(p, *TypeText(InstalledFonts(), u"\u7E26Ab\r\u3044\u3002", vertSmall), {440, 20}, true);
    STextSpec latin201 = small;
    latin201.points = 201;
    latin201.color = 0xFF6040A0;
    const int32_t e = CommitText(p, *TypeText(InstalledFonts(), u"W\u00E5", latin201), {180, 250}, true);
    // A negative index means that a commit failed. All five are checked before the first of them
    // is used as a layer number.
    if (a < 0 || b < 0 || c < 0 || d < 0 || e < 0) return false;
    // An edit of the first layer, then the Japanese layer made raster.
    if (!p.EventLayerActive(&p.getActiveFlow(), a)) return false;
    // Layer a has to be the active one for this commit. Getting its own index back shows that the
    // text was edited in place and that no sixth text layer was added.
    if (CommitText(p, *TypeText(InstalledFonts(), u"Edited\rtwice", small), {14, 24}, false) != a) return false;
    // From here b holds plain pixels, which leaves a, c, d and e as text layers. The count of 4 in
    // the saved document test rests on this.
    if (!p.eventRasterizeText(b, true)) return false;
    // The vertical Latin text moved, then a selection made of text on the bottom layer and a wide
    // stroke that paints only inside the letters.
    if (!p.eventTextMove(d, -30, 14, true)) return false;
    // The bottom layer has to be active for the selection text and the stroke after it. The commit
    // below returns 0, the index of that layer.
    if (!p.EventLayerActive(&p.getActiveFlow(), 0)) return false;
    STextSpec sel;
    sel.points = 60;
    sel.mask = true;
    if (CommitText(p, *TypeText(InstalledFonts(), u"Sel", sel), {300, 300}, false) != 0) return false;
    if (!PaintSampleStroke(p, s.stroke, {0x00F0A020, 40.0f, 280, 280, 560, 290, 10}, 30)) return false;
    // The merged picture is brought up to date here, so callers can read GetVRAM as soon as the
    // session returns.
    p.UpdateVRAM(true, true);
    return true;
}

// The process id keeps runs going on at the same time apart, and leftovers under the same name are
// deleted first, so the test starts with an empty directory. Removing it at the end is up to the
// caller.
std::string TempDir(const char* tag)
{
    const std::string dir = (fs::temp_directory_path() / (std::string(tag) + std::to_string(getpid()))).string();
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The pixels are copied row by row with all 32 bits. Comparing two such lists is therefore
// stricter than the PNG comparison, which leaves out the top byte.
std::vector<uint32_t> Pixels(const TMTC& t)
{
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < t.Height(); ++y)
        for (int32_t x = 0; x < t.Width(); ++x) v.push_back(t.pixelAt(x, y)->all);
    return v;
}

TEST(TextPlayback, RecordedTextRendersToTheLivePictureWithAndWithoutFonts)
{
    const std::string dir = TempDir("kestrova_text_");
    SLiveText live;
    ASSERT_TRUE(RecordTextSession(live, 720, 420));
    // This is a reference into the live paper and not a copy, so nothing may be painted on that
    // paper until both renderings have been compared.
    const TMTC& merged = *live.paper->GetVRAM();
    const std::string path = dir + "/text.ke5";
    ASSERT_TRUE(ExportEventFile(path, live.doc->fileDocument(), true, 0, -1, true));

    // Both passes render the same event file. Only the font lookup differs, so a difference in the
    // second pass alone points to a glyph that was taken from the installed fonts.
    for (bool fonts : {true, false}) {
        const std::string out = dir + (fonts ? "/fonts" : "/nofonts");
        fs::create_directories(out);
        platform::SetFontLookupDisabledForTest(!fonts);
        SRenderOptions o;
        o.render = true;
        o.png = true;
        o.outDir = out;
        // Each pass plays into a new document, so nothing from the live session or from the pass
        // before can fill in for data the file lacks.
        std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
        ASSERT_TRUE(doc);
        const int code = RunRenderMode(*doc, o, path).code;
        // The lookup is switched on again before the result is asserted. A failing ASSERT leaves
        // the test at once and would otherwise keep the fonts disabled for the tests that follow.
        platform::SetFontLookupDisabledForTest(false);
        ASSERT_EQ(code, kRenderDone) << fonts;
        sablewick::DecodedImage png;
        // The picture takes its name from the event file, so text.ke5 is rendered to text.png in
        // the output directory.
        ASSERT_EQ(sablewick::DecodePNG(out + "/text.png", png), 0);
        ASSERT_EQ(png.width, merged.Width());
        ASSERT_EQ(png.height, merged.Height());
        // Differing pixels are counted, not asserted one by one, so a failure gives a single
        // number. The mask drops the top byte and compares the three colour bytes.
        int differ = 0;
        for (int32_t y = 0; y < png.height; ++y)
            for (int32_t x = 0; x < png.width; ++x)
                differ += (png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu) != (merged.pixelAt(x, y)->all & 0xFFFFFFu);
        EXPECT_EQ(differ, 0) << fonts;
    }
    fs::remove_all(dir);
}

// The same session saved as a document and opened again shows the same picture, also where the
// fonts are not installed: the text is drawn from its stored outlines.
TEST(TextPlayback, SavedTextOpensToTheSamePictureWithAndWithoutFonts)
{
    const std::string dir = TempDir("kestrova_textdoc_");
    SLiveText live;
    ASSERT_TRUE(RecordTextSession(live, 720, 420));
    // The picture is copied before saving, so the comparison does not depend on what happens to
    // the live paper afterwards.
    const std::vector<uint32_t> picture = Pixels(*live.paper->GetVRAM());
    const std::string path = dir + "/text.kvi";
    ASSERT_EQ(SavePaperFile(path, *live.paper, kKviLayers | kKviMasks | kKviThumbnail), 0);
    for (bool fonts : {true, false}) {
        platform::SetFontLookupDisabledForTest(!fonts);
        std::unique_ptr<TPaper> back = TPaper::Create(nullptr);
        ASSERT_TRUE(back);
        const int rc = LoadPaperFile(path, *back);
        platform::SetFontLookupDisabledForTest(false);
        ASSERT_EQ(rc, 0) << fonts;
        // The merged picture has to be composed from the loaded layers before it can be compared
        // with the live one.
        back->UpdateVRAM(true, true);
        int32_t texts = 0;
        for (int32_t i = 0; i < back->getLayerCount(); ++i) texts += back->getLayerData(i)->isTextLayer();
        // The session commits five text layers and makes one of them raster, which leaves 4. The
        // selection made from text adds no layer. Without this count, text that came back as plain
        // pixels would still pass the picture comparison.
        EXPECT_EQ(texts, 4);
        EXPECT_EQ(Pixels(*back->GetVRAM()), picture) << fonts;
    }
    fs::remove_all(dir);
}

// ---- damaged text records ----

using Bytes = std::vector<uint8_t>;
// Rewrites one packet (its payload) into any number of packets; an empty result drops it.
using Rewrite = std::function<std::vector<Bytes>(uint8_t group, uint8_t code, const Bytes& payload)>;

// A packet is its group byte, its code byte and then the payload. No length is written, so a
// rewrite that changes the payload's size must also change the fields from which a reader works
// the length out.
Bytes Packet(uint8_t g, uint8_t c, const Bytes& payload)
{
    Bytes b{g, c};
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The recorded stream with every packet passed through rw, ended as a saved file ends.
Bytes RewriteStream(const CEventMngr& m, const Rewrite& rw, uint32_t& events)
{
    Bytes out;
    events = 0;
    uint32_t p = 0;
    while (p < m.getTopEventPos()) {
        uint8_t h[2];
        if (m.readAt(p, h, 2) != 2) break;
        // The length is asked for with the position just after the two id bytes, because the
        // packet itself states none. A negative answer ends the walk, and so does a header that
        // cannot be read in full.
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0) break;
        Bytes payload(static_cast<size_t>(len), 0);
        if (len > 0) m.readAt(p + 2, payload.data(), uint32_t(len));
        for (const Bytes& b : rw(h[0], h[1], payload)) {
            out.insert(out.end(), b.begin(), b.end());
            // Packets of groups 0 and 1 are left out of the event count. Character records are
            // group 0, so adding 50 of them or dropping them all leaves the count given to
            // loadData unchanged.
            if (b[0] != 0 && b[0] != 1) ++events;
        }
        // The step uses the recorded length and not the rewritten one, since p walks the source
        // stream.
        p += 2 + uint32_t(len);
    }
    // The end of the recording, as a saved event file has it.
    out.push_back(2);
    out.push_back(255);
    // The closing packet belongs to group 2, so it counts as an event like the others.
    ++events;
    return out;
}

// Plays bytes into a real document; the last step's outcome.
eEvPlayStat Play(const Bytes& bytes, uint32_t events)
{
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    CEventMngr& m = doc->playEventMngr();
    // EXPECT is used because gtest's ASSERT macros return without a value, which does not compile
    // in a function that returns one.
    EXPECT_TRUE(m.start(16, 16));
    TMemoryStream s;
    s.Write(bytes.data(), int64_t(bytes.size()));
    // Writing left the position at the end of the stream, so it is set back to the start for
    // loadData.
    s.SetPosition(0);
    // Every damaged stream is expected to load in full. The damage is meant to show when the
    // events are played and not here.
    EXPECT_EQ(m.loadData(s, uint32_t(bytes.size()), events), uint32_t(bytes.size()));
    CEventPlayer player(m, *doc);
    player.setRenderMode(true, false);
    // A player that refuses to start is reported as epsError, the same as an error in a later
    // step, so callers cannot tell the two apart.
    if (player.startPlaying() != ersOK) return epsError;
    eEvPlayStat r = epsContinue;
    while (r == epsContinue) r = player.playEventSingle();
    return r;
}

// The low byte goes first, so 0x7FFF becomes FF 7F. The bytes are overwritten in place, and the
// payload must already reach to at + 2.
void PutU16(Bytes& b, size_t at, uint16_t v)
{
    b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}

// The value is shifted as unsigned, which gives negative numbers their two's complement bytes: -5
// becomes FB FF FF FF.
void PutI32(Bytes& b, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k) b[at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
}

// The bit pattern is copied as it stands, so not-a-number and the infinities reach the record
// unchanged.
void PutF32(Bytes& b, size_t at, float f)
{
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutI32(b, at, int32_t(v));
}

// These are offsets into the payload of a character record, group 0 code 47. The metrics follow
// the Windows GLYPHMETRICS layout: box width and height first, and the cell advance 16 bytes in,
// which gives 191 + 16 = 207.
constexpr size_t kOutlineBytesAt = 227, kGlyphMetricsAt = 191, kCellIncXAt = 207;

// The text announces as many characters as its count can hold and its first character comes n
// times, a blank that stays in place so that the drawing stays small; the others are left out.
Rewrite Flood(int n)
{
    // The count of characters seen lives inside the returned function and is never reset, so one
    // Flood serves a single pass of RewriteStream. A second pass would drop the first character
    // too.
    return [n, seen = 0](uint8_t g, uint8_t c, const Bytes& b) mutable {
        Bytes x = b;
        if (g == 0 && c == 46) PutU16(x, 2, 0xFFFF);
        if (g != 0 || c != 47) return std::vector<Bytes>{Packet(g, c, x)};
        if (seen++ > 0) return std::vector<Bytes>{};
        // Cutting the record to its fixed part removes the outline, and the outline byte count set
        // to 0 next has to agree with that, or the packets after it would be read from the wrong
        // place.
        x.resize(SEvCharRecord::kSize);
        PutU16(x, kOutlineBytesAt, 0);
        PutI32(x, kGlyphMetricsAt, 0);
        PutI32(x, kGlyphMetricsAt + 4, 0);
        PutU16(x, kCellIncXAt, 0);
        // With n = 0xFFFF the records exactly fill the announced 65535, and with 0x10000 there is
        // one too many.
        return std::vector<Bytes>(size_t(n), Packet(g, c, x));
    };
}

TEST(TextPlayback, DamagedTextRecordsEndWithAnOutcome)
{
    SLiveText live;
    live.doc = CreatePaperRenderDocument(&live.paper);
    ASSERT_TRUE(BeginSampleDocument(*live.paper, live.stroke, "hostile", 120, 60));
    ASSERT_GE(CommitText(*live.paper, *TypeText(InstalledFonts(), u"Ab", {}), {5, 30}, true), 0);
    const CEventMngr& m = *live.paper->__getEventMngr();
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    constexpr size_t kFaceLenAt = 2, kKerningAt = 211;
    // Each case damages the same short recording in one way. The rewrites pass on packets they do
    // not name as recorded, so a different outcome comes from that one change.
    struct Case {
        const char* what;
        Rewrite rw;
        bool plays;  // the damage is harmless and the recording plays to its end
    } cases[] = {
        {"unchanged", [](uint8_t g, uint8_t c, const Bytes& b) { return std::vector<Bytes>{Packet(g, c, b)}; }, true},
        {"characters beyond the announced count",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             // Each record is sent once and then 50 times more, so the two characters of the text
             // arrive as 102.
             std::vector<Bytes> out{Packet(g, c, b)};
             if (g == 0 && c == 47)
                 for (int i = 0; i < 50; ++i) out.push_back(Packet(g, c, b));
             return out;
         },
         false},
        {"the most characters a text announces", Flood(0xFFFF), true},
        {"the most characters a text announces, and one more", Flood(0x10000), false},
        {"outline bytes not whole segments",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 0 && c == 47) {
                 // The payload grows by the same 20 bytes that its outline count announces. The
                 // packet's length therefore still adds up and only the division into segments is
                 // wrong.
                 x.resize(SEvCharRecord::kSize + 20, 0);
                 PutU16(x, kOutlineBytesAt, 20);
             }
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"face name of 200",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 0 && c == 47) x[kFaceLenAt] = 200;
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"missing layer",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             // The first two bytes of this packet name the layer, and this document has no layer
             // 77.
             if (g == 0 && c == 46) PutU16(x, 0, 77);
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"a text layer beyond the stack",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 0 && c == 35) PutU16(x, 0, 0x7FFF);
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"a text layer of no size",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 0 && c == 35) PutI32(x, 2, -5);
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"text drawn without its text",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             if (g == 0 && (c == 46 || c == 47)) return std::vector<Bytes>{};
             return std::vector<Bytes>{Packet(g, c, b)};
         },
         false},
        {"absurd kerning",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 0 && c == 47) PutI32(x, kKerningAt, std::numeric_limits<int32_t>::max());
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"text wider than any image",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 0 && c == 47) PutI32(x, kKerningAt, 60000);
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
        {"not-a-number outline",
         [nan, inf](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             // The group and code are tested in the loop condition, so other packets pass through
             // untouched. The three values take turns over the outline's floats while its size
             // stays right, and the recording is expected to play to its end.
             for (size_t at = SEvCharRecord::kSize; g == 0 && c == 47 && at + 4 <= x.size(); at += 4)
                 PutF32(x, at, (at / 4) % 3 == 0 ? nan : (at / 4) % 3 == 1 ? inf : -inf);
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         true},
        {"absurd position and box",
         [](uint8_t g, uint8_t c, const Bytes& b) {
             Bytes x = b;
             if (g == 4 && c == 68) {
                 PutI32(x, 0, std::numeric_limits<int32_t>::min());
                 PutI32(x, 8, std::numeric_limits<int32_t>::max());
                 PutI32(x, 16, std::numeric_limits<int32_t>::max());
             }
             return std::vector<Bytes>{Packet(g, c, x)};
         },
         false},
    };
    for (const Case& k : cases) {
        uint32_t events = 0;
        const Bytes bytes = RewriteStream(m, k.rw, events);
        // EXPECT lets the remaining cases run after a failure, and the case's text says which
        // damage gave the wrong outcome.
        EXPECT_EQ(Play(bytes, events), k.plays ? epsEnd : epsError) << k.what;
    }
}

// The oldest text: its shapes arrive as a selection image, painted in the stroke's colour.
TEST(TextPlayback, OldestTextIsPaintedThroughItsShapes)
{
    const std::string dir = TempDir("kestrova_oldtext_");
    SLiveText live;
    live.doc = CreatePaperRenderDocument(&live.paper);
    ASSERT_TRUE(BeginSampleDocument(*live.paper, live.stroke, "old", 40, 30));
    // This stroke lies near y = 25, well below the shapes, and supplies the colour 0xC01020 that
    // the first pixel check looks for.
    ASSERT_TRUE(PaintSampleStroke(*live.paper, live.stroke, {0x00C01020, 3.0f, 2, 25, 38, 25, 0}, 10));
    CEventMngr& m = *live.paper->__getEventMngr();
    // Two rows of three coverage values fill the box {10, 5, 13, 7}, whose right and bottom edges
    // are exclusive: 13 - 10 = 3 and 7 - 5 = 2. So (10, 5) has 255, (11, 6) has 128 and (12, 6)
    // has 0.
    const uint8_t shape[3 * 2] = {255, 255, 255, 255, 128, 0};
    const uint8_t opts[3] = {0, 0, 0};
    // The event goes straight into the recording and the result is read from the rendered picture,
    // not compared with the live paper.
    ASSERT_TRUE(m.pushEventAlphaFont(0, 0, 16, LOGFONTW{}, 0, 0, u"\u5B57", opts, 0, 40, 30, {0, 0}, {10, 5, 13, 7},
                                     shape));
    const std::string path = dir + "/old.ke5";
    ASSERT_TRUE(ExportEventFile(path, live.doc->fileDocument(), true, 0, -1, true));
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = dir;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument();
    ASSERT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone);
    sablewick::DecodedImage png;
    ASSERT_EQ(sablewick::DecodePNG(dir + "/old.png", png), 0);
    auto at = [&](int32_t x, int32_t y) { return png.pixels[size_t(y) * png.width + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(10, 5), 0xC01020u);
    EXPECT_EQ(at(12, 6), 0xFFFFFFu);  // outside the shapes the paper stays
    // Only a change from white is asked for, so the exact rounding of the blend is left open.
    EXPECT_NE(at(11, 6), 0xFFFFFFu);   // half covered
    EXPECT_EQ(at(20, 5), 0xFFFFFFu);
    fs::remove_all(dir);
}

}  // namespace
