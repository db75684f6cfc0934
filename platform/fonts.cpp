#include "platform/fonts.h"

#include "platform/truetype_glyphs.h"

#include <QCoreApplication>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_BBOX_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <fontconfig/fontconfig.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// FreeType's 26.6 fixed point.
constexpr float kF26Dot6 = 64.0f;
// The slant of a synthesised italic, as FreeType's own oblique uses: about 12 degrees.
constexpr FT_Fixed kObliqueShear = 0x0366A;
// A synthesised bold widens the outline by a 24th of the em.
constexpr FT_Long kEmboldenDivisor = 24;

void FinishFontconfig();

struct SSharedFace {
    FT_Face face = nullptr;
    hb_font_t* shaper = nullptr;           // made on the first vertical request
    hb_buffer_t* shapeBuffer = nullptr;    // reused by every vertical request
    int32_t pixelSize = 0;                 // the size face is set to; 0 when unknown
    // The glyph the vertical alternates put for each character set in a column so far: a face's
    // alternates never change, and shaping the character anew for every glyph asked cost a
    // sixth of taking a glyph in a column.
    std::unordered_map<uint32_t, FT_UInt> verticalGlyphs;
    // Simple glyphs read from the file without FreeType's per-glyph set-up; null when the face
    // is not one it reads exactly.
    std::unique_ptr<CTrueTypeGlyphs> glyphs;
    STrueTypeGlyph read;  // the glyph it read last
};

// The library, the open faces and the answers of fontconfig, kept for the process: fonts are
// few, and asking fontconfig again for every character would dominate typing.
struct SFontState {
    std::mutex mu;
    bool disabled = false;
    FT_Library lib = nullptr;
    bool fcReady = false;
    std::map<std::pair<std::string, int>, SSharedFace> faces;
    std::map<std::pair<std::string, int>, bool> installed;
    std::map<uint32_t, std::string> bestWithChar;

    bool finished = false;

    bool ready()
    {
        if (disabled || finished) return false;
        if (!fcReady) {
            fcReady = FcInit() == FcTrue;
            // fontconfig keeps memory it frees only when told the process is done with it.
            if (fcReady) std::atexit(FinishFontconfig);
        }
        if (!lib && FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return fcReady && lib;
    }
};

SFontState& State()
{
    static SFontState* s = new SFontState;  // never destroyed: faces may be asked for at exit
    return *s;
}

void FinishFontconfig()
{
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    st.finished = true;
    // An application object that outlives main (the test programs keep theirs) still holds
    // fontconfig's caches in the toolkit's font database, and fontconfig aborts when finished
    // under it; its memory is then left to the end of the process.
    if (QCoreApplication::instance()) return;
    FcFini();
}

std::string PatternString(FcPattern* p, const char* object, int n)
{
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, object, n, &v) != FcResultMatch || !v) return {};
    return reinterpret_cast<const char*>(v);
}

// fontconfig ranks the faces for a pattern that names no language by the language of the
// environment (LC_ALL, LANG): under a Japanese one a Japanese face comes first for Cyrillic too.
// What a text falls back to is painted into documents and recordings, which must look the same
// wherever they are rendered, so every search names the language the C locale gives, as weakly as
// fontconfig's own substitution would, before that substitution looks for one.
void NameTheLanguage(FcPattern* p)
{
    FcChar8* v = nullptr;
    if (FcPatternGetString(p, FC_LANG, 0, &v) == FcResultMatch) return;
    FcValue en;
    en.type = FcTypeString;
    en.u.s = reinterpret_cast<const FcChar8*>("en");
    FcPatternAddWeak(p, FC_LANG, en, FcTrue);
}

bool PatternHasFamily(FcPattern* p, const std::string& family)
{
    for (int n = 0;; ++n) {
        FcChar8* v = nullptr;
        if (FcPatternGetString(p, FC_FAMILY, n, &v) != FcResultMatch) return false;
        if (v && FcStrCmpIgnoreCase(v, reinterpret_cast<const FcChar8*>(family.c_str())) == 0) return true;
    }
}

// Semi-bold and heavier count as bold, as a weight class of 600 and more does.
bool FaceIsBold(FT_Face f)
{
    if (f->style_flags & FT_STYLE_FLAG_BOLD) return true;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    return os2 && os2->version != 0xFFFF && os2->usWeightClass >= 600;
}

SFontPoint Point(const FT_Vector* v)
{
    return {float(v->x) / kF26Dot6, float(v->y) / kF26Dot6};
}

// The shaper is asked only which glyph the vertical features put for a character; the positions
// it works out are never read. These answers stand in for the glyph advances, origins and
// extents, which the FreeType font behind it would find by loading the glyph again.
void NoAdvances(hb_font_t*, void*, unsigned count, const hb_codepoint_t*, unsigned, hb_position_t* advance,
                unsigned stride, void*)
{
    for (unsigned i = 0; i < count; ++i)
        *reinterpret_cast<hb_position_t*>(reinterpret_cast<char*>(advance) + size_t(i) * stride) = 0;
}

hb_bool_t NoOrigin(hb_font_t*, void*, hb_codepoint_t, hb_position_t* x, hb_position_t* y, void*)
{
    *x = *y = 0;
    return true;
}

hb_bool_t NoExtents(hb_font_t*, void*, hb_codepoint_t, hb_glyph_extents_t* extents, void*)
{
    *extents = hb_glyph_extents_t{};
    return false;
}

hb_font_funcs_t* NoPositionFuncs()
{
    static hb_font_funcs_t* funcs = [] {
        hb_font_funcs_t* f = hb_font_funcs_create();
        hb_font_funcs_set_glyph_h_advances_func(f, NoAdvances, nullptr, nullptr);
        hb_font_funcs_set_glyph_v_advances_func(f, NoAdvances, nullptr, nullptr);
        hb_font_funcs_set_glyph_h_origin_func(f, NoOrigin, nullptr, nullptr);
        hb_font_funcs_set_glyph_v_origin_func(f, NoOrigin, nullptr, nullptr);
        hb_font_funcs_set_glyph_extents_func(f, NoExtents, nullptr, nullptr);
        hb_font_funcs_make_immutable(f);
        return f;
    }();
    return funcs;
}

// The glyph the face's vertical alternates ('vert', 'vrt2') put for the character in a column,
// or gid when they put none. buffer is emptied first.
FT_UInt ShapeVertical(hb_font_t* font, hb_buffer_t* buffer, uint32_t codepoint, FT_UInt gid)
{
    hb_buffer_clear_contents(buffer);
    hb_buffer_add_utf32(buffer, &codepoint, 1, 0, 1);
    hb_buffer_set_direction(buffer, HB_DIRECTION_TTB);
    // A buffer without a language takes the process locale's, and a face may have forms of its
    // letters for that language (DejaVu's Serbian be): the column's glyphs are those of the C
    // locale, so that a text looks the same wherever it is rendered.
    static const hb_language_t plain = hb_language_from_string("c", -1);
    hb_buffer_set_language(buffer, plain);
    hb_buffer_guess_segment_properties(buffer);
    const hb_feature_t features[2] = {{HB_TAG('v', 'e', 'r', 't'), 1, 0, ~0u}, {HB_TAG('v', 'r', 't', '2'), 1, 0, ~0u}};
    hb_shape(font, buffer, features, 2);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
    return n == 1 && info[0].codepoint != 0 ? info[0].codepoint : gid;
}

// A box of outline points in pixels, as Point converts them; empty until a point is added. In
// float, as the walk has the points at hand: a 26.6 value below 2^24 in size converts exactly, so
// within that range the float boxes compare as FreeType's integer ones.
struct SPointBox {
    float xMin = INFINITY, yMin = INFINITY, xMax = -INFINITY, yMax = -INFINITY;

    __attribute__((always_inline)) void add(const FT_Vector& v)
    {
        const SFontPoint p = Point(&v);
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
};

struct SPointBoxes {
    SPointBox on, off;  // of the points on the curve and of the controls
};

// Collects an outline's segments as cubics, in pixels, and the boxes of its points.
struct SDecompose {
    std::vector<SFontCubic>* out;
    SFontPoint pen;
    SPointBoxes boxes;

    // Every step is inlined into the walk below, so that the pen stays in registers: a pen or a
    // segment stored in parts and read back whole stalls on every segment.
    __attribute__((always_inline)) void on(const FT_Vector& p) { boxes.on.add(p); }
    __attribute__((always_inline)) void off(const FT_Vector& p) { boxes.off.add(p); }
    __attribute__((always_inline)) void moveTo(const FT_Vector& to) { pen = Point(&to); }
    // A line is kept as a cubic whose control points sit on its ends; a line of no length
    // (FreeType closes every contour, also one that already ends where it began) would only
    // toggle coverage.
    __attribute__((always_inline)) void lineTo(const FT_Vector& to)
    {
        const SFontPoint p = Point(&to);
        if (p.x != pen.x || p.y != pen.y) add(pen, pen, p, p);
        pen = p;
    }
    __attribute__((always_inline)) void conicTo(const FT_Vector& control, const FT_Vector& to)
    {
        const SFontPoint p = Point(&to);
        const SFontCubic c = RaiseQuadratic(pen, Point(&control), p);
        add(c.p0, c.c1, c.c2, c.p3);
        pen = p;
    }
    // A conic to the point on the curve that two conic controls in a row imply, halfway between
    // them (halved toward zero).
    __attribute__((always_inline)) void conicToMiddle(const FT_Vector& control, const FT_Vector& next)
    {
        conicTo(control, FT_Vector{(control.x + next.x) / 2, (control.y + next.y) / 2});
    }
    __attribute__((always_inline)) void cubicTo(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to)
    {
        const SFontPoint p = Point(&to);
        add(pen, Point(&c1), Point(&c2), p);
        pen = p;
    }
    __attribute__((always_inline)) void add(SFontPoint p0, SFontPoint c1, SFontPoint c2, SFontPoint p3)
    {
        out->push_back({p0, c1, c2, p3});
    }
};

int MoveTo(const FT_Vector* to, void* user)
{
    static_cast<SDecompose*>(user)->moveTo(*to);
    return 0;
}

int LineTo(const FT_Vector* to, void* user)
{
    static_cast<SDecompose*>(user)->lineTo(*to);
    return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user)
{
    static_cast<SDecompose*>(user)->conicTo(*control, *to);
    return 0;
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    static_cast<SDecompose*>(user)->cubicTo(*c1, *c2, *to);
    return 0;
}

#if defined(__x86_64__)
// Outline coordinates below this in size (26.6 units; 65536 pixels) fit 32 bits and float
// exactly, and raise a quadratic as RaiseQuadratic does without its division (SSmallDecompose).
constexpr long kSmallCoordinateLimit = 1L << 22;

// SDecompose for an outline whose coordinates all lie within kSmallCoordinateLimit, a point at a
// time in one vector, (x, y, x, y): a line is then its two ends' vectors stored as they are. The
// same segments and boxes bit for bit; whether the outline was small is known only at the end
// (small()), and its segments count only then.
struct SSmallDecompose {
    // The next segment; there is room for every segment the outline can give, as its contours
    // end in increasing order within its points (FreeType's loader and FT_Outline_Check hold).
    SFontCubic* w;
    __m128 pen = _mm_setzero_ps();
    __m128i at = _mm_setzero_si128();  // the pen in 26.6, (x, y, x, y)
    __m128 onMin = _mm_set1_ps(INFINITY), onMax = _mm_set1_ps(-INFINITY);
    __m128 offMin = _mm_set1_ps(INFINITY), offMax = _mm_set1_ps(-INFINITY);
    // Every coordinate met plus the limit, or'ed: below twice the limit when all were small.
    __m128i spread = _mm_setzero_si128();

    __attribute__((always_inline)) __m128i load(const FT_Vector& v)
    {
        static_assert(sizeof(FT_Vector) == 16 && sizeof(FT_Pos) == 8);
        const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&v));
        spread = _mm_or_si128(spread, _mm_add_epi64(raw, _mm_set1_epi64x(kSmallCoordinateLimit)));
        return _mm_shuffle_epi32(raw, _MM_SHUFFLE(2, 0, 2, 0));  // the low halves: (x, y, x, y)
    }
    static __attribute__((always_inline)) __m128 pixels(__m128i v)
    {
        return _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(1.0f / kF26Dot6));
    }
    __attribute__((always_inline)) void on(const FT_Vector& p)
    {
        const __m128 v = pixels(load(p));
        onMin = _mm_min_ps(onMin, v);
        onMax = _mm_max_ps(onMax, v);
    }
    __attribute__((always_inline)) void off(const FT_Vector& p)
    {
        const __m128 v = pixels(load(p));
        offMin = _mm_min_ps(offMin, v);
        offMax = _mm_max_ps(offMax, v);
    }
    __attribute__((always_inline)) void moveTo(const FT_Vector& to)
    {
        at = load(to);
        pen = pixels(at);
    }
    __attribute__((always_inline)) void lineTo(const FT_Vector& to)
    {
        const __m128i t = load(to);
        const __m128 p = pixels(t);
        if (_mm_movemask_ps(_mm_cmpneq_ps(p, pen)) != 0) store(pen, p);
        pen = p;
        at = t;
    }
    __attribute__((always_inline)) void conicTo(const FT_Vector& control, const FT_Vector& to)
    {
        conicTo(load(control), load(to));
    }
    // The middle in the vector: built in memory it would be read back whole from two stores.
    __attribute__((always_inline)) void conicToMiddle(const FT_Vector& control, const FT_Vector& next)
    {
        const __m128i q = load(control), sum = _mm_add_epi32(q, load(next));
        conicTo(q, _mm_srai_epi32(_mm_add_epi32(sum, _mm_srli_epi32(sum, 31)), 1));  // halved toward zero
    }
    // RaiseQuadratic's control coordinate float(end + 2 (ctl - end) / 3), with end = e / 64 and
    // ctl = c / 64, is the float nearest x = (e + 2c) / 192: when 3 divides e + 2c, x is a float
    // (k / 64, |k| < 2^23) and the two double roundings on the way err far below its spacing;
    // otherwise x lies at least min(1/192, u/6) from any point halfway between floats (u the
    // float spacing at x, at least 2^-31 there), while the roundings err by under 2^-35.4 with
    // coordinates within kSmallCoordinateLimit. So is the product below, which errs by |x| 2^-52.
    __attribute__((always_inline)) void conicTo(__m128i q, __m128i t)
    {
        const __m128i n = _mm_add_epi32(_mm_unpacklo_epi64(at, t), _mm_add_epi32(q, q));  // e + 2c
        const __m128d third = _mm_set1_pd(1.0 / 192.0);
        const __m128 c1 = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(n), third));
        const __m128 c2 = _mm_cvtpd_ps(_mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(n, n)), third));
        const __m128 controls = _mm_movelh_ps(c1, c2);  // (c1x, c1y, c2x, c2y)
        const __m128 p = pixels(t);
        store(_mm_movelh_ps(pen, controls), _mm_shuffle_ps(controls, p, _MM_SHUFFLE(1, 0, 3, 2)));
        pen = p;
        at = t;
    }
    __attribute__((always_inline)) void cubicTo(const FT_Vector& c1, const FT_Vector& c2, const FT_Vector& to)
    {
        const __m128i t = load(to);
        const __m128 p = pixels(t);
        store(_mm_movelh_ps(pen, pixels(load(c1))), _mm_movelh_ps(pixels(load(c2)), p));
        pen = p;
        at = t;
    }
    // One segment from its two halves: (p0, c1) and (c2, p3).
    __attribute__((always_inline)) void store(__m128 first, __m128 second)
    {
        float* f = &w->p0.x;
        _mm_storeu_ps(f, first);
        _mm_storeu_ps(f + 4, second);
        ++w;
    }

    bool small() const
    {
        const __m128i both = _mm_or_si128(spread, _mm_unpackhi_epi64(spread, spread));
        return uint64_t(_mm_cvtsi128_si64(both)) < uint64_t(2 * kSmallCoordinateLimit);
    }
    SPointBoxes boxes() const
    {
        auto box = [](__m128 lo, __m128 hi) {
            alignas(16) float l[4], h[4];
            _mm_store_ps(l, lo);
            _mm_store_ps(h, hi);
            return SPointBox{l[0], l[1], h[0], h[1]};
        };
        return {box(onMin, onMax), box(offMin, offMax)};
    }
};
static_assert(sizeof(SFontCubic) == 8 * sizeof(float));
#endif

// FreeType's reading of an outline into segments, walked over the points here: a call through a
// pointer per segment cost more than the rest of taking the glyph. A contour may start on a conic
// control (it then starts at its last point when that one is on the curve, else halfway between
// the two); two conic controls in a row imply the on-curve point halfway between them; cubic
// controls come in pairs; a contour that does not end in a curve back to its start is closed with
// a line. False for an outline FreeType calls invalid (a contour starting on a cubic control, a
// lone cubic control, a cubic control after a conic one). Every point is met once on the way, in
// d.on or d.off by its tag, which gather the box of the points on the curve and of the controls.
template <class Decompose>
__attribute__((always_inline)) inline bool WalkOutline(const FT_Outline& o, Decompose& d)
{
    // In locals: the segments written might otherwise overlap the outline's fields.
    const FT_Vector* pts = o.points;
    const char* tags = o.tags;
    const short* contours = o.contours;
    auto tagAt = [&](int i) { return FT_CURVE_TAG(tags[i]); };
    int first = 0;
    for (int n = 0; n < o.n_contours; ++n) {
        const int last = contours[n];
        if (last < 0) return false;
        int limit = last;
        int i = first;  // the point last consumed
        FT_Vector start = pts[first];
        if (tagAt(first) == FT_CURVE_TAG_CUBIC) return false;
        if (tagAt(first) == FT_CURVE_TAG_CONIC) {
            if (tagAt(last) == FT_CURVE_TAG_ON) {
                start = pts[last];
                d.on(start);
                --limit;
            } else {
                start.x = (start.x + pts[last].x) / 2;
                start.y = (start.y + pts[last].y) / 2;
            }
            --i;
        } else {
            d.on(start);
        }
        d.moveTo(start);
        bool closed = false;  // by a curve ending at the start
        while (!closed && i < limit) {
            ++i;
            const int tag = tagAt(i);
            if (tag == FT_CURVE_TAG_ON) {
                d.on(pts[i]);
                d.lineTo(pts[i]);
            } else if (tag == FT_CURVE_TAG_CONIC) {
                const FT_Vector* control = &pts[i];
                d.off(*control);
                for (;;) {
                    if (i == limit) {
                        d.conicTo(*control, start);
                        closed = true;
                        break;
                    }
                    ++i;
                    if (tagAt(i) == FT_CURVE_TAG_ON) {
                        d.on(pts[i]);
                        d.conicTo(*control, pts[i]);
                        break;
                    }
                    if (tagAt(i) != FT_CURVE_TAG_CONIC) return false;
                    d.off(pts[i]);
                    d.conicToMiddle(*control, pts[i]);
                    control = &pts[i];
                }
            } else {
                if (i + 1 > limit || tagAt(i + 1) != FT_CURVE_TAG_CUBIC) return false;
                d.off(pts[i]);
                d.off(pts[i + 1]);
                i += 2;
                closed = i > limit;
                // A cubic ends on the next point whatever its tag; the boxes go by the tag.
                if (!closed) {
                    if (tagAt(i) == FT_CURVE_TAG_ON) d.on(pts[i]);
                    else d.off(pts[i]);
                }
                d.cubicTo(pts[i - 2], pts[i - 1], closed ? start : pts[i]);
            }
        }
        if (!closed) d.lineTo(start);
        first = last + 1;
    }
    return true;
}

// The outline's segments into out and the boxes of its points; false for an outline FreeType
// calls invalid. Most glyphs take the vector walk; one with a coordinate beyond its range is
// walked again point by point.
bool DecomposeOutline(const FT_Outline& o, std::vector<SFontCubic>& out, SPointBoxes& boxes)
{
    // A contour of n points gives at most n segments and its closing line.
    const size_t most = size_t(std::max<short>(o.n_points, 0)) + size_t(std::max<short>(o.n_contours, 0));
#if defined(__x86_64__)
    out.resize(most);
    SSmallDecompose v{out.data()};
    const bool ok = WalkOutline(o, v);
    // An invalid outline keeps the segments walked before its fault, as the plain walk does.
    if (v.small()) {
        out.resize(size_t(v.w - out.data()));
        if (ok) boxes = v.boxes();
        return ok;
    }
    out.clear();
#endif
    out.reserve(most);
    SDecompose d{&out, {}, {}};
    if (!WalkOutline(o, d)) return false;
    boxes = d.boxes;
    return true;
}

// The same through FreeType's own FT_Outline_Decompose: what DecomposeOutline must equal.
bool DecomposeOutlineReference(const FT_Outline& o, std::vector<SFontCubic>& out)
{
    SDecompose d{&out, {}, {}};
    const FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    return FT_Outline_Decompose(const_cast<FT_Outline*>(&o), &funcs, &d) == 0;
}

// Whether the box of the points on the curve that the walk met is the outline's bounds: no
// control lies outside it. FreeType's FT_Outline_Get_BBox answers with that box then too, and
// only looks for the extremes of curves otherwise.
bool OnCurveBoxBounds(const FT_Outline& o, const SPointBoxes& boxes)
{
    constexpr float kExact = float(1 << 24) / kF26Dot6;
    const SPointBox& on = boxes.on;
    const SPointBox& off = boxes.off;
    return o.n_points > 0 && o.n_contours > 0 && on.xMin > -kExact && on.yMin > -kExact && on.xMax < kExact &&
           on.yMax < kExact && off.xMin >= on.xMin && off.yMin >= on.yMin && off.xMax <= on.xMax && off.yMax <= on.yMax;
}

// The exact bounds of the outline the walk met boxes in, in pixels; the extremes of curves are
// left to FreeType.
bool OutlineBounds(const FT_Outline& o, const SPointBoxes& boxes, SFontPoint& min, SFontPoint& max)
{
    if (OnCurveBoxBounds(o, boxes)) {
        min = {boxes.on.xMin, boxes.on.yMin};
        max = {boxes.on.xMax, boxes.on.yMax};
        return true;
    }
    FT_BBox bb;
    if (FT_Outline_Get_BBox(const_cast<FT_Outline*>(&o), &bb) != 0) return false;
    const FT_Vector lo{bb.xMin, bb.yMin}, hi{bb.xMax, bb.yMax};
    min = Point(&lo);
    max = Point(&hi);
    return true;
}

}  // namespace

const char* CharsetLanguage(uint8_t charset)
{
    switch (charset) {
    case 0: return "en";
    case 128: return "ja";
    case 129: return "ko";
    case 134: return "zh-cn";
    case 136: return "zh-tw";
    default: return "";
    }
}

struct TFontFace::Impl {
    SSharedFace* shared = nullptr;
    int32_t pixelSize = 0;
    int32_t weight = 400;
    bool boldSynth = false;
    bool italicSynth = false;

    // The last few outlines taken, answers kept whole: a typed cell is measured, the end of its
    // line measured again, and then the cell is rendered, asking for its glyph twice within a few
    // requests. A face's glyphs never change; the slots are reused in turn.
    struct SRecentOutline {
        bool used = false;
        uint32_t codepoint = 0;
        bool vertical = false;
        bool ok = false;
        SGlyphOutline outline;
    };
    static constexpr size_t kRecentOutlines = 4;
    std::array<SRecentOutline, kRecentOutlines> recent;
    size_t nextRecent = 0;
    // The character looked up last and its glyph: the fallback rule asks whether the face has a
    // character right before its outline is taken.
    uint32_t lookedUpChar = 0;
    FT_UInt lookedUpGlyph = 0;  // 0: not looked up, or not in the face

    FT_UInt glyphIndex(uint32_t codepoint)
    {
        if (codepoint != lookedUpChar || lookedUpGlyph == 0) {
            lookedUpChar = codepoint;
            lookedUpGlyph = FT_Get_Char_Index(face(), codepoint);
        }
        return lookedUpGlyph;
    }

    // What the face's tables say, read on the first request: they never change, and every
    // glyph set in a column asks for them.
    std::optional<SFaceMetrics> faceMetrics;

    SFaceMetrics readMetrics() const
    {
        FT_Face f = face();
        SFaceMetrics m;
        m.unitsPerEm = f->units_per_EM;
        m.pixelSize = pixelSize;
        m.winAscent = f->ascender;
        m.winDescent = -f->descender;
        m.maxAdvance = f->max_advance_width;
        m.fixedPitch = FT_IS_FIXED_WIDTH(f);
        if (const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA)))
            m.lineGap = std::max<int32_t>(0, hhea->Line_Gap);
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        if (os2 && os2->version != 0xFFFF) {
            if (os2->usWinAscent != 0 || os2->usWinDescent != 0) {
                m.winAscent = os2->usWinAscent;
                m.winDescent = os2->usWinDescent;
            }
            m.avgCharWidth = os2->xAvgCharWidth;
            m.weight = os2->usWeightClass;
            m.firstChar = os2->usFirstCharIndex;
            m.lastChar = os2->usLastCharIndex;
            if (os2->version >= 2) {
                m.defaultChar = os2->usDefaultChar;
                m.breakChar = os2->usBreakChar;
            }
        }
        m.boldSynthesized = boldSynth;
        m.italicSynthesized = italicSynth;
        if (boldSynth) m.weight = 700;
        return m;
    }

    FT_Face face() const { return shared->face; }
    // The face is shared by every size opened from its file; setting a size anew is skipped when
    // the face already has it, as it has for the glyphs of one text in one size.
    bool setSize() const
    {
        if (shared->pixelSize == pixelSize) return true;
        shared->pixelSize = FT_Set_Pixel_Sizes(face(), 0, FT_UInt(pixelSize)) == 0 ? pixelSize : 0;
        return shared->pixelSize != 0;
    }
    FT_Pos emboldenStrength() const
    {
        return FT_MulFix(face()->units_per_EM, face()->size->metrics.y_scale) / kEmboldenDivisor;
    }
    // Glyph gid's unhinted outline at the face's size, the synthesised styles applied, and its
    // linear advance in 16.16 pixels; nullptr when FreeType refuses it. The face's own reader
    // takes the glyphs it reads exactly (the same outline FreeType loads, without FreeType's
    // set-up, metrics and checks of every glyph); the rest, and all with throughFreeType, are
    // loaded by FreeType into the face's glyph slot.
    FT_Outline* load(FT_UInt gid, FT_Fixed& linearAdvance, bool throughFreeType = false) const
    {
        if (!setSize()) return nullptr;
        FT_Outline* o = nullptr;
        if (!throughFreeType && shared->glyphs && shared->glyphs->load(gid, face()->size->metrics, shared->read)) {
            o = &shared->read.outline;
            linearAdvance = shared->read.linearAdvance;
        } else {
            if (FT_Load_Glyph(face(), gid, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return nullptr;
            FT_GlyphSlot slot = face()->glyph;
            if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return nullptr;
            o = &slot->outline;
            linearAdvance = slot->linearHoriAdvance;
        }
        if (boldSynth) {
            const FT_Pos s = emboldenStrength();
            FT_Outline_EmboldenXY(o, s, s);
        }
        if (italicSynth) {
            FT_Matrix shear{0x10000, kObliqueShear, 0, 0x10000};
            FT_Outline_Transform(o, &shear);
        }
        return o;
    }
    // The shaper takes the characters' glyphs from the FreeType font of the face, as the outlines
    // do, and answers nothing for positions (NoPositionFuncs).
    FT_UInt verticalAlternate(uint32_t codepoint, FT_UInt gid) const
    {
        const auto [known, added] = shared->verticalGlyphs.try_emplace(codepoint, gid);
        if (!added) return known->second;
        if (!shared->shaper) {
            hb_font_t* glyphs = hb_ft_font_create_referenced(face());
            shared->shaper = hb_font_create_sub_font(glyphs);
            hb_font_destroy(glyphs);
            hb_font_set_funcs(shared->shaper, NoPositionFuncs(), nullptr, nullptr);
            shared->shapeBuffer = hb_buffer_create();
        }
        known->second = ShapeVertical(shared->shaper, shared->shapeBuffer, codepoint, gid);
        return known->second;
    }
};

TFontFace::TFontFace(std::unique_ptr<Impl> impl, std::string family) : impl_(std::move(impl)), family_(std::move(family)) {}
TFontFace::~TFontFace() = default;

std::unique_ptr<TFontFace> TFontFace::Open(const SFontRequest& request)
{
    if (request.pixelSize < 1 || request.pixelSize > kMaxFontPixelSize || request.family.empty()) return nullptr;
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    if (!st.ready()) return nullptr;
    FcPattern* pat = FcPatternCreate();
    if (!pat) return nullptr;
    FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
    FcPatternAddInteger(pat, FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pat, FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
    NameTheLanguage(pat);
    FcConfigSubstitute(nullptr, pat, FcMatchPattern);
    FcDefaultSubstitute(pat);
    FcResult res = FcResultNoMatch;
    FcPattern* m = FcFontMatch(nullptr, pat, &res);
    FcPatternDestroy(pat);
    if (!m) return nullptr;
    std::unique_ptr<TFontFace> result;
    int index = 0;
    const std::string file = PatternString(m, FC_FILE, 0);
    FcPatternGetInteger(m, FC_INDEX, 0, &index);
    // fontconfig always answers with some face; only the family asked for counts as installed.
    if (!file.empty() && PatternHasFamily(m, request.family)) {
        SSharedFace& shared = st.faces[{file, index}];
        if (!shared.face) {
            if (FT_New_Face(st.lib, file.c_str(), index, &shared.face) != 0) shared.face = nullptr;
            else shared.glyphs = CTrueTypeGlyphs::Open(file, index, shared.face);
        }
        if (shared.face && FT_IS_SCALABLE(shared.face)) {
            auto impl = std::make_unique<Impl>();
            impl->shared = &shared;
            impl->pixelSize = request.pixelSize;
            // fontconfig's answer may already pretend a missing style; the face's own flags
            // say what the file holds.
            impl->boldSynth = request.bold && !FaceIsBold(shared.face);
            impl->italicSynth = request.italic && !(shared.face->style_flags & FT_STYLE_FLAG_ITALIC);
            if (impl->setSize()) result.reset(new TFontFace(std::move(impl), request.family));
        }
    }
    FcPatternDestroy(m);
    return result;
}

bool TFontFace::hasChar(uint32_t codepoint) const
{
    std::lock_guard<std::mutex> lock(State().mu);
    if (State().disabled) return false;
    return impl_->glyphIndex(codepoint) != 0;
}

bool TFontFace::metrics(SFaceMetrics& m) const
{
    std::lock_guard<std::mutex> lock(State().mu);
    if (State().disabled) return false;
    if (!impl_->faceMetrics) impl_->faceMetrics = impl_->readMetrics();
    m = *impl_->faceMetrics;
    return true;
}

bool TFontFace::outline(uint32_t codepoint, bool vertical, SGlyphOutline& out, bool remember) const
{
    std::lock_guard<std::mutex> lock(State().mu);
    // The caller's curve buffer is kept, its curves too until the walk writes over them: glyph
    // after glyph then reuses one allocation without clearing it first. Only a glyph with an
    // outline keeps any.
    std::vector<SFontCubic> curves = std::move(out.curves);
    out = SGlyphOutline{};
    out.curves = std::move(curves);
    if (State().disabled) {
        out.curves.clear();
        return false;
    }
    for (const Impl::SRecentOutline& r : impl_->recent)
        if (r.used && r.codepoint == codepoint && r.vertical == vertical) {
            out = r.outline;
            return r.ok;
        }
    const bool ok = takeOutline(codepoint, vertical, out);
    if (out.empty) out.curves.clear();
    if (!remember) return ok;
    Impl::SRecentOutline& r = impl_->recent[impl_->nextRecent++ % Impl::kRecentOutlines];
    r.used = true;
    r.codepoint = codepoint;
    r.vertical = vertical;
    r.ok = ok;
    r.outline = out;
    return ok;
}

bool TFontFace::takeOutline(uint32_t codepoint, bool vertical, SGlyphOutline& out) const
{
    FT_UInt gid = impl_->glyphIndex(codepoint);
    if (gid == 0) return false;
    if (vertical) gid = impl_->verticalAlternate(codepoint, gid);
    FT_Fixed linearAdvance = 0;
    const FT_Outline* o = impl_->load(gid, linearAdvance);
    if (!o) return false;
    out.advance = float(linearAdvance) / 65536.0f;
    if (impl_->boldSynth) out.advance += float(impl_->emboldenStrength()) / kF26Dot6;
    if (o->n_points == 0) return true;
    SPointBoxes boxes;
    SFontPoint min, max;
    // A refused outline leaves out.empty set: the caller drops the curves.
    if (!DecomposeOutline(*o, out.curves, boxes) || !OutlineBounds(*o, boxes, min, max)) return false;
    out.empty = out.curves.empty();
    if (!out.empty) {
        out.xMin = min.x;
        out.yMin = min.y;
        out.xMax = max.x;
        out.yMax = max.y;
    }
    return true;
}

bool TFontFace::renderReference(uint32_t codepoint, SGlyphBitmap& out) const
{
    std::lock_guard<std::mutex> lock(State().mu);
    out = SGlyphBitmap{};
    if (State().disabled) return false;
    const FT_UInt gid = impl_->glyphIndex(codepoint);
    FT_Fixed linearAdvance = 0;
    // FreeType's rendering draws what its own loading put in the glyph slot.
    if (gid == 0 || !impl_->load(gid, linearAdvance, true)) return false;
    FT_GlyphSlot slot = impl_->face()->glyph;
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return false;
    const FT_Bitmap& bm = slot->bitmap;
    out.width = int32_t(bm.width);
    out.rows = int32_t(bm.rows);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.coverage.resize(size_t(out.width) * size_t(out.rows));
    for (int32_t y = 0; y < out.rows; ++y) {
        const unsigned char* row = bm.pitch >= 0 ? bm.buffer + ptrdiff_t(y) * bm.pitch
                                                 : bm.buffer + ptrdiff_t(out.rows - 1 - y) * -bm.pitch;
        std::copy(row, row + out.width, out.coverage.begin() + ptrdiff_t(y) * out.width);
    }
    return true;
}

bool FontFamilyInstalled(const std::string& family, uint8_t charset)
{
    if (family.empty()) return false;
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    if (st.disabled) return false;
    const auto key = std::make_pair(family, int(CharsetLanguage(charset)[0] ? charset : -1));
    if (auto it = st.installed.find(key); it != st.installed.end()) return it->second;
    bool found = false;
    if (st.ready()) {
        FcPattern* pat = FcPatternCreate();
        FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
        if (pat && os) {
            FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
            const char* lang = CharsetLanguage(charset);
            if (lang[0]) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
            if (FcFontSet* fs = FcFontList(nullptr, pat, os)) {
                found = fs->nfont > 0;
                FcFontSetDestroy(fs);
            }
        }
        if (os) FcObjectSetDestroy(os);
        if (pat) FcPatternDestroy(pat);
    }
    st.installed[key] = found;
    return found;
}

std::string BestFamilyWithChar(uint32_t codepoint)
{
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    if (st.disabled) return {};
    if (auto it = st.bestWithChar.find(codepoint); it != st.bestWithChar.end()) return it->second;
    std::string best;
    if (st.ready()) {
        FcPattern* pat = FcPatternCreate();
        FcCharSet* cs = FcCharSetCreate();
        if (pat && cs && FcCharSetAddChar(cs, codepoint)) {
            FcPatternAddCharSet(pat, FC_CHARSET, cs);
            FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
            NameTheLanguage(pat);
            FcConfigSubstitute(nullptr, pat, FcMatchPattern);
            FcDefaultSubstitute(pat);
            FcResult res = FcResultNoMatch;
            if (FcFontSet* fs = FcFontSort(nullptr, pat, FcFalse, nullptr, &res)) {
                for (int i = 0; i < fs->nfont && best.empty(); ++i) {
                    FcCharSet* has = nullptr;
                    FcBool scalable = FcFalse;
                    if (FcPatternGetCharSet(fs->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has) continue;
                    if (FcPatternGetBool(fs->fonts[i], FC_SCALABLE, 0, &scalable) != FcResultMatch || !scalable) continue;
                    if (FcCharSetHasChar(has, codepoint)) best = PatternString(fs->fonts[i], FC_FAMILY, 0);
                }
                FcFontSetDestroy(fs);
            }
        }
        if (cs) FcCharSetDestroy(cs);
        if (pat) FcPatternDestroy(pat);
    }
    st.bestWithChar[codepoint] = best;
    return best;
}

std::vector<std::string> ListFontFamilies(uint8_t charset)
{
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    std::vector<std::string> out;
    if (!st.ready()) return out;
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (pat && os) {
        FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
        const char* lang = CharsetLanguage(charset);
        if (lang[0]) FcPatternAddString(pat, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
        if (FcFontSet* fs = FcFontList(nullptr, pat, os)) {
            for (int i = 0; i < fs->nfont; ++i) {
                // A face may carry several family names (localised ones): the first is its own.
                std::string f = PatternString(fs->fonts[i], FC_FAMILY, 0);
                if (!f.empty()) out.push_back(std::move(f));
            }
            FcFontSetDestroy(fs);
        }
    }
    if (os) FcObjectSetDestroy(os);
    if (pat) FcPatternDestroy(pat);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

bool DecomposeRawOutline(const SRawOutline& raw, bool reference, std::vector<SFontCubic>& out, SRawBounds& bounds)
{
    out.clear();
    bounds = {};
    if (raw.tags.size() != raw.points.size()) return false;
    std::vector<FT_Vector> points;
    for (const auto& [x, y] : raw.points) points.push_back({x, y});
    std::vector<char> tags = raw.tags;
    std::vector<short> contours = raw.contours;
    FT_Outline o{};
    o.n_points = short(points.size());
    o.n_contours = short(contours.size());
    o.points = points.data();
    o.tags = tags.data();
    o.contours = contours.data();
    if (FT_Outline_Check(&o) != 0) return false;
    if (reference) {
        FT_BBox bb;
        if (!DecomposeOutlineReference(o, out) || FT_Outline_Get_BBox(&o, &bb) != 0) return false;
        bounds = {float(bb.xMin) / kF26Dot6, float(bb.yMin) / kF26Dot6, float(bb.xMax) / kF26Dot6,
                  float(bb.yMax) / kF26Dot6};
        return true;
    }
    SPointBoxes boxes;
    SFontPoint min, max;
    if (!DecomposeOutline(o, out, boxes) || !OutlineBounds(o, boxes, min, max)) return false;
    bounds = {min.x, min.y, max.x, max.y};
    return true;
}

SVerticalCheck CheckVerticalAlternatesForTest(const SFontRequest& request)
{
    SVerticalCheck check;
    const std::unique_ptr<TFontFace> face = TFontFace::Open(request);
    if (!face) return check;
    std::lock_guard<std::mutex> lock(State().mu);
    const FT_Face f = face->impl_->face();
    // Every character shaped by the program's shaper first, then answered from what it kept.
    face->impl_->shared->verticalGlyphs.clear();
    hb_font_t* plain = hb_ft_font_create_referenced(f);
    FT_UInt gid = 0;
    for (FT_ULong c = FT_Get_First_Char(f, &gid); gid != 0; c = FT_Get_Next_Char(f, c, &gid)) {
        const FT_UInt ours = face->impl_->verticalAlternate(uint32_t(c), gid);
        const FT_UInt kept = face->impl_->verticalAlternate(uint32_t(c), gid);
        hb_buffer_t* fresh = hb_buffer_create();
        const FT_UInt theirs = ShapeVertical(plain, fresh, uint32_t(c), gid);
        hb_buffer_destroy(fresh);
        ++check.chars;
        check.substituted += theirs != gid;
        check.mismatches += ours != theirs || kept != theirs;
    }
    hb_font_destroy(plain);
    return check;
}

SOutlineCheck CheckFaceOutlinesForTest(const SFontRequest& request)
{
    SOutlineCheck check;
    const std::unique_ptr<TFontFace> face = TFontFace::Open(request);
    if (!face) return check;
    std::lock_guard<std::mutex> lock(State().mu);
    std::vector<SFontCubic> ours, theirs;
    for (FT_UInt gid = 0; gid < FT_UInt(face->impl_->face()->num_glyphs); ++gid) {
        FT_Fixed linearAdvance = 0;
        const FT_Outline* loaded = face->impl_->load(gid, linearAdvance);
        if (!loaded) continue;
        const FT_Outline& o = *loaded;
        if (o.n_points == 0) continue;
        ++check.glyphs;
        SPointBoxes boxes;
        SFontPoint min, max;
        FT_BBox bb{};
        ours.clear();
        theirs.clear();
        const bool ok = DecomposeOutline(o, ours, boxes) && OutlineBounds(o, boxes, min, max);
        const bool refOk = DecomposeOutlineReference(o, theirs) && FT_Outline_Get_BBox(const_cast<FT_Outline*>(&o), &bb) == 0;
        const FT_Vector lo{bb.xMin, bb.yMin}, hi{bb.xMax, bb.yMax};
        const SFontPoint refMin = Point(&lo), refMax = Point(&hi);
        check.boundsFromBoxes += ok && OnCurveBoxBounds(o, boxes);
        check.mismatches += ok != refOk || !ok || ours.size() != theirs.size() ||
                            std::memcmp(ours.data(), theirs.data(), ours.size() * sizeof(SFontCubic)) != 0 ||
                            min.x != refMin.x || min.y != refMin.y || max.x != refMax.x || max.y != refMax.y;
    }
    return check;
}

STrueTypeCheck CheckTrueTypeReadingForTest(const std::string& file, int index, int32_t pixelSize, bool bold, bool italic,
                                           unsigned firstGlyph, unsigned count, unsigned stride)
{
    STrueTypeCheck check;
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    if (!st.ready()) return check;
    SSharedFace shared;
    if (FT_New_Face(st.lib, file.c_str(), index, &shared.face) != 0) return check;
    shared.glyphs = CTrueTypeGlyphs::Open(file, index, shared.face);
    check.reader = shared.glyphs != nullptr;
    TFontFace::Impl impl;
    impl.shared = &shared;
    impl.pixelSize = pixelSize;
    impl.boldSynth = bold;
    impl.italicSynth = italic;
    struct STaken {
        bool ok = false;
        FT_Fixed advance = 0;
        std::vector<FT_Vector> points;
        std::vector<char> tags;
        std::vector<short> contours;
        std::vector<SFontCubic> curves;
        SFontPoint min, max;
        bool walked = false;
    };
    auto take = [&](FT_UInt gid, bool throughFreeType, STaken& t) {
        t = STaken{};
        const FT_Outline* o = impl.load(gid, t.advance, throughFreeType);
        t.ok = o != nullptr;
        if (!o) return false;
        t.points.assign(o->points, o->points + std::max<short>(o->n_points, 0));
        t.tags.assign(o->tags, o->tags + std::max<short>(o->n_points, 0));
        t.contours.assign(o->contours, o->contours + std::max<short>(o->n_contours, 0));
        SPointBoxes boxes;
        t.walked = o->n_points > 0 && DecomposeOutline(*o, t.curves, boxes) && OutlineBounds(*o, boxes, t.min, t.max);
        return o == &shared.read.outline;
    };
    auto same = [](const STaken& a, const STaken& b) {
        auto bytes = [](const auto& v, const auto& w) {
            return v.size() == w.size() && (v.empty() || std::memcmp(v.data(), w.data(), v.size() * sizeof(v[0])) == 0);
        };
        return a.ok == b.ok && a.advance == b.advance && bytes(a.points, b.points) && bytes(a.tags, b.tags) &&
               bytes(a.contours, b.contours) && a.walked == b.walked && bytes(a.curves, b.curves) &&
               std::memcmp(&a.min, &b.min, sizeof a.min) == 0 && std::memcmp(&a.max, &b.max, sizeof a.max) == 0;
    };
    const unsigned end = unsigned(std::min<uint64_t>(uint64_t(firstGlyph) + count, uint64_t(shared.face->num_glyphs) + 3));
    STaken ours, theirs;
    for (unsigned gid = firstGlyph; gid < end; gid += std::max(stride, 1u)) {
        check.read += take(gid, false, ours);
        take(gid, true, theirs);
        ++check.tried;
        check.glyphs += theirs.ok;
        check.mismatches += !same(ours, theirs);
    }
    shared.glyphs.reset();
    FT_Done_Face(shared.face);
    return check;
}

void SetFontLookupDisabledForTest(bool disabled)
{
    SFontState& st = State();
    std::lock_guard<std::mutex> lock(st.mu);
    st.disabled = disabled;
}

}  // namespace platform
