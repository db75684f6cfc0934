// Glyph images of the text tool: 2000 CJK cells at 24 points rendered from the installed font
// (outline, flattening, supersampled scan conversion) and again from their stored outlines, and
// one 999-point glyph; FreeType's own anti-aliased rendering of the same glyphs at the same pixel
// sizes runs beside each as the outside anchor.
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "aids/text_font_metrics.h"
#include "aids/text_glyph.h"
#include "platform/fonts.h"
#include "platform/truetype_glyphs.h"

namespace {

constexpr int kCells = 2000;
constexpr char16_t kFirstIdeograph = 0x4E00;
constexpr char16_t kLastIdeograph = 0x9FFF;
// Every third ideograph the face has, so that glyphs of every complexity take part.
constexpr int kIdeographStride = 3;
// The one large glyph: a dense ideograph of many strokes.
constexpr char16_t kDenseIdeograph = 0x9B31;

TFont Font(int32_t points)
{
    TFont f;
    f.name = kDefaultJapaneseFace;
    f.charset = 128;
    f.size = points;
    return f;
}

const std::vector<char16_t>& Ideographs()
{
    static const std::vector<char16_t> codes = [] {
        std::vector<char16_t> v;
        auto face = platform::TFontFace::Open({"IPAGothic", 128, false, false, 32});
        int seen = 0;
        for (char32_t c = kFirstIdeograph; face && c <= kLastIdeograph && int(v.size()) < kCells; ++c)
            if (face->hasChar(c) && seen++ % kIdeographStride == 0) v.push_back(char16_t(c));
        return v;
    }();
    return codes;
}

char16_t Ideograph(int i, int n)
{
    return n == 1 ? kDenseIdeograph : Ideographs()[size_t(i) % Ideographs().size()];
}

std::unique_ptr<TFontList> CjkList(int n, int32_t points)
{
    auto list = std::make_unique<TFontList>();
    SStyleData st;
    st.color.all = 0xFF203040;
    for (int i = 0; i < n; ++i) list->Add(NewTextCell(InstalledFonts(), Font(points), st, Ideograph(i, n), false));
    return list;
}

void SetGlyphRate(benchmark::State& state, int n)
{
    state.counters["glyphs/s"] = benchmark::Counter(double(n) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GlyphsFromFont(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    const int n = points > 200 ? 1 : kCells;
    auto list = CjkList(n, points);
    for (auto _ : state) {
        if (!MakeGlyphImages(list.get(), 0, n - 1, false, &InstalledFonts())) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(list->Items(0)->FImage.get());
    }
    SetGlyphRate(state, n);
}

void BM_GlyphsFromStoredOutlines(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    const int n = points > 200 ? 1 : kCells;
    auto list = CjkList(n, points);
    if (!MakeGlyphImages(list.get(), 0, n - 1, false, &InstalledFonts())) state.SkipWithError("render failed");
    for (auto _ : state) {
        if (!CreateTextGlyphImages(list.get(), false)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(list->Items(0)->FImage.get());
    }
    SetGlyphRate(state, n);
}

void BM_FreeTypeRendering(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    const int n = points > 200 ? 1 : kCells;
    auto face = platform::TFontFace::Open({"IPAGothic", 128, false, false, FontPixelSize(Font(points))});
    if (!face) {
        state.SkipWithError("no IPAGothic");
        return;
    }
    platform::SGlyphBitmap bm;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) face->renderReference(Ideograph(i, n), bm);
        benchmark::DoNotOptimize(bm.coverage.data());
    }
    SetGlyphRate(state, n);
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Ours and the anchor on the 2000 cells in alternating batches, each timed on its own: rows run
// seconds apart, so a busy machine slows them unequally; here both sides meet the same load and
// their ratio holds still. The anchor takes the cells half the list away from ours: the same
// glyphs right after ours would find the font's data ours just read warm in the cache.
// ours(first, last) and anchor(first, last) do cells first..last; returns the seconds of each.
template <class Ours, class Anchor>
std::pair<double, double> TimeAlternating(benchmark::State& state, Ours ours, Anchor anchor)
{
    constexpr int kBatch = 250;
    double oursSeconds = 0.0, theirSeconds = 0.0;
    for (auto _ : state) {
        for (int first = 0; first < kCells; first += kBatch) {
            const int last = std::min(kCells, first + kBatch) - 1;
            const double t0 = ThreadSeconds();
            ours(first, last);
            const double t1 = ThreadSeconds();
            anchor((first + kCells / 2) % kCells, (last + kCells / 2) % kCells);
            theirSeconds += ThreadSeconds() - t1;
            oursSeconds += t1 - t0;
        }
    }
    return {oursSeconds, theirSeconds};
}

// BM_GlyphsFromFont/24 beside BM_FreeTypeRendering/24. Both render all 2000 glyphs an iteration.
void BM_GlyphsFromFontPaired(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    auto list = CjkList(kCells, points);
    auto face = platform::TFontFace::Open({"IPAGothic", 128, false, false, FontPixelSize(Font(points))});
    if (!face) {
        state.SkipWithError("no IPAGothic");
        return;
    }
    platform::SGlyphBitmap bm;
    const auto [oursSeconds, theirSeconds] = TimeAlternating(
        state,
        [&](int first, int last) {
            if (!MakeGlyphImages(list.get(), first, last, false, &InstalledFonts())) state.SkipWithError("render failed");
        },
        [&](int first, int last) {
            for (int i = first; i <= last; ++i) face->renderReference(Ideograph(i, kCells), bm);
            benchmark::DoNotOptimize(bm.coverage.data());
        });
    const double n = double(state.iterations()) * kCells;
    state.counters["ours_glyphs/s"] = n / std::max(oursSeconds, 1e-9);
    state.counters["anchor_glyphs/s"] = n / std::max(theirSeconds, 1e-9);
    state.counters["ratio"] = theirSeconds / std::max(oursSeconds, 1e-9);
}

// The outline-taking half of BM_GlyphsFromFont alone: the fallback check, the outline and the
// glyph metrics of every cell, without flattening or scan conversion; the second argument 1
// sets the cells in a column (vertical alternates, glyphs upright in their cells). Only the 2000
// cells: one glyph asked for again and again would come from the face's recent outlines.
void BM_GlyphOutlinesFromFont(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    const bool vert = state.range(1) != 0;
    const int n = kCells;
    auto list = CjkList(n, points);
    std::vector<SCubicCurve> curves;
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            CFontGlyph glyph(*list->Items(i)->FFontData->FFont, vert);
            if (!glyph.makeOutLine(InstalledFonts(), list->Items(i)->FCharacter, curves)) state.SkipWithError("no outline");
        }
        benchmark::DoNotOptimize(curves.data());
    }
    SetGlyphRate(state, n);
}

// IPAGothic opened straight through fontconfig and FreeType at a pixel size, with nothing of
// ours between: the face FreeType's own loading is timed on. face is null when it cannot open.
class CPlainFace {
public:
    explicit CPlainFace(int32_t pixels)
    {
        FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
        FcConfigSubstitute(nullptr, pat, FcMatchPattern);
        FcDefaultSubstitute(pat);
        FcResult res = FcResultNoMatch;
        m_match = FcFontMatch(nullptr, pat, &res);
        FcPatternDestroy(pat);
        FcChar8* file = nullptr;
        int index = 0;
        if (m_match && FcPatternGetString(m_match, FC_FILE, 0, &file) == FcResultMatch && FT_Init_FreeType(&m_lib) == 0) {
            FcPatternGetInteger(m_match, FC_INDEX, 0, &index);
            if (FT_New_Face(m_lib, reinterpret_cast<const char*>(file), index, &face) != 0 ||
                FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels)) != 0) {
                if (face) FT_Done_Face(face);
                face = nullptr;
            }
        }
    }
    ~CPlainFace()
    {
        if (face) FT_Done_Face(face);
        if (m_lib) FT_Done_FreeType(m_lib);
        // The face was opened by the match's file name, which the match owns.
        if (m_match) FcPatternDestroy(m_match);
    }
    CPlainFace(const CPlainFace&) = delete;
    CPlainFace& operator=(const CPlainFace&) = delete;

    FT_Face face = nullptr;

private:
    FcPattern* m_match = nullptr;
    FT_Library m_lib = nullptr;
};

// FreeType's own loading of the same 2000 glyphs with the flags the outlines are taken with
// (unhinted, no bitmaps) and nothing else: the floor of BM_GlyphOutlinesFromFont/24/0, which
// FreeType's rendering pays too.
void BM_FreeTypeLoadOnly(benchmark::State& state)
{
    const CPlainFace plain(FontPixelSize(Font(int32_t(state.range(0)))));
    if (!plain.face) {
        state.SkipWithError("no IPAGothic");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kCells; ++i)
            if (FT_Load_Glyph(plain.face, FT_Get_Char_Index(plain.face, Ideograph(i, kCells)), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0)
                state.SkipWithError("load failed");
        benchmark::DoNotOptimize(plain.face->glyph->outline.points);
    }
    SetGlyphRate(state, kCells);
}

// BM_GlyphOutlinesFromFont/24/0 beside BM_FreeTypeLoadOnly/24: what taking the outlines costs
// beyond FreeType's own loading of the same glyphs (the anchor of that part).
void BM_GlyphOutlinesFromFontPaired(benchmark::State& state)
{
    auto list = CjkList(kCells, 24);
    const CPlainFace plain(FontPixelSize(Font(24)));
    if (!plain.face) {
        state.SkipWithError("no IPAGothic");
        return;
    }
    std::vector<SCubicCurve> curves;
    const auto [oursSeconds, theirSeconds] = TimeAlternating(
        state,
        [&](int first, int last) {
            for (int i = first; i <= last; ++i) {
                CFontGlyph glyph(*list->Items(i)->FFontData->FFont, false);
                if (!glyph.makeOutLine(InstalledFonts(), list->Items(i)->FCharacter, curves)) state.SkipWithError("no outline");
            }
            benchmark::DoNotOptimize(curves.data());
        },
        [&](int first, int last) {
            for (int i = first; i <= last; ++i) {
                const FT_UInt gid = FT_Get_Char_Index(plain.face, Ideograph(i, kCells));
                if (FT_Load_Glyph(plain.face, gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) state.SkipWithError("load failed");
            }
        });
    const double n = double(state.iterations());
    state.counters["ours_ms"] = oursSeconds * 1e3 / n;
    state.counters["load_ms"] = theirSeconds * 1e3 / n;
    state.counters["beyond_load_ms"] = (oursSeconds - theirSeconds) * 1e3 / n;
}

// Typing the 2000 cells one after another: each new cell is measured, then its glyph is rendered
// from the font, as the text editor does for every key.
void BM_TypedCellsFromFont(benchmark::State& state)
{
    const int32_t points = int32_t(state.range(0));
    const int n = points > 200 ? 1 : kCells;
    SStyleData st;
    st.color.all = 0xFF203040;
    for (auto _ : state) {
        TFontList list;
        for (int i = 0; i < n; ++i) {
            list.Add(NewTextCell(InstalledFonts(), Font(points), st, Ideograph(i, n), false));
            if (!MakeGlyphImages(&list, i, i, false, &InstalledFonts())) state.SkipWithError("render failed");
        }
        benchmark::DoNotOptimize(list.Items(0)->FImage.get());
    }
    SetGlyphRate(state, n);
}

// The flattening half of BM_GlyphsFromFont/24 alone: the 2000 glyphs' curves, taken once and
// placed in their images as rendering places them, flattened into segments again and again.
void BM_FlattenGlyphOutlines(benchmark::State& state)
{
    auto list = CjkList(kCells, 24);
    struct SGlyphCurves {
        std::vector<SCubicCurve> curves;
        sSize size;
    };
    std::vector<SGlyphCurves> glyphs;
    size_t segments = 0;
    for (int i = 0; i < kCells; ++i) {
        CFontGlyph glyph(*list->Items(i)->FFontData->FFont, false);
        SGlyphCurves g;
        if (!glyph.makeOutLine(InstalledFonts(), list->Items(i)->FCharacter, g.curves)) state.SkipWithError("no outline");
        OffsetIntoImage(g.curves, glyph.metrics);
        g.size = GlyphImageSize(glyph.metrics);
        glyphs.push_back(std::move(g));
    }
    TApproximateOutLine out;
    for (auto _ : state) {
        segments = 0;
        for (const SGlyphCurves& g : glyphs) {
            out.clear();
            FlattenGlyphOutline(g.curves, GlyphSupersampling(24), g.size.x, g.size.y, out);
            segments += out.size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    SetGlyphRate(state, kCells);
    state.counters["segments"] = double(segments);
}

// BM_GlyphsFromStoredOutlines/24 rendered as masks (coverage bytes, as FreeType's rendering
// gives them) instead of coloured images.
void BM_GlyphMasksFromStoredOutlines(benchmark::State& state)
{
    auto list = CjkList(kCells, 24);
    if (!MakeGlyphImages(list.get(), 0, kCells - 1, true, &InstalledFonts())) state.SkipWithError("render failed");
    for (auto _ : state) {
        if (!CreateTextGlyphImages(list.get(), true)) state.SkipWithError("render failed");
        benchmark::DoNotOptimize(list->Items(0)->FMask.get());
    }
    SetGlyphRate(state, kCells);
}

}  // namespace

BENCHMARK(BM_FlattenGlyphOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphMasksFromStoredOutlines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsFromFont)->Arg(24)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsFromStoredOutlines)->Arg(24)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeRendering)->Arg(24)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphOutlinesFromFont)->Args({24, 0})->Args({24, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedCellsFromFont)->Arg(24)->Arg(999)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeTypeLoadOnly)->Arg(24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlyphsFromFontPaired)->Arg(24)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_GlyphOutlinesFromFontPaired)->Unit(benchmark::kMillisecond)->MinTime(1.0);

namespace {

// Collects each run's glyph rate and prints ours as a multiple of FreeType's.
class CRatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rate, paired;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            const auto it = r.counters.find("glyphs/s");
            if (it != r.counters.end()) rate[r.benchmark_name()] = double(it->second);
            const auto ratio = r.counters.find("ratio");
            if (ratio != r.counters.end()) paired[r.benchmark_name()] = double(ratio->second);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    CRatioReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    std::printf("\nours / FreeType, same glyphs, same pixel sizes, same run:\n");
    for (const char* pt : {"24", "999"}) {
        const double ft = rep.rate[std::string("BM_FreeTypeRendering/") + pt];
        const double font = rep.rate[std::string("BM_GlyphsFromFont/") + pt];
        const double stored = rep.rate[std::string("BM_GlyphsFromStoredOutlines/") + pt];
        if (ft > 0)
            std::printf("  %s pt: from the font %.2fx, from the stored outlines %.2fx (goal >= 0.8x)\n", pt, font / ft, stored / ft);
    }
    for (const auto& [name, ratio] : rep.paired)
        std::printf("  %s, alternating batches: from the font %.2fx (goal >= 0.8x)\n", name.c_str(), ratio);
    benchmark::Shutdown();
    return 0;
}

namespace {

// The 2000 glyphs of BM_FreeTypeLoadOnly/24 taken by the program's own reader of simple TrueType
// glyphs (FreeType loading what it leaves), beside FreeType's loading of the same glyphs from the
// same face, in alternating batches: what the reader saves on its own.
void BM_TrueTypeReadingPaired(benchmark::State& state)
{
    const CPlainFace plain(FontPixelSize(Font(24)));
    FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic"));
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    FcChar8* file = nullptr;
    int index = 0;
    std::unique_ptr<platform::CTrueTypeGlyphs> reader;
    if (match && plain.face && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        reader = platform::CTrueTypeGlyphs::Open(reinterpret_cast<const char*>(file), index, plain.face);
    }
    if (match) FcPatternDestroy(match);
    if (!reader) {
        state.SkipWithError("no IPAGothic reader");
        return;
    }
    std::vector<FT_UInt> gids;
    for (int i = 0; i < kCells; ++i) gids.push_back(FT_Get_Char_Index(plain.face, Ideograph(i, kCells)));
    platform::STrueTypeGlyph glyph;
    const auto load = [&](FT_UInt gid) {
        if (FT_Load_Glyph(plain.face, gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) state.SkipWithError("load failed");
    };
    const auto [oursSeconds, theirSeconds] = TimeAlternating(
        state,
        [&](int first, int last) {
            for (int i = first; i <= last; ++i)
                if (!reader->load(gids[size_t(i)], plain.face->size->metrics, glyph)) load(gids[size_t(i)]);
            benchmark::DoNotOptimize(glyph.points.data());
        },
        [&](int first, int last) {
            for (int i = first; i <= last; ++i) load(gids[size_t(i)]);
        });
    const double n = double(state.iterations());
    state.counters["read_ms"] = oursSeconds * 1e3 / n;
    state.counters["load_ms"] = theirSeconds * 1e3 / n;
    state.counters["load_over_read"] = theirSeconds / std::max(oursSeconds, 1e-9);
}

}  // namespace

BENCHMARK(BM_TrueTypeReadingPaired)->Unit(benchmark::kMillisecond)->MinTime(1.0);
