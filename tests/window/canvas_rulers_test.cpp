// Rulers and the grid on the canvas, headless: the grid-line choice of a snapped stroke and of a
// figure point, the angle constraints, ruler snapping, and the ruler tool's drag protocol on a real
// document whose recording must rebuild the same rulers when it is played.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "aids/ruler_lines.h"
#include "aids/ruler_pers.h"
#include "brush/stroke.h"
#include "brush/stroke_mngr5.h"
#include "document/paper.h"
#include "events/event_file.h"
#include "playback/play_paper.h"
#include "playback/render_mode_run.h"
#include "tools/sample_session.h"
#include "window/canvas_rulers.h"

namespace fs = std::filesystem;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Host : ICanvasRulerHost {
    TPaper* paper = nullptr;
    TViewGeometry view;
    uint8_t detail = tdPencil5, sub = tskDrawLocus;
    bool constrain = false, stroking = false;
    sSize cell{32, 32};
    uint32_t grid = 0x80FF0000u;
    int modified = 0, redraws = 0;

    TPaper* rulerPaper() const override { return paper; }
    const TViewGeometry& rulerView() const override { return view; }
    uint8_t rulerToolDetail() const override { return detail; }
    uint8_t rulerSubKind() const override { return sub; }
    bool constrainKeyDown() const override { return constrain; }
    bool rulerEventPlaying() const override { return false; }
    bool rulerStrokeRunning() const override { return stroking; }
    sSize gridCellSize() const override { return cell; }
    uint32_t gridColor() const override { return grid; }
    void rulerViewChanged(bool) override { ++redraws; }
    void rulerModified() override { ++modified; }
};

// A recording document of w x h with the five rulers of a new document, shown in a 400 x 300 view.
struct Canvas {
    std::string dir = (fs::temp_directory_path() / ("kestrova_cr_" + std::to_string(getpid()))).string();
    TPaper* paper = nullptr;
    std::unique_ptr<IRenderDocument> doc = CreatePaperRenderDocument(&paper);
    TStroke stroke{5};
    Host host;
    TCanvasRulers rulers{host};

    explicit Canvas(int32_t w = 800, int32_t h = 600, int32_t scale = kViewScale100)
    {
        fs::create_directories(dir);
        EXPECT_TRUE(BeginSampleDocument(*paper, stroke, "rulers", w, h));
        paper->setInitialtRuler();
        host.paper = paper;
        host.view.FPaperSize = {w, h};
        host.view.FViewportSize = {400, 300};
        host.view.ChangeZoom(scale);
        host.view.MoveToCenter();
        rulers.makeRulerImage({400, 300});
    }
    ~Canvas() { fs::remove_all(dir); }

    sPos viewOf(sFPos p) const
    {
        const sFPos v = host.view.PaperPos2ViewPos(p, 0);
        return {int32_t(std::lround(v.x)), int32_t(std::lround(v.y))};
    }
    void drag(sPos from, sPos to, SShiftState s = {})
    {
        rulers.rulerMouseMove(from);
        rulers.rulerLDown(s, from);
        const sPos mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
        rulers.rulerLHold(s, mid);
        rulers.rulerLHold(s, to);
        rulers.rulerLUp(s, to);
    }
};

// What a ruler list keeps, as bytes: per ruler its kind, title, opacity, visibility and body.
std::vector<uint8_t> RulerBytes(const TRulerMngr& m)
{
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    put32(uint32_t(m.count()));
    put32(uint32_t(m.activeIndex()));
    for (int32_t i = 0; i < m.count(); ++i) {
        const TRulerData& r = *m.getRulerData(i);
        out.push_back(r.rulerType());
        out.insert(out.end(), r.title().begin(), r.title().end());
        out.push_back(r.dens());
        out.push_back(r.visible());
        uint8_t body[kPersBodySize] = {};
        size_t n = 0;
        if (r.rulerType() == typeRulerParallel) {
            WriteParallelRecord(static_cast<const TParallelData&>(r).rulerData(), body);
            n = kParallelRecordSize;
        } else if (r.rulerType() == typeRulerRadiation) {
            WriteRadiantRecord(static_cast<const TRadiantData&>(r).rulerData(), body);
            n = kRadiantRecordSize;
        } else {
            static_cast<const TPerspectiveData&>(r).writeBody(body);
            n = kPersBodySize;
        }
        out.insert(out.end(), body, body + n);
    }
    return out;
}

// The live document's recording, rendered unattended: the played document's rulers.
std::vector<uint8_t> PlayedRulers(Canvas& c)
{
    const std::string path = c.dir + "/rulers.ke5";
    EXPECT_TRUE(ExportEventFile(path, c.doc->fileDocument(), true, 0, -1, true));
    SRenderOptions o;
    o.render = true;
    o.png = true;
    o.outDir = c.dir + "/out";
    fs::create_directories(o.outDir);
    TPaper* played = nullptr;
    auto doc = CreatePaperRenderDocument(&played);
    EXPECT_EQ(RunRenderMode(*doc, o, path).code, kRenderDone);
    return RulerBytes(*played->__getRulerMngr());
}

TEST(CanvasGrid, ThinnedGridLinesAndTheLineNearestThePointer)
{
    // Every (t + 1)-th line is drawn, starting at the first cell line of the visible box.
    EXPECT_EQ(TCanvasRulers::GridThinning(32, 1.0f), 0);
    EXPECT_EQ(TCanvasRulers::GridThinning(32, 0.0625f), 1);
    EXPECT_EQ(TCanvasRulers::GridThinning(25, 0.0625f), 2);
    EXPECT_EQ(TCanvasRulers::GridThinning(1, 0.03125f), 127);
    struct Case {
        float p;
        int32_t g, t, boxStart, size, want;
    };
    const Case cases[] = {
        {500, 32, 1, 300, 4000, 512},  // lines 320, 384, 448, 512: past half a step from 448
        {470, 32, 1, 300, 4000, 448},
        {500, 32, 0, 300, 4000, 512},  // unthinned: 480, past half a cell
        {495, 32, 0, 300, 4000, 480},
        {10, 32, 2, 33, 4000, 64},     // left of the first drawn line: that line
        {-50, 32, 0, 0, 4000, 0},
        {9000, 32, 0, 0, 4000, 4064},  // held within a cell or two past the paper
        {130, 25, 2, 1, 4000, 100},    // lines 25, 100, 175: 130 is nearest 100
    };
    for (const Case& c : cases)
        EXPECT_EQ(TCanvasRulers::GridLineNear(c.p, c.g, c.t, c.boxStart, c.size), c.want) << c.p << " t " << c.t;
}

TEST(CanvasGrid, EveryLineIsBlendedOnItsOwnSoACrossingTakesTwo)
{
    // Colour (opacity in the top byte) over white paper: a line pixel, and a crossing, where the
    // second line is blended over the first.
    struct Case {
        uint32_t colour, line, crossing;
    };
    const Case cases[] = {
        {0x80000000u, 0x7F7F7Fu, 0x3F3F3Fu},  // the default: black at 128
        {0x40000000u, 0xBFBFBFu, 0x8F8F8Fu},
        {0xFF000000u, 0x000000u, 0x000000u},
        {0x80FF0000u, 0xFF7F7Fu, 0xFF3F3Fu},
    };
    for (const Case& k : cases) {
        Canvas cv(800, 600);
        cv.host.grid = k.colour;
        cv.paper->SwitchVisibleGrid();
        TMTC vram(400, 300);
        vram.fillAll(0xFFFFFFFFu);
        cv.rulers.compose(vram, {0, 0, 400, 300});
        const sPos cross = cv.viewOf({224, 160});
        ASSERT_EQ(cross.x, 24);
        ASSERT_EQ(cross.y, 10);
        auto at = [&](int32_t x, int32_t y) { return vram.pixelAt(x, y)->all & 0xFFFFFFu; };
        EXPECT_EQ(at(cross.x, cross.y), k.crossing) << std::hex << k.colour;
        EXPECT_EQ(at(cross.x + 32, cross.y + 64), k.crossing) << std::hex << k.colour;
        EXPECT_EQ(at(cross.x, cross.y + 20), k.line) << std::hex << k.colour;
        EXPECT_EQ(at(cross.x + 20, cross.y), k.line) << std::hex << k.colour;
        EXPECT_EQ(at(cross.x + 1, cross.y + 1), 0xFFFFFFu) << std::hex << k.colour;
        EXPECT_EQ(at(cross.x - 1, cross.y + 20), 0xFFFFFFu) << std::hex << k.colour;
        // A repaint of part of the view blends the lines there once more over fresh paper only.
        for (int32_t y = 0; y < 40; ++y)
            for (int32_t x = 0; x < 40; ++x) vram.pixelAt(x, y)->all = 0xFFFFFFFFu;
        cv.rulers.compose(vram, {0, 0, 40, 40});
        EXPECT_EQ(at(cross.x, cross.y), k.crossing) << std::hex << k.colour;
        EXPECT_EQ(at(cross.x + 32, cross.y + 64), k.crossing) << std::hex << k.colour;
    }
}

TEST(CanvasGrid, FigurePointsSnapWithinTheTolerance)
{
    struct Case {
        int32_t scale;
        sFPos in;
        bool both;
        sFPos want;
    };
    const Case cases[] = {
        {kViewScale100, {68, 101}, true, {64, 96}},   // 4 and 5 from the lines: onto the crossing
        {kViewScale100, {70, 101}, true, {70, 96}},   // 6 from the vertical line: x kept
        {kViewScale100, {70, 110}, true, {70, 110}},  // both beyond 5: unchanged
        {kViewScale100, {70, 101}, false, {70, 96}},  // without both only the nearer line
        {2250, {90, 150}, true, {96, 160}},            // 6.25 %: tolerance 80 paper pixels
    };
    for (const Case& c : cases) {
        Canvas cv(800, 600, c.scale);
        cv.paper->SwitchVisibleGrid();
        sFPos p = c.in;
        cv.rulers.snapToGrid(p, c.both, false);
        EXPECT_EQ(p.x, c.want.x) << c.in.x << "," << c.in.y;
        EXPECT_EQ(p.y, c.want.y) << c.in.x << "," << c.in.y;
    }
}

TEST(CanvasGrid, AStrokeIsHeldOnTheLineItsFirstMoveChooses)
{
    Canvas cv(4000, 4000, 2250);  // 6.25 %: every second line of cell 32 is drawn
    cv.paper->SwitchVisibleGrid();
    cv.rulers.setSnapGrid(true);
    ASSERT_TRUE(cv.rulers.canSnapGrid());
    TMTC vram(400, 300);
    cv.rulers.compose(vram, {0, 0, 400, 300});
    ASSERT_EQ(cv.rulers.croppingXCnt(), 1);
    auto sample = [&](sPos v, sFPos& out) {
        out = cv.host.view.ViewPos2PaperPos(PointToFPos(v), 0);
        const bool ok = cv.rulers.snapGridLine(out, v);
        return ok;
    };
    sFPos p;
    EXPECT_FALSE(sample({200, 150}, p));  // the press only notes where the stroke starts
    EXPECT_FALSE(sample({203, 153}, p));  // within the first 24 squared pixels
    ASSERT_TRUE(sample({215, 152}, p));   // a horizontal first move: a horizontal line
    const sFPos at = cv.host.view.ViewPos2PaperPos({215, 152}, 0);
    sBox box = cv.host.view.ViewBox2PaperBox({0, 0, 400, 300}, 0);
    const int32_t want = TCanvasRulers::GridLineNear(at.y, 32, 1, std::max(box.y, 1), 4000);
    EXPECT_EQ(p.y, float(want));
    EXPECT_EQ(int32_t(want - (std::max(box.y, 1) + 31) / 32 * 32) % 64, 0);  // a drawn line
    EXPECT_EQ(cv.rulers.snapBeginPos().y, float(want));
    cv.host.stroking = true;
    ASSERT_TRUE(sample({260, 190}, p));
    EXPECT_EQ(p.y, float(want));
    cv.rulers.setSnapEnd();
    cv.host.stroking = false;
    // Exactly diagonal is not horizontal: a vertical line.
    EXPECT_FALSE(sample({100, 100}, p));
    ASSERT_TRUE(sample({110, 110}, p));
    const float x = p.x;
    cv.host.stroking = true;
    ASSERT_TRUE(sample({180, 120}, p));
    EXPECT_EQ(p.x, x);
}

TEST(CanvasGrid, DragDirectionAndAngleConstraints)
{
    EXPECT_TRUE(TCanvasRulers::IsHorizontalDrag({0, 0}, {10, 3}, 0, false));
    EXPECT_FALSE(TCanvasRulers::IsHorizontalDrag({0, 0}, {10, 10}, 0, false));
    EXPECT_FALSE(TCanvasRulers::IsHorizontalDrag({0, 0}, {0, -7}, 0, false));
    EXPECT_TRUE(TCanvasRulers::IsHorizontalDrag({0, 0}, {-9, 2}, 0, false));
    // A view turned a quarter: what looks horizontal runs down the paper.
    EXPECT_FALSE(TCanvasRulers::IsHorizontalDrag({0, 0}, {10, 3}, float(kPi / 2), false));

    struct Turn {
        double deg, want;
    };
    for (const Turn t : {Turn{7, 0}, Turn{8, 15}, Turn{40, 45}, Turn{-7, 0}, Turn{-8, 345}, Turn{172, 165}, Turn{173, 180}}) {
        const double a = t.deg * kPi / 180.0;
        sFPos p1{float(100 + 50 * std::cos(a)), float(100 + 50 * std::sin(a))};
        TCanvasRulers::CorrectTo15Degrees({100, 100}, p1);
        double got = std::atan2(p1.y - 100.0, p1.x - 100.0) * 180.0 / kPi;
        if (got < -1e-3) got += 360.0;
        EXPECT_NEAR(got, t.want, 1e-3) << t.deg;
        EXPECT_NEAR(std::hypot(p1.x - 100.0, p1.y - 100.0), 50.0, 1e-3);
    }

    struct Diag {
        sFPos in, want;
    };
    for (const Diag d : {Diag{{13, 4}, {13, 13}}, Diag{{-2, 9}, {-9, 9}}, Diag{{5, -1}, {5, -5}}, Diag{{1, 1}, {1, 1}},
                         Diag{{0, -3}, {3, -3}}}) {
        sFPos p{d.in.x, d.in.y};
        TCanvasRulers::constrainDiagonal({0, 0}, p);
        EXPECT_EQ(p.x, d.want.x);
        EXPECT_EQ(p.y, d.want.y);
    }
}

TEST(CanvasRulerSnap, ParallelAndRadiatingRulersHoldTheStroke)
{
    Canvas cv;
    ASSERT_TRUE(cv.rulers.createRuler(typeRulerParallel, {400, 300}));
    ASSERT_TRUE(cv.paper->Rulers().eventParallelRulerEdit(cv.paper->__getRulerMngr()->activeIndex(), float(kPi / 6), false));
    ASSERT_TRUE(cv.rulers.canSnapRuler());
    cv.rulers.setRulerSnapBegin(200, 150);
    sFPos v{200, 150};
    EXPECT_FALSE(cv.rulers.snapPaint(v, true));  // not moved yet
    // A purely vertical first move begins snapping at once.
    v = {200, 190};
    ASSERT_TRUE(cv.rulers.snapPaint(v, true));
    const sFPos b = cv.rulers.snapBeginPos();
    // On the guide through the start.
    EXPECT_NEAR((v.x - b.x) * std::sin(kPi / 6) - (v.y - b.y) * std::cos(kPi / 6), 0.0, 1e-3);
    EXPECT_GT(std::hypot(v.x - b.x, v.y - b.y), 10.0);
    cv.rulers.setSnapEnd();
    // A drawn figure tool does not snap to a parallel ruler.
    cv.host.sub = tskDrawLine;
    EXPECT_FALSE(cv.rulers.canSnapRuler());
    cv.host.sub = tskDrawLocus;

    ASSERT_TRUE(cv.rulers.createRuler(typeRulerRadiation, {400, 300}));
    const sFPos centre = static_cast<TRadiantData*>(cv.paper->getActiveRulerData())->rulerData().pos;
    cv.rulers.setRulerSnapBegin(300, 100);
    v = {330, 160};
    ASSERT_TRUE(cv.rulers.snapPaint(v, true));
    const sFPos s0 = cv.rulers.snapBeginPos();
    // On the ray from the centre through the start.
    const double cross = double(s0.x - centre.x) * (v.y - centre.y) - double(s0.y - centre.y) * (v.x - centre.x);
    EXPECT_NEAR(cross / std::hypot(s0.x - centre.x, s0.y - centre.y), 0.0, 1e-2);
    cv.rulers.setSnapEnd();
}

TEST(CanvasRulerSnap, AStrokeSnapsToAVanishingLine)
{
    Canvas cv;
    ASSERT_TRUE(cv.rulers.createRuler(typeRulerPersTwo, {400, 300}));
    auto* p = static_cast<TPerspectiveData*>(cv.paper->getActiveRulerData());
    const sFPos vp = p->FVanishingPoints[0].vanishingPoint.pos;
    const sPos start{150, 200};
    const sFPos s = cv.host.view.ViewPos2PaperPos(PointToFPos(start), 0);
    cv.rulers.setRulerSnapBegin(float(start.x), float(start.y));
    // Moving roughly towards the first vanishing point picks its guide.
    const sFPos dir{vp.x - s.x, vp.y - s.y};
    const double len = std::hypot(dir.x, dir.y);
    sFPos v{float(start.x + 40 * dir.x / len + 3), float(start.y + 40 * dir.y / len - 2)};
    ASSERT_TRUE(cv.rulers.snapPaint(v, true));
    const double cross = double(v.x - s.x) * (vp.y - s.y) - double(v.y - s.y) * (vp.x - s.x);
    EXPECT_NEAR(cross / len, 0.0, 0.5);
    EXPECT_EQ(cv.paper->getStrokeMngr5().getInterpolateType(), iptLinear);
    cv.rulers.setSnapEnd();
}

TEST(CanvasRulerEdit, PerspectiveHandlesFollowTheirModifierRules)
{
    Canvas cv;
    ASSERT_TRUE(cv.rulers.createRuler(typeRulerPersTwo, {400, 300}));
    cv.host.detail = tdRuler;
    cv.rulers.makeRulerImage({400, 300});
    auto* p = static_cast<TPerspectiveData*>(cv.paper->getActiveRulerData());
    const int undoBefore = cv.paper->__getEventMngr() ? 0 : 0;
    (void)undoBefore;

    // A vanishing point stays on the horizon.
    const sFPos v0 = p->FVanishingPoints[0].vanishingPoint.pos;
    const sPos at = cv.viewOf(v0);
    cv.drag(at, {at.x - 30, at.y + 25});
    const sFPos v1 = p->FVanishingPoints[0].vanishingPoint.pos;
    EXPECT_NE(v1.x, v0.x);
    EXPECT_NEAR(v1.y, v0.y, 0.01);  // the horizon is level
    EXPECT_EQ(cv.host.modified, 2);  // the creation and the drag

    // The eye point moves the whole construction; with Shift the move stays on an axis.
    const sFPos e0 = p->FEyeLevel.movePoint.pos;
    SShiftState shift;
    shift.shift = true;
    cv.drag(cv.viewOf(e0), {cv.viewOf(e0).x + 40, cv.viewOf(e0).y + 6}, shift);
    const sFPos e1 = p->FEyeLevel.movePoint.pos;
    EXPECT_TRUE(e1.x == e0.x || e1.y == e0.y) << e1.x << "," << e1.y;
    EXPECT_NE(e1.x, e0.x);

    // A floor corner with Ctrl alone takes the other edit command; released where it was
    // pressed nothing is recorded.
    const std::vector<uint8_t> before = RulerBytes(*cv.paper->__getRulerMngr());
    SShiftState ctrl;
    ctrl.ctrl = true;
    const sPos f = cv.viewOf(p->FGridPoint.floorPoint3.pos);
    cv.rulers.rulerMouseMove(f);
    cv.rulers.rulerLDown(ctrl, f);
    cv.rulers.rulerLHold(ctrl, {f.x + 9, f.y});
    cv.rulers.rulerLUp(ctrl, f);
    EXPECT_EQ(RulerBytes(*cv.paper->__getRulerMngr()), before);
    cv.drag(f, {f.x + 12, f.y + 5}, ctrl);
    EXPECT_NE(RulerBytes(*cv.paper->__getRulerMngr()), before);
    SShiftState alt;
    alt.alt = true;
    const sPos h1 = cv.viewOf(p->FGridPoint.heightPoint1.pos);
    cv.drag(h1, {h1.x + 3, h1.y - 20}, alt);

    EXPECT_EQ(PlayedRulers(cv), RulerBytes(*cv.paper->__getRulerMngr()));
}

TEST(CanvasRulerEdit, RotationResetAndViewHandlesReplayAsEdited)
{
    // A turned, zoomed view: the handles kept at a screen distance differ from the document's.
    Canvas cv(800, 600, 72000);
    cv.host.view.SetViewDegree(-20.0f);
    cv.host.view.MoveToCenter();
    ASSERT_TRUE(cv.rulers.createRuler(typeRulerPersTwo, {400, 300}));
    cv.host.detail = tdRuler;
    cv.rulers.makeRulerImage({400, 300});
    auto* p = static_cast<TPerspectiveData*>(cv.paper->getActiveRulerData());
    ASSERT_TRUE(cv.paper->Rulers().eventPersRot(cv.paper->__getRulerMngr()->activeIndex(), 0.3f, true));
    cv.rulers.makeRulerImage({400, 300});

    // The horizon level handle lies beside the eye point on the screen.
    p->calcRelativeControlPoint();
    const sFPos hl = p->FViewGridPoint.horizonLevel.pos;
    const sPos hv{int32_t(std::lround(hl.x)), int32_t(std::lround(hl.y))};
    cv.rulers.rulerMouseMove(hv);
    cv.rulers.rulerLDown({}, hv);
    cv.rulers.rulerLHold({}, {hv.x + 4, hv.y + 30});
    const sFPos preview = p->FTmpEyeLevel.movePoint.pos;
    cv.rulers.rulerLUp({}, {hv.x + 4, hv.y + 30});
    // The ruler lands where the drag showed it.
    EXPECT_NEAR(p->FEyeLevel.movePoint.pos.x, preview.x, 1e-2);
    EXPECT_NEAR(p->FEyeLevel.movePoint.pos.y, preview.y, 1e-2);
    cv.rulers.makeRulerImage({400, 300});
    p->calcRelativeControlPoint();
    const sFPos gl = p->FViewGridPoint.groundLevel.pos;
    const sPos gv{int32_t(std::lround(gl.x)), int32_t(std::lround(gl.y))};
    cv.drag(gv, {gv.x - 3, gv.y + 18});
    EXPECT_EQ(PlayedRulers(cv), RulerBytes(*cv.paper->__getRulerMngr()));

    // A double click on a horizon rotation handle levels it, as an undoable recorded edit.
    cv.rulers.makeRulerImage({400, 300});
    p->calcRelativeControlPoint();
    const sFPos r1 = p->FViewEyeLevel.rotPoint1.pos;
    const sPos rv{int32_t(std::lround(r1.x)), int32_t(std::lround(r1.y))};
    cv.rulers.rulerMouseMove(rv);
    ASSERT_NE(p->FEyeLevel.angle, 0.0f);
    SShiftState dbl;
    dbl.dbl = true;
    cv.rulers.rulerDblClk(dbl, rv);
    EXPECT_EQ(p->FEyeLevel.angle, 0.0f);
    EXPECT_EQ(PlayedRulers(cv), RulerBytes(*cv.paper->__getRulerMngr()));
    sRect rect;
    udUpdateType ut = 0;
    ASSERT_TRUE(cv.paper->eventLayerUndo(cv.paper->getActiveFlow(), cv.paper->ActiveLayer(), rect, ut));
    EXPECT_FLOAT_EQ(p->FEyeLevel.angle, 0.3f);
}

TEST(CanvasRulerEdit, ParallelAndRadiatingDragsAreRecorded)
{
    Canvas cv;
    ASSERT_TRUE(cv.rulers.createRuler(typeRulerParallel, {400, 300}));
    auto* par = static_cast<TParallelData*>(cv.paper->getActiveRulerData());
    // A drag sets the angle; with the constraint key it takes 15-degree steps.
    cv.host.constrain = true;
    cv.drag({100, 100}, {200, 140});
    EXPECT_NEAR(par->rulerData().angle, float(kPi / 12), 1e-5);
    sPos d0, d1;
    EXPECT_FALSE(cv.rulers.dragLine(d0, d1));
    cv.host.constrain = false;
    cv.drag({100, 100}, {130, 160});
    EXPECT_NEAR(par->rulerData().angle, std::atan2(60.0f, 30.0f), 1e-4);
    cv.rulers.rulerDblClk({}, {0, 0});
    EXPECT_EQ(par->rulerData().angle, 0.0f);

    ASSERT_TRUE(cv.rulers.createRuler(typeRulerRadiation, {400, 300}));
    cv.drag({100, 100}, {250, 60});
    const sFPos c = static_cast<TRadiantData*>(cv.paper->getActiveRulerData())->rulerData().pos;
    const sFPos want = cv.host.view.ViewPos2PaperPos({250, 60}, 0);
    EXPECT_EQ(c.x, want.x);
    EXPECT_EQ(c.y, want.y);
    EXPECT_EQ(PlayedRulers(cv), RulerBytes(*cv.paper->__getRulerMngr()));
}

TEST(CanvasRulerOverlay, MixesAtTheRulersOpacityWhileTheGridSitsBeneath)
{
    Canvas cv;
    ASSERT_TRUE(cv.rulers.createRuler(typeRulerParallel, {400, 300}));
    cv.paper->SwitchVisibleGrid();
    TMTC vram(400, 300);
    vram.fillAll(0xFF000000u);
    cv.rulers.viewChanged();
    cv.rulers.compose(vram, {0, 0, 400, 300});
    // A ruler line pixel: the colour laid over black at the ruler's opacity (153 of 255).
    const TMTC& ov = cv.rulers.rulerImage();
    int32_t lx = -1, ly = -1;
    for (int32_t y = 0; y < 300 && lx < 0; ++y)
        for (int32_t x = 0; x < 400 && lx < 0; ++x)
            if (ov.pixelAt(x, y)->A == 255) lx = x, ly = y;
    ASSERT_GE(lx, 0);
    const sBGRA o = *ov.pixelAt(lx, ly);
    const sBGRA v = *vram.pixelAt(lx, ly);
    EXPECT_EQ(v.R, (o.R * 153u + 127u) / 255u);
    EXPECT_EQ(v.A, 255);
    // Outside the box nothing is touched.
    TMTC part(400, 300);
    part.fillAll(0xFF000000u);
    cv.rulers.compose(part, {0, 0, 10, 10});
    for (int32_t y = 10; y < 300; ++y)
        for (int32_t x = 10; x < 400; ++x) ASSERT_EQ(part.pixelAt(x, y)->all, 0xFF000000u);
}

}  // namespace
