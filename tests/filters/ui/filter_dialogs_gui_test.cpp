// The filter dialogs in their windows, answered as a user answers them: numbers typed, boxes
// checked, items chosen, colours picked and the lighting views dragged, then OK; the filter event
// recorded is read back from the document's stream and compared with what the controls give.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "brush/grad_mngr.h"
#include "brush/gradation.h"
#include "controls/color_model.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/list_view.h"
#include "controls/ui/num_edits.h"
#include "events/event_mngr.h"
#include "events/event_records.h"
#include "filters/core/filter_commands.h"
#include "filters/core/filter_records.h"
#include "filters/core/filter_replay.h"
#include "filters/ui/filter_dialog_source.h"
#include "filters/ui/filter_form.h"
#include "filters/ui/filter_widgets.h"
#include "filters/ui/levels_controls.h"
#include "platform/clock.h"
#include "tests/filters/filter_fixture.h"
#include "tests/qt_app.h"

namespace {

// One thing a user does in a dialog.
struct SStep {
    enum EKind { type, check, choose, row, click, color, drag, look } kind = click;
    QString name;
    QString text;              // typed
    int value = 0;             // checked (0, 1), the item or row chosen
    uint32_t bgra = 0;         // picked
    std::vector<QPoint> path;  // pressed at the first point, moved through the others, released
    std::function<void(QWidget& form)> inspect;  // what the dialog shows

    SStep(EKind k, const char* n) : kind(k), name(QString::fromLatin1(n)) {}
};
SStep Type(const char* name, const char* text)
{
    SStep s(SStep::type, name);
    s.text = QString::fromLatin1(text);
    return s;
}
SStep Check(const char* name, bool on)
{
    SStep s(SStep::check, name);
    s.value = on ? 1 : 0;
    return s;
}
// A radio button of a group or an item of a drop-down list.
SStep Choose(const char* name, int item)
{
    SStep s(SStep::choose, name);
    s.value = item;
    return s;
}
SStep Row(const char* name, int row)
{
    SStep s(SStep::row, name);
    s.value = row;
    return s;
}
SStep Click(const char* name) { return SStep(SStep::click, name); }
SStep Pick(const char* name, uint32_t bgra)
{
    SStep s(SStep::color, name);
    s.bgra = bgra;
    return s;
}
SStep Drag(const char* name, std::vector<QPoint> path)
{
    SStep s(SStep::drag, name);
    s.path = std::move(path);
    return s;
}

// A look at the dialog as it stands.
SStep Look(std::function<void(QWidget& form)> check)
{
    SStep s(SStep::look, "");
    s.inspect = std::move(check);
    return s;
}

void Do(QWidget& form, const SStep& s)
{
    if (s.kind == SStep::look) {
        s.inspect(form);
        return;
    }
    QWidget* w = form.findChild<QWidget*>(s.name);
    ASSERT_NE(w, nullptr) << s.name.toStdString();
    ASSERT_TRUE(w->isEnabled()) << s.name.toStdString();
    switch (s.kind) {
        case SStep::type:
            w->setFocus();
            static_cast<TNumEdit*>(w)->selectAll();
            QTest::keyClicks(w, s.text);
            QTest::keyClick(w, Qt::Key_Tab);
            break;
        case SStep::check:
            if (static_cast<QCheckBox*>(w)->isChecked() != (s.value != 0)) static_cast<QCheckBox*>(w)->click();
            break;
        case SStep::choose:
            if (auto* combo = qobject_cast<QComboBox*>(w)) combo->setCurrentIndex(s.value);
            else w->findChildren<QRadioButton*>().at(s.value)->click();
            break;
        case SStep::row: static_cast<TkVListView*>(w)->SelectItem(s.value, true); break;
        case SStep::click: static_cast<QPushButton*>(w)->click(); break;
        case SStep::color: {
            // What the colour picker hands back.
            TColorPickerValue v;
            TColor32 c;
            c.bgra = s.bgra | 0xFF000000u;
            Color32ToPickerValue(c, v);
            static_cast<TPickerColorCell*>(w)->setSelectColor(v);
            break;
        }
        case SStep::drag: {
            QTest::mousePress(w, Qt::LeftButton, {}, s.path.front());
            for (size_t i = 1; i < s.path.size(); ++i) {
                const QPoint p = s.path[i];
                QMouseEvent e(QEvent::MouseMove, p, w->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(w, &e);
            }
            // Where the button comes up does not matter; inside the control it raises no warning.
            QTest::mouseRelease(w, Qt::LeftButton, {}, s.path.front());
            break;
        }
        case SStep::look: break;
    }
    QApplication::processEvents();
}

// The next dialog that shows: the steps, then OK.
void AnswerDialog(std::vector<SStep> steps)
{
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [poll, steps, tries = 0]() mutable {
        auto* form = dynamic_cast<TFormFilter*>(QApplication::activeModalWidget());
        if (!form && ++tries < 2000) return;
        poll->stop();
        poll->deleteLater();
        if (!form) {
            ADD_FAILURE() << "no dialog was shown";
            return;
        }
        QApplication::processEvents();
        for (const SStep& s : steps) {
            Do(*form, s);
            if (::testing::Test::HasFatalFailure()) break;
        }
        QTest::mouseClick(form->ButtonOK(), Qt::LeftButton);
    });
    poll->start();
}

// The last filter event of the stream after from.
struct SRecorded {
    uint8_t group = 0, code = 0;
    std::vector<uint8_t> payload;

    // A filter of words: layer and mask, then the words.
    std::vector<uint32_t> words() const
    {
        std::vector<uint32_t> w;
        for (size_t i = 4; i + 4 <= payload.size(); i += 4)
            w.push_back(uint32_t(payload[i]) | uint32_t(payload[i + 1]) << 8 | uint32_t(payload[i + 2]) << 16 |
                        uint32_t(payload[i + 3]) << 24);
        return w;
    }
    // A filter of a block: the header record, then the block.
    SEvFilterComplex header() const
    {
        SEvFilterComplex h;
        EXPECT_TRUE(DecodeRecord(payload.data(), payload.size(), h));
        return h;
    }
    const uint8_t* block() const { return payload.data() + SEvFilterComplex::kSize; }
    size_t blockSize() const
    {
        return payload.size() > SEvFilterComplex::kSize ? payload.size() - SEvFilterComplex::kSize : 0;
    }
};

SRecorded LastFilterEvent(const CEventMngr& m, uint32_t from)
{
    SRecorded out;
    for (uint32_t p = from; p + 2 <= m.getCurLength();) {
        uint8_t h[2];
        m.readAt(p, h, 2);
        const int64_t len = m.getPacketLength({h[0], h[1]}, p + 2);
        if (len < 0) break;
        if (h[0] >= 32 && h[0] <= 38) {
            out = {h[0], h[1], std::vector<uint8_t>(size_t(len))};
            m.readAt(p + 2, out.payload.data(), uint32_t(len));
        }
        p += 2 + uint32_t(len);
    }
    return out;
}

// What the Part's arithmetic gives for an angle: degrees x pi / 180 rounded once to Single.
float Rad(double deg) { return float(deg * std::numbers::pi / 180.0); }
uint32_t W(int32_t v) { return uint32_t(v); }
uint32_t Short2(int16_t lo, int16_t hi) { return uint32_t(uint16_t(lo)) | uint32_t(uint16_t(hi)) << 16; }

constexpr uint32_t kSeed = 0xFFFFFFFFu;  // a word that holds the seed drawn by the dialog

// The palette's list of gradients lies above the dialogs; this list of the set's rows stands in for
// it, selecting as it does: a row chosen is the set's current gradient.
class TGradientRows final : public TkVListView {
public:
    TGradientRows(QWidget* parent, CGradMngr* set) : TkVListView(parent), FSet(set) {}
    int32_t GetItemCount() const override { return FSet ? FSet->Count() : 0; }
    int32_t GetSelectIndex() const override { return FSet ? FSet->getCurIndex() : -1; }
    void SetSelectIndex(int32_t row) override
    {
        if (!IsValidIndex(row)) return;
        FSet->setCurGrad(row);
        DoChange();
    }

private:
    CGradMngr* FSet;
};

class FilterDialogsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        ResetFilterDialogMemory();
        ClearLastFilter();
        ASSERT_TRUE(grads.makeDefault());
        FilterDialogEnv().foreground = [] { return 0x00112233u; };
        FilterDialogEnv().background = [] { return 0x00445566u; };
        FilterDialogEnv().gradients = [this] { return &grads; };
        FilterDialogEnv().gradientList = [](QWidget* parent, CGradMngr* set) -> TkVListView* {
            return new TGradientRows(parent, set);
        };
        SetFilterParamSource(&src);
        ASSERT_TRUE(d.begin(kW, kH));
        // Locked, so that the lock bytes are seen set.
        d.lock(true);
    }
    void TearDown() override
    {
        SetFilterParamSource(nullptr);
        FilterDialogEnv() = SFilterDialogEnv{};
        ClearLastFilter();
        ResetFilterDialogMemory();
    }
    // The dialog of cmd answered with steps; the event it recorded.
    SRecorded Run(EFilterCommand cmd, const std::vector<SStep>& steps)
    {
        const CEventMngr& m = *d.paper->__getEventMngr();
        const uint32_t from = m.getCurLength();
        before = platform::TimeGetTime();
        AnswerDialog(steps);
        EXPECT_TRUE(ExecFilter(cmd, d.target(), d.layer(), false));
        after = platform::TimeGetTime();
        SRecorded r = LastFilterEvent(m, from);
        EXPECT_EQ(r.code, FilterCommandCode(cmd));
        return r;
    }
    bool IsSeed(uint32_t w) const { return w - before <= after - before; }

    static constexpr int32_t kW = 120, kH = 90;
    FilterDoc d;
    TFilterDialogSource src;
    CGradMngr grads{false};
    uint32_t before = 0, after = 0;
};

TEST_F(FilterDialogsGui, WordRecordsFromTheControls)
{
    const struct {
        const char* what;
        EFilterCommand cmd;
        std::vector<SStep> steps;
        std::vector<uint32_t> record;
    } cases[] = {
        {"diffuse: range rounded, mode, radial, new seed, lock",
         fcDiffuse,
         {Type("EditR", "37.5"), Choose("RadM", 2), Check("ChkS", true), Click("ButtonR")},
         {38, 2, kSeed, PackBytes(1, 0, 1, 0)}},
        {"noise: amount rounded, grey, new seed",
         fcNoise,
         {Type("EditA", "300.5"), Check("ChkG", true), Click("ButtonR")},
         {301, 1, kSeed, 0}},
        {"plasma: monochrome, contrast x 2.56, mode, opacity x 2.55",
         fcPlasma,
         {Choose("RadK", 1), Type("EditC", "77.7"), Choose("CmbM", 5), Type("EditO", "33"), Click("BtnR")},
         {kSeed, 1u | 199u << 16, PackBytes(5, 84, 0, 0), 0}},
        {"scale: 150 % with the ratio kept, flipped left to right",
         fcScale,
         {Check("ChkH", true), Type("EditWS", "150")},
         {W(-180), 135, PackBytes(1, 1, 0, 0), 0}},
        // The percentage keeps its text while it is typed: "2." stays, although 2 % of 120 px
        // and back gives a percentage a little over 2.
        {"scale: a fraction of a percent typed", fcScale, {Type("EditWS", "2.5")}, {3, 2, PackBytes(1, 1, 0, 0), 0}},
        {"tiles: width rounded, triangle, three colours with opacities x 2.55",
         fcTiles,
         {Type("EditW", "24.5"), Pick("Color1", 0x123456), Pick("Color2", 0xABCDEF), Check("Chk3", true),
          Pick("Color3", 0x0F1E2D), Type("EditO1", "50"), Type("EditO2", "10"), Type("EditO3", "99.9"),
          Choose("RadS", 1)},
         {PackBytes(0, 1, 0, 0) | 25u << 16, 0x80123456u, 0x1AABCDEFu, 0xFF0F1E2Du}},
        {"rocks: colours, wrapped tile size, contrast and softness",
         fcCloudsRocks,
         {Choose("RadK", 1), Type("EditC", "250"), Type("EditS", "33"), Pick("FCell1", 0x102030),
          Pick("FCell2", 0x405060), Check("CheckA", true), Type("EditW", "64"), Type("EditH", "48")},
         {0xFF405060u, 0xFF102030u, kSeed, 64u | 48u << 16, 250u | 33u << 16, 0}},
        {"clouds without wrap: the layer's size, no softness, the palette's colours",
         fcCloudsRocks,
         {Choose("RadK", 0), Check("CheckA", false)},
         {0xFF445566u, 0xFF112233u, kSeed, uint32_t(kW) | uint32_t(kH) << 16, 100, 0}},
        {"radial blur: offsets and amount rounded, lock", fcRadialBlur,
         {Type("EditA", "12"), Type("EditL", "30.5"), Type("EditT", "-20.5")},
         {Short2(31, -21), PackBytes(12, 1, 1, 0)}},
        // The pad of 89 x 89: (23, 70) is 21 / 85 across and 68 / 85 down the 120 x 90 area.
        {"radial blur: the centre clicked on the pad", fcRadialBlur,
         {Drag("TrackLT", {QPoint(23, 70)})},
         {Short2(-30, 27), PackBytes(12, 1, 1, 0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> got = Run(c.cmd, c.steps).words();
        ASSERT_EQ(got.size(), c.record.size());
        for (size_t i = 0; i < got.size(); ++i) {
            if (c.record[i] == kSeed) EXPECT_TRUE(IsSeed(got[i])) << "word " << i << ": " << got[i];
            else EXPECT_EQ(got[i], c.record[i]) << "word " << i;
        }
    }
}

TEST_F(FilterDialogsGui, TheGaussianRemembersTheWholeRadiusItReopensAtAndRepeats)
{
    // OK applies the radius typed; the dialog then reopens at the nearest whole number (at least
    // its minimum of 0.1) and the repeat without the dialog runs that whole number, 0 included.
    const struct {
        const char* typed;
        float reopens, repeats;
    } cases[] = {{"1.6", 2.0f, 2.0f}, {"0.3", 0.1f, 0.0f}, {"2.4", 2.0f, 2.0f}, {"2.5", 3.0f, 3.0f}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed);
        const std::vector<uint32_t> applied = Run(fcGaussianBlur, {Type("EditA", k.typed)}).words();
        ASSERT_FALSE(applied.empty());
        EXPECT_EQ(applied[0], FloatWord(std::strtof(k.typed, nullptr)));

        const CEventMngr& m = *d.paper->__getEventMngr();
        const uint32_t from = m.getCurLength();
        ASSERT_TRUE(ExecFilter(fcGaussianBlur, d.target(), d.layer(), true));
        const SRecorded repeat = LastFilterEvent(m, from);
        EXPECT_EQ(repeat.code, FilterCommandCode(fcGaussianBlur));
        ASSERT_FALSE(repeat.words().empty());
        EXPECT_EQ(repeat.words()[0], FloatWord(k.repeats));

        // The reopened dialog shows it; Cancel keeps what was remembered.
        float shown = -1;
        QString text;
        QTimer::singleShot(0, [&] {
            auto* form = dynamic_cast<TFormFilter*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            shown = form->Model().Value(form->Model().Find("EditA"));
            text = form->findChild<TNumEdit*>(QStringLiteral("EditA"))->text();
            QTest::mouseClick(form->ButtonCancel(), Qt::LeftButton);
        });
        EXPECT_FALSE(ExecFilter(fcGaussianBlur, d.target(), d.layer(), false));
        EXPECT_FLOAT_EQ(shown, k.reopens);
        EXPECT_EQ(text, QString::number(double(k.reopens)));
    }
}

TEST_F(FilterDialogsGui, TheRotatesAngleLabelAndTheNoisesSliderFocusNothing)
{
    // The rotate's "角度(&A)" reaches no control; the other labels focus their numbers.
    AnswerDialog({Look([](QWidget& form) {
        auto* label = form.findChild<QLabel*>(QStringLiteral("LabelA"));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->buddy(), nullptr);
    })});
    ExecFilter(fcRotate, d.target(), d.layer(), false);
    // A press on the noise's slider moves its amount and leaves the keyboard where it was.
    AnswerDialog({Look([](QWidget& form) {
        auto* label = form.findChild<QLabel*>(QStringLiteral("Label1"));
        auto* edit = form.findChild<QWidget*>(QStringLiteral("EditA"));
        auto* track = form.findChild<TGraphicTrackbar*>(QStringLiteral("TrackA"));
        ASSERT_TRUE(label && edit && track);
        EXPECT_EQ(label->buddy(), edit);
        QWidget* ok = static_cast<TFormFilter&>(form).ButtonOK();
        ok->setFocus();
        const float before = track->Position();
        QTest::mouseClick(track, Qt::LeftButton, {}, QPoint(track->width() * 3 / 4, track->height() / 2));
        EXPECT_NE(track->Position(), before);
        EXPECT_EQ(QApplication::focusWidget(), ok);
    })});
    ExecFilter(fcNoise, d.target(), d.layer(), false);
}

TEST_F(FilterDialogsGui, TheThresholdSliderRunsUnderTheHistogramsColumns)
{
    // The thumb's middle stands over the column of the last value the threshold turns black.
    for (const char* typed : {"1", "128", "255", "64"}) {
        SCOPED_TRACE(typed);
        const int t = std::atoi(typed);
        const SStep look = Look([t](QWidget& form) {
            auto* track = form.findChild<TGraphicTrackbar*>(QStringLiteral("TrackT"));
            auto* histogram = form.findChild<QWidget*>(QStringLiteral("HistogramY"));
            auto* edit = form.findChild<QWidget*>(QStringLiteral("EditT"));
            ASSERT_TRUE(track && histogram && edit);
            EXPECT_EQ(track->size(), QSize(263, 11));
            const QPoint h = histogram->mapTo(&form, QPoint(0, 0)), k = track->mapTo(&form, QPoint(0, 0));
            EXPECT_EQ(histogram->size(), QSize(258, 102));
            EXPECT_EQ(k - h, QPoint(-3, 108));
            EXPECT_GT(k.y(), edit->mapTo(&form, QPoint(0, edit->height())).y());
            // The thumb's base is the only ink under the groove.
            const TMemoryGraphic& img = track->Image();
            int lo = -1, hi = -1;
            for (int x = 0; x < img.Width(); ++x)
                if (img.GetPixel(x, 10).bgra != SysColor32BtnFace.bgra) {
                    if (lo < 0) lo = x;
                    hi = x;
                }
            ASSERT_EQ(hi - lo, 8);
            EXPECT_EQ(k.x() + (lo + hi) / 2, h.x() + 1 + (t - 1));
        });
        const std::vector<uint32_t> words = Run(fcThreshold, {Type("EditT", typed), look}).words();
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(words[0], PackBytes(uint8_t(t), 1, 0, 0));
    }
}

TEST_F(FilterDialogsGui, TheInputLevelsSliderRunsUnderTheHistogramsColumnsAndLinearSitsUnderTheButtons)
{
    // Each handle's middle stands over the column of its value; the output slider starts where
    // the input slider does.
    const SStep look = Look([](QWidget& form) {
        auto& model = static_cast<TFormFilter&>(form).Model();
        auto* track = form.findChild<QWidget*>(QStringLiteral("TrackI"));
        auto* output = form.findChild<QWidget*>(QStringLiteral("TrackO"));
        auto* histogram = form.findChild<QWidget*>(QStringLiteral("HistogramI"));
        ASSERT_TRUE(track && output && histogram);
        const CLevelsTrackbar* levels = model.LevelsCtl(model.Find("TrackI"));
        ASSERT_NE(levels, nullptr);
        EXPECT_EQ(track->size(), QSize(264, 12));
        const QPoint h = histogram->mapTo(&form, QPoint(0, 0)), k = track->mapTo(&form, QPoint(0, 0));
        EXPECT_EQ(k - h, QPoint(-3, 104));
        EXPECT_EQ(output->mapTo(&form, QPoint(0, 0)).x(), k.x());
        EXPECT_GT(output->mapTo(&form, QPoint(0, 0)).y(), k.y() + 12);
        const int half = AppearanceManager().GetPosImage(4).Width() / 2;
        EXPECT_EQ(k.x() + levels->HandleX(ltpMin) + half, h.x() + 1 + 40);
        EXPECT_EQ(k.x() + levels->HandleX(ltpMax) + half, h.x() + 1 + 200);
        // The linear switch closes the column of the buttons.
        auto* linear = form.findChild<QWidget*>(QStringLiteral("ChkL"));
        auto* preview = static_cast<TFormFilter&>(form).CheckBoxPreview();
        ASSERT_NE(linear, nullptr);
        EXPECT_EQ(linear->mapTo(&form, QPoint(0, 0)).x(), preview->mapTo(&form, QPoint(0, 0)).x());
        EXPECT_GT(linear->mapTo(&form, QPoint(0, 0)).y(), preview->mapTo(&form, QPoint(0, 0)).y());
    });
    Run(fcLevels, {Type("EditIMin", "40"), Type("EditIMax", "200"), look});
}

TEST_F(FilterDialogsGui, APanesControlsStandUnderItAndTheButtonsBesideIt)
{
    // The floor's many controls stand beside its pane instead.
    for (EFilterCommand cmd : {fcCustom, fcColorHalftone, fcGaussianBlur, fcTiles, fcGradientMap, fcFloor}) {
        SCOPED_TRACE(int(cmd));
        const bool beside = cmd == fcFloor;
        AnswerDialog({Look([beside](QWidget& w) {
            auto& form = static_cast<TFormFilter&>(w);
            ASSERT_NE(form.Preview(), nullptr);
            const QRect pane(form.Preview()->mapTo(&form, QPoint(0, 0)), form.Preview()->size());
            EXPECT_GT(form.ButtonOK()->mapTo(&form, QPoint(0, 0)).x(), pane.right());
            EXPECT_LT(form.ButtonOK()->mapTo(&form, QPoint(0, 0)).y(), pane.bottom());
            int controls = 0;
            for (QWidget* c : form.findChildren<QWidget*>()) {
                if (c->objectName().isEmpty() || form.Preview()->isAncestorOf(c) || c == form.Preview()) continue;
                if (!dynamic_cast<TNumEdit*>(c) && !dynamic_cast<TkVListView*>(c)) continue;
                const QPoint at = c->mapTo(&form, QPoint(0, 0));
                ++controls;
                if (beside) EXPECT_GT(at.x(), pane.right()) << c->objectName().toStdString();
                else EXPECT_GT(at.y(), pane.bottom()) << c->objectName().toStdString();
            }
            EXPECT_GT(controls, 0);
        })});
        ExecFilter(cmd, d.target(), d.layer(), false);
    }
}

TEST_F(FilterDialogsGui, RadioCaptionsAndTheSizePanelAsTheFormsDrawThem)
{
    // A radio set is either a titled group box or buttons under a label of their own; the clouds'
    // tile size sits in a raised panel without a caption.
    const struct {
        EFilterCommand cmd;
        const char* radios;
        const char* caption;
        bool groupBox;
    } cases[] = {
        {fcTiles, "RadS", "形状", false},
        {fcCloudsRocks, "RadK", "種類", false},
        {fcPlasma, "RadK", "種類", false},
        {fcPolarCoordinates, "RadM", "モード", true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.radios);
        AnswerDialog({Look([&k](QWidget& form) {
            QWidget* holder = form.findChild<QWidget*>(QString::fromUtf8(k.radios));
            ASSERT_NE(holder, nullptr);
            const QList<QRadioButton*> radios = holder->findChildren<QRadioButton*>();
            ASSERT_EQ(radios.size(), 2);
            auto* box = qobject_cast<QGroupBox*>(holder);
            EXPECT_EQ(box != nullptr, k.groupBox);
            if (box) {
                EXPECT_EQ(box->title(), QString::fromUtf8(k.caption));
                return;
            }
            const QList<QLabel*> labels = holder->findChildren<QLabel*>();
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels[0]->text(), QString::fromUtf8(k.caption));
            EXPECT_LT(labels[0]->geometry().bottom(), radios[0]->geometry().top());
            EXPECT_LT(radios[0]->geometry().bottom(), radios[1]->geometry().top());
            EXPECT_EQ(labels[0]->x(), radios[0]->x());
        })});
        ExecFilter(k.cmd, d.target(), d.layer(), false);
    }
    AnswerDialog({Look([](QWidget& form) {
        auto* panel = form.findChild<QFrame*>(QStringLiteral("GrpSize"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(qobject_cast<QGroupBox*>(panel), nullptr);
        EXPECT_EQ(panel->frameStyle(), QFrame::Panel | QFrame::Raised);
        EXPECT_EQ(panel->lineWidth(), 1);
        for (const char* n : {"EditW", "EditH", "TrackW", "TrackH"}) {
            QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(n));
            ASSERT_NE(w, nullptr) << n;
            EXPECT_TRUE(panel->isAncestorOf(w)) << n;
        }
        for (const char* n : {"EditC", "EditS", "CheckA"}) {
            QWidget* w = form.findChild<QWidget*>(QString::fromUtf8(n));
            ASSERT_NE(w, nullptr) << n;
            EXPECT_FALSE(panel->isAncestorOf(w)) << n;
        }
    })});
    ExecFilter(fcCloudsRocks, d.target(), d.layer(), false);
}

TEST_F(FilterDialogsGui, BlockRecordsFromTheControls)
{
    // Custom: the cells rounded half away from zero, the divisor and the offset.
    {
        const SRecorded r = Run(fcCustom, {Type("EditM0", "5"), Type("EditM12", "-7.5"), Type("EditM24", "999"),
                                           Type("EditS", "3"), Type("EditO", "-12")});
        const SEvFilterComplex h = r.header();
        EXPECT_EQ(h.count, 1);
        EXPECT_EQ(h.eachLen, kFltCustomSize);
        SFltCustom k;
        ASSERT_TRUE(DecodeFltCustom(r.block(), r.blockSize(), k));
        const std::array<int32_t, 25> matrix{5, 0, 0, 0, 0, 0, -2, -3, 0, 0, 0, -3, -8, 3, 0, 0, 0, 3, 2, 0, 0, 0, 0, 0, 999};
        EXPECT_EQ(k.matrix, matrix);
        EXPECT_EQ(k.scale, 3);
        EXPECT_EQ(k.offset, -12);
    }
    // Gradient map: the gradient of the row chosen, reversed, with the lock; the set's own
    // choice is back afterwards.
    {
        const int was = grads.getCurIndex();
        const SRecorded r = Run(fcGradientMap, {Row("ListG", 3), Check("ChkR", true)});
        EXPECT_EQ(grads.getCurIndex(), was);
        sFltObjGradientMap g;
        InitFltObjGradientMap(g);
        g.crsg = &grads.getGrad(3)->getColorSlotGroup();
        g.reverse = true;
        g.protect = true;
        sFltObjComplex want;
        ASSERT_TRUE(MakeGradientMapEvent(g, want));
        EXPECT_EQ(r.header().data[0], want.data[0]);
        EXPECT_EQ(r.header().data[1], 1u | 1u << 8);
        EXPECT_EQ(std::vector<uint8_t>(r.block(), r.block() + r.blockSize()), want.block);
    }
    // Floor: every field from its control. Y -97 with E 7 and the angles -175 and -54 are
    // values whose Single the product of Single factors misses by one unit.
    {
        const SRecorded r = Run(fcFloor, {Type("EditX", "10"), Type("EditY", "-97"), Type("EditZ", "-7"),
                                          Type("EditH", "-175"), Type("EditP", "-54"), Type("EditS", "150"),
                                          Type("EditE", "7"), Pick("FCell", 0x336699), Choose("RadC", 1),
                                          Type("EditO", "45"), Type("EditD", "80.5"), Check("ChkI", false),
                                          Check("ChkL", false), Check("ChkR", false)});
        const int32_t dpi = d.paper->PaperDPI();
        EXPECT_EQ(r.header().data[0], uint32_t(uint16_t(dpi)) | uint32_t(uint16_t(dpi)) << 16);
        SFltFloorParam f;
        ASSERT_TRUE(DecodeFltFloorParam(r.block(), r.blockSize(), f));
        EXPECT_EQ(f.x, 60);
        EXPECT_EQ(f.y, float(3 * 7 / 200.0));
        EXPECT_EQ(f.z, 43);
        EXPECT_EQ(f.head, Rad(-175));
        EXPECT_EQ(f.pitch, Rad(-54));
        EXPECT_EQ(f.bank, 0.0f);
        EXPECT_EQ(f.eye2scr, 150);
        EXPECT_EQ(f.skyheight, 7);
        EXPECT_EQ(f.alpha, 45);
        EXPECT_EQ(f.farcol, 0xFF336699u);
        EXPECT_EQ(f.useOrgPic, 0);
        EXPECT_EQ(f.clear, 1);
        EXPECT_EQ(f.texEnbFlag, 2);
        EXPECT_EQ(f.texTypeFlag, 0);
        EXPECT_EQ(f.drawfar, 0);
        EXPECT_EQ(f.version, 3);
        EXPECT_EQ(f.maxfar, 81);
        EXPECT_EQ(f.tex0w, kW);
        EXPECT_EQ(f.tex0h, kH);
        EXPECT_EQ(f.tex1w, kW);
        EXPECT_EQ(f.tex1h, kH);
    }
}

// The lighting event: ambient colour and lightness in the header, the lamp in the block.
struct SLighting {
    uint32_t ambient;
    int32_t lightness;
    SFltLight light;
};
SLighting Lighting(const SRecorded& r)
{
    SLighting out{r.header().data[0], int32_t(r.header().data[1]), {}};
    EXPECT_EQ(r.header().eachLen, kFltLightSize);
    EXPECT_TRUE(DecodeFltLight(r.block(), r.blockSize(), out.light));
    return out;
}

TEST_F(FilterDialogsGui, LightingFromItsNumbers)
{
    // A warm light; X 30 of -120..120 is position 0.625, Y -45 of -90..90 position 0.25.
    const SLighting l =
        Lighting(Run(fcLighting, {Choose("CmbK", 1), Type("EditX", "30"), Type("EditY", "-45"), Type("EditH", "-163"),
                                  Type("EditP", "57"), Type("EditF", "44.5"), Type("EditD", "76.6"),
                                  Type("EditR", "250"), Type("EditI", "175"), Type("EditL", "-20.5"),
                                  Pick("FCell1", 0x10F0A0), Pick("FCell2", 0x203040)}));
    EXPECT_EQ(l.ambient, 0xFF203040u);
    EXPECT_EQ(l.lightness, -21);
    EXPECT_EQ(l.light.kind, 1);
    EXPECT_EQ(l.light.power, 175);
    EXPECT_EQ(l.light.color, 0xFF10F0A0u);
    EXPECT_EQ(l.light.range, 250);
    EXPECT_EQ(l.light.posx, 0.75f);
    EXPECT_EQ(l.light.posy, 0.0f);
    EXPECT_EQ(l.light.posz, 77);
    EXPECT_EQ(l.light.theta, Rad(163));
    EXPECT_EQ(l.light.phi, Rad(57));
    EXPECT_EQ(l.light.wide, 45);
}

TEST_F(FilterDialogsGui, LightingFromItsViews)
{
    // The area of 120 x 90 shows 160 x 120 in the top view of 208 x 208, centred at (104, 104).
    // A point light dragged past the shown area: the view keeps up to 1.5 widths, the numbers
    // stop at the layer's edge (position 1 and 0). In the side view (88 x 208, axis from y 38 to
    // 170) a point light's every press moves its height: y 104 is half way, Z 150 of 0..300.
    {
        const SLighting l =
            Lighting(Run(fcLighting, {Drag("_Preview", {QPoint(144, 74), QPoint(184, 164), QPoint(344, -76)}),
                                      Drag("_Light", {QPoint(60, 150), QPoint(44, 104)})}));
        EXPECT_EQ(l.light.kind, 0);
        EXPECT_EQ(l.light.posx, 1.5f);
        EXPECT_EQ(l.light.posy, -0.5f);
        EXPECT_EQ(l.light.posz, 150);
        EXPECT_EQ(l.light.theta, 0.0f);
        EXPECT_EQ(l.light.phi, 0.0f);
        EXPECT_EQ(l.light.wide, 0);
    }
    {
        // Within the shown area: a quarter width right and down of the centre is 0.75 of the area.
        const SLighting l = Lighting(Run(fcLighting, {Drag("_Preview", {QPoint(144, 134)})}));
        EXPECT_EQ(l.light.posx, 0.75f);
        EXPECT_EQ(l.light.posy, 0.75f);
    }
    // A warm light in the top view: the angle ring (10 px from the marker) dragged to 13 right
    // and 15 up of it (with the one-pixel shift of u and v) heads atan2(15, 13) and tilts
    // 90 - acos(r / 24); the spread ring at heading 0 spreads twice the heading.
    {
        const double heading = std::atan2(15.0, 13.0) * 180 / std::numbers::pi;
        const double pitch = 90 - std::acos(std::sqrt(13.0 * 13 + 15 * 15) / 24) * 180 / std::numbers::pi;
        const SLighting l = Lighting(Run(fcLighting, {Choose("CmbK", 1), Drag("_Preview", {QPoint(114, 104), QPoint(116, 88)}),
                                                      Drag("_Preview", {QPoint(136, 103)})}));
        EXPECT_EQ(l.light.kind, 1);
        EXPECT_NEAR(l.light.theta, -heading * std::numbers::pi / 180, 1e-5);
        EXPECT_NEAR(l.light.phi, pitch * std::numbers::pi / 180, 1e-5);
        EXPECT_EQ(l.light.wide, RoundHalfAway(2 * heading));
        EXPECT_EQ(l.light.posz, 50);
    }
    // The side view of a warm light: the height to half way, the tilt ring to 45 degrees, the
    // spread ring straight below the light: twice the tilt. The heading stays the kind's 120.
    {
        const SLighting l = Lighting(Run(fcLighting, {Choose("CmbK", 1), Drag("_Light", {QPoint(44, 148), QPoint(44, 104)}),
                                                      Drag("_Light", {QPoint(68, 104), QPoint(61, 121)}),
                                                      Drag("_Light", {QPoint(44, 136)})}));
        EXPECT_EQ(l.light.posx, 0.5f);
        EXPECT_EQ(l.light.posy, 0.5f);
        EXPECT_EQ(l.light.posz, 150);
        EXPECT_EQ(l.light.theta, Rad(-120));
        EXPECT_NEAR(l.light.phi, std::numbers::pi / 4, 1e-6);
        EXPECT_EQ(l.light.wide, 90);
        EXPECT_EQ(l.light.power, 180);
        EXPECT_EQ(l.light.range, 200);
        EXPECT_EQ(l.light.color, 0xFFFCF9E9u);
        EXPECT_EQ(l.ambient, 0xFFFFFEC7u);
        EXPECT_EQ(l.lightness, 0);
    }
}

}  // namespace
