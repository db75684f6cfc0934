/*
 * Lays the edited text out cell by cell and answers geometry questions about it: the caret, the
 * display rectangle, the selection boxes, the input-method marks and the cell under a mouse point.
 * Most answers come from walk, which moves a pen through the text and hands each cell to a
 * visitor, while caretFromPoint runs its own loops. Line heights come from nextLineHeight and
 * lineMetricsAt. The results go back to the caller or into the caret and display fields of the
 * state s_, so the origin, the list and the current font metrics must be set before a call.
 */
#include "aids/text_editor_geometry.h"

#include <algorithm>

namespace {

constexpr char16_t kCR = 13;
constexpr char16_t kLF = 10;
constexpr uint32_t kClauseTargetColor = 0xFFFFFFFFu;
constexpr uint32_t kClauseOtherColor = 0xFF444444u;
// Clause marks are drawn this far inside the clause's ends and this thick.
constexpr int32_t kClauseInset = 2;

// A null cell or one without font data measures as zero, so callers need no null checks. The
// fallback is static because a reference to it is returned.
const TEXTMETRICW& Metrics(const TEditTextData* c)
{
    static const TEXTMETRICW none{};
    return c && c->FFontData ? c->FFontData->FTextInfo : none;
}

const GLYPHMETRICS& Glyph(const TEditTextData* c)
{
    static const GLYPHMETRICS none{};
    return c && c->FFontData ? c->FFontData->FGlyphInfo : none;
}

int32_t Leading(const TEditTextData* c)
{
    return c ? c->FStyleData.leading : 0;
}

int32_t Kerning(const TEditTextData* c)
{
    return c ? c->FStyleData.kerning : 0;
}

// Input-method attributes 1 and 3 mark the clause being converted.
bool IsTargetClause(uint8_t attr)
{
    return attr == 1 || attr == 3;
}

bool Empty(const sRect& r)
{
    return r.x1 - r.x0 == 0 || r.y1 - r.y0 == 0;
}

// r must already hold a real box: uniting into {0, 0, 0, 0} would stretch the result to the
// document origin. Callers test Empty first and assign the first box instead.
void Unite(sRect& r, const sRect& b)
{
    r.x0 = std::min(r.x0, b.x0);
    r.y0 = std::min(r.y0, b.y0);
    r.x1 = std::max(r.x1, b.x1);
    r.y1 = std::max(r.y1, b.y1);
}

}  // namespace

struct TTextEditorGeometry::SPen {
    int32_t x = 0, y = 0;  // horizontal: the pen on the baseline; vertical: y is the character top
    int32_t R = 0;         // vertical: right edge of the current column
    int32_t W = 0;         // vertical: width of the current column
    int32_t D = 0;         // horizontal: largest descent of the line so far
    int32_t I = 0;         // vertical: largest internal leading of the column so far
    int32_t lineN = 0;     // line walk: height of the next line, taken when the line began
    bool stopped = false;  // the caret walk met an LF without a next line
};

const TEditTextData* TTextEditorGeometry::cell(int32_t i) const
{
    return s_.list ? s_.list->Items(i) : nullptr;
}

int32_t TTextEditorGeometry::count() const
{
    return s_.list ? s_.list->Count() : 0;
}

bool TTextEditorGeometry::isCR(int32_t i) const
{
    const TEditTextData* c = cell(i);
    return c && c->FCharacter == kCR;
}

bool TTextEditorGeometry::isLF(int32_t i) const
{
    const TEditTextData* c = cell(i);
    return c && c->FCharacter == kLF;
}

// Horizontally the box stands on the baseline: pen (100, 200), height 40, descent 10 and advance
// 30 give {100, 160, 130, 210}. In a column it hangs left from the right edge R and runs down by
// the advance.
sRect TTextEditorGeometry::cellBox(int32_t i, const SPen& p) const
{
    const int32_t h = cellHeight(i), d = Metrics(cell(i)).tmDescent, a = advance(i);
    return s_.list && s_.list->FVert ? sRect{p.R - h - d, p.y, p.R, p.y + a} : sRect{p.x, p.y - h, p.x + a, p.y + d};
}

int32_t TTextEditorGeometry::cellHeight(int32_t i) const
{
    return s_.list ? s_.list->getFontSize(i).y : 0;
}

// Stands in for a cell's height when the text is empty. With ascent 40, descent 10 and internal
// leading 8 it is 42 for a column and 40 for a line.
int32_t TTextEditorGeometry::currentHeight(bool vert) const
{
    const TEXTMETRICW& tm = s_.curFontMetrics;
    return vert ? tm.tmAscent + tm.tmDescent - tm.tmInternalLeading : tm.tmAscent;
}

int32_t TTextEditorGeometry::advance(int32_t i) const
{
    const TEditTextData* c = cell(i);
    const GLYPHMETRICS& gm = Glyph(c);
    const bool vert = s_.list && s_.list->FVert;
    return (vert ? gm.gmCellIncY : gm.gmCellIncX) + Kerning(c);
}

// Height of the line that follows the first LF at or after idx. With no LF ahead it falls back to
// the line idx itself is on, and it returns false for text of a single line. For the cells A CR LF
// B, both idx 0 and idx 3 measure the line of B.
bool TTextEditorGeometry::nextLineHeight(int32_t& h, int32_t idx, bool vert) const
{
    const int32_t n = count();
    if (!s_.list || idx < 0 || idx > n) return false;
    if (n == 0) {
        h = currentHeight(vert);
        return true;
    }
    idx = std::min(idx, n - 1);
    // idx opens an empty line here, which has no characters to measure, so it takes the height of
    // the LF before it. While selectRange is set this case is passed over and the search goes on
    // to the next break.
    if (idx > 0 && isLF(idx - 1) && isCR(idx) && !s_.selectRange) {
        h = cellHeight(idx - 1);
        return true;
    }
    if (idx == n - 1 && isLF(idx)) {
        h = cellHeight(idx);
        return true;
    }
    int32_t s = -1;
    for (int32_t i = idx; i < n && s < 0; ++i)
        if (isLF(i)) s = i + 1;
    for (int32_t i = idx - 1; i >= 0 && s < 0; --i)
        if (isLF(i)) s = i + 1;
    if (s < 0) return false;
    // The line after the break is empty, so it borrows the height of that LF. s is at least 1
    // here, which keeps s - 1 in range.
    if (s == n || isCR(s)) {
        h = cellHeight(s - 1);
        return true;
    }
    // The tallest cell sets the line height. The scan ends at a CR, so it relies on breaks being
    // stored as CR followed by LF. A line of zero height counts as a failure.
    int32_t m = 0;
    for (int32_t k = s; k < n && !isCR(k); ++k) m = std::max(m, cellHeight(k));
    h = m;
    return m > 0;
}

// Measures the whole line holding idx and reports where it starts. The search back includes idx
// itself, so an LF at idx selects the line after it. idx equal to the count means the last cell,
// which for text ending in LF gives the empty last line.
bool TTextEditorGeometry::lineMetricsAt(int32_t& height, int32_t& descent, bool vert, int32_t idx,
                                        int32_t& lineStart) const
{
    const int32_t n = count();
    if (!s_.list || idx < 0 || idx > n) return false;
    if (idx == n) idx = n - 1;
    int32_t s = 0;
    for (int32_t i = idx; i >= 1; --i)
        if (isLF(i)) {
            s = i + 1;
            break;
        }
    lineStart = s;
    // No cell lies on this line: either the text is empty and the current font measures it, or the
    // text ends in LF and the cell before that LF does.
    if (s == n) {
        if (n == 0) {
            height = currentHeight(vert);
            descent = s_.curSpaceMetrics.tmDescent;
        } else {
            const int32_t k = std::max(0, n - 2);
            height = cellHeight(k);
            descent = Metrics(cell(k)).tmDescent;
        }
        return true;
    }
    // An empty line takes its metrics from the LF before it, or from its own CR when it is the
    // first line.
    if (isCR(s)) {
        const int32_t k = s > 0 ? s - 1 : s;
        height = cellHeight(k);
        descent = Metrics(cell(k)).tmDescent;
        return true;
    }
    int32_t h = 0, d = 0;
    for (int32_t k = s; k < n && !isCR(k); ++k) {
        h = std::max(h, cellHeight(k));
        d = std::max(d, Metrics(cell(k)).tmDescent);
    }
    height = h;
    descent = d;
    return true;
}

template <class Visit>
TTextEditorGeometry::SPen TTextEditorGeometry::walk(EWalk kind, Visit visit) const
{
    const int32_t n = count();
    const bool vert = s_.list && s_.list->FVert;
    SPen p;
    // The origin is the left end of the first baseline for lines, but the top right corner of the
    // first column for vertical text.
    p.x = p.R = s_.dstPos.x;
    p.y = s_.dstPos.y;
    int32_t h = 0, d = 0, ls = 0;
    if (vert && kind != EWalk::Display && lineMetricsAt(h, d, true, 0, ls)) p.W = h;
    if (!vert && kind == EWalk::Line && !nextLineHeight(p.lineN, 0, false)) p.lineN = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TEditTextData* c = cell(i);
        const TEXTMETRICW& tm = Metrics(c);
        if (vert) {
            p.I = std::max(p.I, tm.tmInternalLeading);
            if (kind == EWalk::Display) p.W = std::max(p.W, cellHeight(i));
        } else {
            p.D = std::max(p.D, tm.tmDescent);
        }
        if (!visit(i, p)) return p;
        // A CR takes no room; the LF alone moves the pen to the next line.
        if (isCR(i)) continue;
        if (!isLF(i)) {
            if (vert) p.y += advance(i);
            else p.x += advance(i);
            continue;
        }
        int32_t N = 0;
        if (kind == EWalk::Line && !vert) {
            N = p.lineN;
        } else if (kind != EWalk::Line && !nextLineHeight(N, i, vert)) {
            // With no usable height for the next line the caret stays at the end of this one,
            // where the other kinds go on with a height of zero.
            if (kind == EWalk::Caret) {
                p.stopped = true;
                return p;
            }
            N = 0;
        }
        if (vert) {
            // Columns run from right to left. A column 40 wide with internal leading 5 and an LF
            // with leading 10 moves the right edge 55 to the left.
            p.R -= p.W + p.I + Leading(c);
            p.y = s_.dstPos.y;
            p.I = 0;
            if (kind == EWalk::Caret) p.W = N;
            else if (kind == EWalk::Display) p.W = 0;
            else p.W = lineMetricsAt(h, d, true, i + 1, ls) ? h : 0;
        } else {
            p.x = s_.dstPos.x;
            // From baseline to baseline: this line's descent, the next line's height and the
            // leading of the LF. Descent 10, height 40 and leading 5 move the pen down 55.
            p.y += p.D + N + Leading(c);
            p.D = 0;
            if (kind == EWalk::Line && !nextLineHeight(p.lineN, i + 1, false)) p.lineN = 0;
        }
    }
    return p;
}

// Stops the walk at idx, so the caret stands before that cell, or after the last one when idx
// equals the count. An index out of range leaves the old caret point. In a column the point is on
// the left edge.
void TTextEditorGeometry::updateCaretPos(int32_t idx)
{
    const int32_t n = count();
    if (!s_.list || idx < 0 || idx > n) return;
    const bool vert = s_.list->FVert;
    if (vert && n == 0) {
        s_.caretPos = {s_.dstPos.x - currentHeight(true), s_.dstPos.y};
        return;
    }
    const SPen p = walk(EWalk::Caret, [&](int32_t i, const SPen&) { return i < idx; });
    s_.caretPos = vert ? sPos{p.R - p.W, p.y} : sPos{p.x, p.y};
}

void TTextEditorGeometry::updateDisplayRect()
{
    if (!s_.list) return;
    const bool vert = s_.list->FVert;
    sRect r{0, 0, 0, 0};
    auto add = [&](const sRect& b) {
        if (Empty(r)) r = b;
        else Unite(r, b);
    };
    // A line break shows as a box one pixel wide (one plus its kerning tall in a column).
    auto breakBox = [&](int32_t i, const SPen& p) {
        const int32_t h = cellHeight(i), d = Metrics(cell(i)).tmDescent;
        return vert ? sRect{p.R - h - d, p.y, p.R, p.y + 1 + Kerning(cell(i))} : sRect{p.x, p.y - h, p.x + 1, p.y + d};
    };
    // Breaks count only before the first character, so that leading blank lines show in the
    // rectangle; later ones inside the text add nothing.
    bool seenChar = false;
    const SPen end = walk(EWalk::Display, [&](int32_t i, const SPen& p) {
        if (isCR(i)) return true;
        if (isLF(i)) {
            if (!seenChar) add(breakBox(i, p));
            return true;
        }
        seenChar = true;
        add(cellBox(i, p));
        return true;
    });
    const int32_t n = count();
    // Text ending in LF has an empty last line, and a thin box at the final pen brings that line
    // into the rectangle.
    if (n > 0 && isLF(n - 1)) add(breakBox(n - 1, end));
    s_.displayRect = r;
}

// Turns caretPos into the two ends of the caret stroke without recomputing it, so updateCaretPos
// or caretFromPoint must have run after the last change. The size comes from the cell before the
// caret, or the first cell at the start of the text. A caret at (100, 200) with height 40 and
// descent 10 runs from (100, 160) to (100, 210); in a column it lies across the column's width.
void TTextEditorGeometry::getCaretpos(sPos& sp, sPos& ep) const
{
    const int32_t n = count();
    const bool vert = s_.list && s_.list->FVert;
    int32_t h = currentHeight(vert), w = h, d = s_.curSpaceMetrics.tmDescent;
    if (n > 0 && s_.curIdx >= 0 && s_.curIdx <= n) {
        const int32_t k = std::max(0, s_.curIdx - 1);
        h = cellHeight(k);
        d = Metrics(cell(k)).tmDescent;
        int32_t ld = 0, ls = 0;
        if (!lineMetricsAt(w, ld, vert, k, ls)) w = h;
    }
    const sPos c = s_.caretPos;
    if (vert) {
        sp = {c.x - d, c.y};
        ep = {c.x + w, c.y};
    } else {
        sp = {c.x, c.y - h};
        ep = {c.x, c.y + d};
    }
}

// Gives one rectangle for each line that has selected characters. Selected breaks add no box, so a
// line holding nothing else gives none.
int32_t TTextEditorGeometry::getSelectRect(std::vector<sRect>& rects) const
{
    rects.clear();
    if (!s_.list || !s_.selectRange) return 0;
    const bool vert = s_.list->FVert;
    int32_t line = 0, lastLine = -1;
    walk(EWalk::Line, [&](int32_t i, const SPen& p) {
        if (isLF(i)) ++line;
        const TEditTextData* c = cell(i);
        if (!c || !c->FIsSelect || isCR(i) || isLF(i)) return true;
        const int32_t h = cellHeight(i), a = advance(i);
        sRect b = vert ? sRect{p.R - p.W - h / 10, p.y, p.R, p.y + a}
                       : sRect{p.x, p.y - h, p.x + a, p.y + Metrics(c).tmDescent};
        // Negative kerning can carry the pen back past the origin. The box is cut there, and the
        // next two lines keep its size from going negative.
        if (vert) b.y0 = std::max(b.y0, s_.dstPos.y);
        else b.x0 = std::max(b.x0, s_.dstPos.x);
        b.x1 = std::max(b.x1, b.x0);
        b.y1 = std::max(b.y1, b.y0);
        if (line != lastLine) {
            rects.push_back(b);
            lastLine = line;
        } else {
            Unite(rects.back(), b);
        }
        return true;
    });
    return int32_t(rects.size());
}

void TTextEditorGeometry::getImeClauseLine(std::vector<SImeClause>& clauses) const
{
    clauses.clear();
    const int32_t n = count();
    const std::vector<uint32_t>& off = s_.imeClause;
    if (!s_.list || off.size() < 2) return;
    // Offsets come from the input method: they must rise and the composition must lie in the text.
    const int32_t start = s_.imeStartIdx;
    if (start < 0 || start > n || off.back() > uint32_t(n - start)) return;
    for (size_t k = 1; k < off.size(); ++k)
        if (off[k] < off[k - 1]) return;
    struct SSpan {
        int32_t a, c;
    };
    std::vector<SSpan> spans;
    // Offsets mark half-open ranges, turned here into first and last cells: start 10 with offsets
    // 0, 2, 5 gives 10 to 11 and 12 to 14. Equal neighbours are an empty clause and are dropped,
    // since its last cell would come before its first.
    for (size_t k = 0; k + 1 < off.size(); ++k)
        if (off[k] < off[k + 1]) spans.push_back({start + int32_t(off[k]), start + int32_t(off[k + 1]) - 1});
    if (spans.empty()) return;
    const bool vert = s_.list->FVert;
    size_t next = 0;
    SImeClause cur;
    walk(EWalk::Line, [&](int32_t i, const SPen& p) {
        // The spans rise and do not overlap, so one walk serves them all. The visitor ends the
        // walk once next reaches the size, which keeps this index valid.
        const SSpan& sp = spans[next];
        const int32_t a = advance(i);
        if (i == sp.a) {
            if (vert) {
                cur.rect = {p.R, p.y + kClauseInset, p.R + kClauseInset, p.y + kClauseInset + a};
            } else {
                const int32_t y = p.y + Metrics(cell(i)).tmDescent;
                cur.rect = {p.x + kClauseInset, y, p.x + kClauseInset + a, y + kClauseInset};
            }
        }
        if (i == sp.c) {
            // The first cell fixed the start and this last cell fixes the end. For a clause of two
            // cells from x 100 to 160 the mark runs from 102 to 158.
            if (vert) cur.rect.y1 = std::max(p.y + a, cur.rect.y1) - kClauseInset;
            else cur.rect.x1 = std::max(p.x + a, cur.rect.x1) - kClauseInset;
            // The attribute of the clause's last character picks the colour; a missing one counts
            // as 0.
            const size_t attr = size_t(i - start);
            cur.col = getImeCharAttrCol(attr < s_.imeCharAttr.size() ? s_.imeCharAttr[attr] : 0);
            clauses.push_back(cur);
            ++next;
        }
        return next < spans.size();
    });
}

// Finds the first character of the clause being converted and gives its pen point on the baseline,
// or the left edge of its column. Without such a character it returns false and leaves pos alone.
bool TTextEditorGeometry::getImeCandidatePos(sPos& pos) const
{
    const int32_t n = count();
    const int32_t start = s_.imeStartIdx;
    if (!s_.list || start < 0 || start > n) return false;
    int32_t target = -1;
    for (size_t k = 0; k < s_.imeCharAttr.size() && start + int32_t(k) < n && target < 0; ++k)
        if (IsTargetClause(s_.imeCharAttr[k])) target = start + int32_t(k);
    if (target < 0) return false;
    const bool vert = s_.list->FVert;
    walk(EWalk::Line, [&](int32_t i, const SPen& p) {
        if (i != target) return true;
        pos = vert ? sPos{p.R - p.W, p.y} : sPos{p.x, p.y};
        return false;
    });
    return true;
}

bool TTextEditorGeometry::getImeCompositionRect(sRect& rect) const
{
    const int32_t n = count();
    const int32_t start = s_.imeStartIdx;
    if (!s_.list || start < 0 || start >= n) return false;
    const int32_t end = std::min(n, start + int32_t(s_.imeCharAttr.size()));
    int32_t from = start;
    while (from < end && !IsTargetClause(s_.imeCharAttr[size_t(from - start)])) ++from;
    // Without a clause being converted the rectangle covers the whole composition. Otherwise it
    // runs from the first such character to the end of the composition, not just to the end of
    // that clause.
    if (from == end) from = start;
    sRect r{0, 0, 0, 0};
    walk(EWalk::Display, [&](int32_t i, const SPen& p) {
        if (i >= end) return false;
        if (i >= from && !isCR(i) && !isLF(i)) {
            if (Empty(r)) r = cellBox(i, p);
            else Unite(r, cellBox(i, p));
        }
        return true;
    });
    if (Empty(r)) return false;
    // The clause marks are drawn just outside the characters: under a line, right of a column.
    if (s_.list->FVert) r.x1 += kClauseInset;
    else r.y1 += kClauseInset;
    rect = r;
    return true;
}

sBGRA TTextEditorGeometry::getImeCharAttrCol(uint8_t b)
{
    sBGRA c;
    c.all = IsTargetClause(b) ? kClauseTargetColor : kClauseOtherColor;
    return c;
}

// Sets both the caret index and its point from a mouse position. The loops keep a pen of their own
// because they need the descent of a whole line, or the left edge of a column, before its cells
// are tested.
void TTextEditorGeometry::caretFromPoint(const sPos& pos)
{
    if (!s_.list) return;
    const int32_t n = count();
    const bool vert = s_.list->FVert;
    auto place = [&](int32_t idx, sPos at) {
        s_.curIdx = idx;
        s_.caretPos = at;
    };
    auto toEnd = [&] {
        s_.curIdx = n;
        updateCaretPos(n);
    };
    int32_t h = 0, d = 0, ls = 0;
    if (!vert) {
        sPos pen = s_.dstPos;
        if (!lineMetricsAt(h, d, false, 0, ls)) d = 0;
        for (int32_t i = 0; i < n; ++i) {
            const TEditTextData* c = cell(i);
            if (isCR(i)) {
                // The point is level with this line but no character took it, so the caret goes to
                // the line's end, before the CR. The last line has no CR and is left to toEnd.
                if (pen.y - cellHeight(i) <= pos.y && pos.y <= pen.y + Metrics(c).tmDescent) return place(i, pen);
                continue;
            }
            if (isLF(i)) {
                int32_t N = 0;
                if (!nextLineHeight(N, i, false)) return toEnd();
                pen.x = s_.dstPos.x;
                pen.y += d + N + Leading(c);
                if (!lineMetricsAt(h, d, false, i + 1, ls)) d = 0;
                continue;
            }
            const int32_t a = Glyph(c).gmCellIncX, k = Kerning(c), L = Leading(c);
            // The point lies below this line, half of the leading included, so the cell only moves
            // the pen. With baseline 200, descent 10 and leading 6 the line reaches down to 213. A
            // point above the text is therefore tested against the first line.
            if (pos.y > pen.y + d + L / 2) {
                pen.x += a + k;
                continue;
            }
            // The nearer half decides: for a cell at 100 that is 30 wide without kerning, x 100 to
            // 115 puts the caret before it and 116 to 129 after it.
            if (pen.x <= pos.x && pos.x <= pen.x + a / 2) return place(i, pen);
            if (pen.x + a / 2 < pos.x && pos.x < pen.x + a + k) return place(i + 1, {pen.x + a + k, pen.y});
            pen.x += a + k;
        }
        return toEnd();
    }
    if (!lineMetricsAt(h, d, true, 0, ls)) h = 0;
    int32_t left = s_.dstPos.x - h, y = s_.dstPos.y;
    int32_t maxL = 0, maxI = 0, maxW = 0;
    for (int32_t i = 0; i < n; ++i) {
        const TEditTextData* c = cell(i);
        maxL = std::max(maxL, Leading(c));
        maxI = std::max(maxI, Metrics(c).tmInternalLeading);
        if (isCR(i)) {
            if (left <= pos.x && pos.x <= left + maxW) return place(i, {left, y});
            continue;
        }
        if (isLF(i)) {
            int32_t N = 0;
            if (!nextLineHeight(N, i, true)) return toEnd();
            // This loop follows the left edge, so the step takes the next column's width, not the
            // finished one's. From origin 500 with widths 40 and 30, internal leading 5 and
            // leading 10, the edge goes from 460 to 415.
            left -= N + maxI + maxL;
            y = s_.dstPos.y;
            maxL = maxI = 0;
            continue;
        }
        const int32_t a = Glyph(c).gmCellIncY, k = Kerning(c), L = Leading(c);
        // The point belongs to a column further left. Anything right of this limit is tested here,
        // so a point right of the text falls to the first column.
        if (pos.x < left - L / 2) {
            y += a + k;
            continue;
        }
        if (y <= pos.y && pos.y <= y + a / 2) return place(i, {left, y});
        if (y + a / 2 < pos.y && pos.y < y + a + k) return place(i + 1, {left, y + a + k});
        y += a + k;
        maxW = std::max(maxW, s_.list->getFontSize(i).x);
    }
    toEnd();
}
