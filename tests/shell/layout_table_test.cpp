// Every form, pane, frame and dialog whose design gives places and sizes, walked from one table:
// each named control's rectangle in its parent's coordinates, and each form's client size, as the
// program builds them, within 2 pixels. A row that carries an allowance keeps a larger size where
// the toolkit's font would clip a caption at the designed one, and says why.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "controls/ui/base_form.h"
#include "tests/shell/layout_filter_openers.h"
#include "tests/qt_app.h"

namespace {

// One row: a form, the object name of one of its controls (empty for the form's own client
// size, which then reads only the rectangle's size) and the rectangle by design.
struct SPlaceRow {
    const char* form;
    const char* control;
    QRect rect;
    // Why the program departs from the rectangle, with the rectangle it builds instead.
    const char* allowance = nullptr;
    QRect allowed = {};
};

// Keep each area's rows together under its heading.
const std::vector<SPlaceRow> kPlaces = {
    // ---- Application shell dialogs

    // ---- Tool palette panes, option frames and preset editors

    // ---- Ruler frames and dialogs, colour range, font window

    // ---- Filter dialogs
    {"TFormBrightnessContrast4", "", {0, 0, 336, 132}},
    {"TFormBrightnessContrast4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormBrightnessContrast4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormBrightnessContrast4", "ButtonD", {240, 72, 88, 20}},
    {"TFormBrightnessContrast4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormColorHalftone4", "", {0, 0, 336, 432}},
    {"TFormColorHalftone4", "Preview", {16, 8, 208, 230}},
    {"TFormColorHalftone4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormColorHalftone4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormColorHalftone4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormColorHalftone4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormDifuse4", "", {0, 0, 336, 412}},
    {"TFormDifuse4", "Preview", {16, 8, 208, 230}},
    {"TFormDifuse4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormDifuse4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormDifuse4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormDifuse4", "ButtonR", {240, 72, 88, 20}},
    {"TFormDifuse4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormEmboss4", "", {0, 0, 336, 380}},
    {"TFormEmboss4", "Preview", {16, 8, 208, 230}},
    {"TFormEmboss4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormEmboss4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormEmboss4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormEmboss4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormGamma4", "", {0, 0, 336, 160}},
    {"TFormGamma4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormGamma4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormGamma4", "ButtonD", {240, 72, 88, 20}},
    {"TFormGamma4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormHueSaturation4", "", {0, 0, 336, 160}},
    {"TFormHueSaturation4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormHueSaturation4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormHueSaturation4", "ButtonD", {240, 72, 88, 20}},
    {"TFormHueSaturation4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormMosaic4", "Preview", {16, 8, 208, 230}},
    {"TFormMosaic4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormMosaic4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormMosaic4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormMosaic4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormMedian4", "Preview", {16, 8, 208, 230}},
    {"TFormMedian4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormMedian4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormMedian4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormMedian4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormMotionBlur4", "", {0, 0, 336, 340}},
    {"TFormMotionBlur4", "Preview", {16, 8, 208, 230}},
    {"TFormMotionBlur4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormMotionBlur4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormMotionBlur4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormMotionBlur4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormNoise4", "", {0, 0, 336, 320}},
    {"TFormNoise4", "Preview", {16, 8, 208, 230}},
    {"TFormNoise4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormNoise4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormNoise4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormNoise4", "ButtonR", {240, 72, 88, 20}},
    {"TFormNoise4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormPolarCoordinates4", "", {0, 0, 336, 320}},
    {"TFormPolarCoordinates4", "Preview", {16, 8, 208, 230}},
    {"TFormPolarCoordinates4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormPolarCoordinates4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormPolarCoordinates4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormPolarCoordinates4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormPosterize4", "Preview", {16, 8, 208, 230}},
    {"TFormPosterize4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormPosterize4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormPosterize4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormPosterize4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormRotate4", "", {0, 0, 300, 101}},
    {"TFormRotate4", "ButtonOK", {196, 8, 88, 20}},
    {"TFormRotate4", "ButtonCancel", {196, 40, 88, 20}},
    {"TFormRotate4", "ButtonR", {196, 72, 88, 20}},
    {"TFormRotate4", "CheckBoxPreview", {16, 73, 88, 20}},
    {"TFormSharpenCustom4", "Preview", {16, 8, 208, 230}},
    {"TFormSharpenCustom4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormSharpenCustom4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormSharpenCustom4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormSharpenCustom4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormWave4", "", {0, 0, 336, 448}},
    {"TFormWave4", "Preview", {16, 8, 208, 230}},
    {"TFormWave4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormWave4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormWave4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormWave4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormGaussianBlur4", "Preview", {16, 8, 208, 230}},
    {"TFormGaussianBlur4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormGaussianBlur4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormGaussianBlur4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormGaussianBlur4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormTwirl4", "Preview", {16, 8, 208, 230}},
    {"TFormTwirl4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormTwirl4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormTwirl4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormTwirl4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormLevels4", "", {0, 0, 424, 240}},
    {"TFormLevels4", "ButtonOK", {320, 8, 88, 20}},
    {"TFormLevels4", "ButtonCancel", {320, 40, 88, 20}},
    {"TFormLevels4", "ButtonA", {320, 104, 88, 20}},
    {"TFormLevels4", "CheckBoxPreview", {320, 136, 88, 20}},
    {"TFormLevels4", "ChkL", {320, 216, 88, 20}},
    {"TFormThreshold4", "", {0, 0, 392, 164}},
    {"TFormThreshold4", "ButtonOK", {288, 8, 88, 20}},
    {"TFormThreshold4", "ButtonCancel", {288, 40, 88, 20}},
    {"TFormThreshold4", "ButtonD", {288, 72, 88, 20}},
    {"TFormThreshold4", "ButtonA", {288, 104, 88, 20}},
    {"TFormThreshold4", "CheckBoxPreview", {288, 136, 88, 20}},
    {"TFormGradientMap4", "", {0, 0, 336, 396}},
    {"TFormGradientMap4", "Preview", {16, 8, 208, 230}},
    {"TFormGradientMap4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormGradientMap4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormGradientMap4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormGradientMap4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormGradientMap4", "LabelG", {16, 248, 67, 13}},
    {"TFormGradientMap4", "ListG", {15, 268, 210, 99}},
    {"TFormGradientMap4", "ChkR", {16, 372, 64, 19}},
    {"TFormCustom4", "", {0, 0, 336, 420}},
    {"TFormCustom4", "Preview", {16, 8, 208, 230}},
    {"TFormCustom4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormCustom4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormCustom4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormCustom4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormCustom4", "MatrixM", {16, 248, 208, 132}},
    {"TFormCustom4", "EditM0", {0, 0, 40, 20}},
    {"TFormCustom4", "EditM24", {168, 112, 40, 20}},
    {"TFormRadialBlur4", "", {0, 0, 336, 388}},
    {"TFormRadialBlur4", "Preview", {16, 8, 208, 230}},
    {"TFormRadialBlur4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormRadialBlur4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormRadialBlur4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormRadialBlur4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormRadialBlur4", "TrackLT", {52, 248, 89, 89}},
    {"TFormFloor4", "", {0, 0, 568, 392}},
    {"TFormFloor4", "Preview", {16, 8, 208, 230}},
    {"TFormFloor4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormFloor4", "ButtonOK", {464, 8, 88, 20}},
    {"TFormFloor4", "ButtonCancel", {464, 40, 88, 20}},
    {"TFormFloor4", "CheckBoxPreview", {464, 72, 88, 20}},
    {"TFormPlasma4", "", {0, 0, 336, 148}},
    {"TFormPlasma4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormPlasma4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormPlasma4", "BtnR", {240, 72, 88, 20}},
    {"TFormPlasma4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormScale4", "", {0, 0, 336, 144}},
    {"TFormScale4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormScale4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormScale4", "ButtonR", {240, 72, 88, 20}},
    {"TFormScale4", "CheckBoxPreview", {240, 104, 88, 20}},
    {"TFormTiles4", "", {0, 0, 336, 444}},
    {"TFormTiles4", "Preview", {16, 8, 208, 230}},
    {"TFormTiles4", "PaintBox1", {0, 0, 208, 208}},
    {"TFormTiles4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormTiles4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormTiles4", "CheckBoxPreview", {240, 72, 88, 20}},
    {"TFormClouds4", "", {0, 0, 336, 232}},
    {"TFormClouds4", "ButtonOK", {240, 8, 88, 20}},
    {"TFormClouds4", "ButtonCancel", {240, 40, 88, 20}},
    {"TFormClouds4", "ButtonD", {240, 72, 88, 20}},
    {"TFormClouds4", "ButtonR", {240, 104, 88, 20}},
    {"TFormClouds4", "CheckBoxPreview", {240, 136, 88, 20}},
    {"FormColorMask", "", {0, 0, 536, 325}},
    {"FormColorMask", "PreviewLayer1", {16, 8, 192, 244}},
    {"FormColorMask", "PaintBox1", {0, 26, 192, 196}},
    {"FormColorMask", "_PreviewS", {224, 36, 192, 192}},

    // ---- Controls and their dialogs

};

// Opens one form, hands its top-level widget to `look` while it shows, then closes it.
using TLook = std::function<void(QWidget*)>;
using TOpener = std::function<void(const TLook&)>;

// For a modal dialog that its own Show function runs: looks at the modal widget once it shows,
// then cancels it.
[[maybe_unused]] void LookAtModal(const std::function<void()>& show, const TLook& look)
{
    QTimer::singleShot(0, [look] {
        QWidget* w = QApplication::activeModalWidget();
        EXPECT_NE(w, nullptr);
        if (!w) return;
        look(w);
        if (auto* d = dynamic_cast<QDialog*>(w)) d->reject();
        else w->close();
    });
    show();
}

const std::map<std::string, TOpener>& Openers()
{
    static const std::map<std::string, TOpener> openers = {
        // ---- Application shell dialogs

        // ---- Tool palette panes, option frames and preset editors

        // ---- Ruler frames and dialogs, colour range, font window

        // ---- Filter dialogs
        {"TFormBrightnessContrast4", OpenFilterDialogForm(fcBrightnessContrast)},
        {"TFormColorHalftone4", OpenFilterDialogForm(fcColorHalftone)},
        {"TFormDifuse4", OpenFilterDialogForm(fcDiffuse)},
        {"TFormEmboss4", OpenFilterDialogForm(fcEmboss)},
        {"TFormGamma4", OpenFilterDialogForm(fcColorBalance)},
        {"TFormHueSaturation4", OpenFilterDialogForm(fcHueSaturation)},
        {"TFormMosaic4", OpenFilterDialogForm(fcMosaic)},
        {"TFormMedian4", OpenFilterDialogForm(fcMedian)},
        {"TFormMotionBlur4", OpenFilterDialogForm(fcMotionBlur)},
        {"TFormNoise4", OpenFilterDialogForm(fcNoise)},
        {"TFormPolarCoordinates4", OpenFilterDialogForm(fcPolarCoordinates)},
        {"TFormPosterize4", OpenFilterDialogForm(fcPosterize)},
        {"TFormRotate4", OpenFilterDialogForm(fcRotate)},
        {"TFormSharpenCustom4", OpenFilterDialogForm(fcSharpenCustom)},
        {"TFormWave4", OpenFilterDialogForm(fcWave)},
        {"TFormGaussianBlur4", OpenFilterDialogForm(fcGaussianBlur)},
        {"TFormTwirl4", OpenFilterDialogForm(fcTwirl)},
        {"TFormLevels4", OpenFilterDialogForm(fcLevels)},
        {"TFormThreshold4", OpenFilterDialogForm(fcThreshold)},
        {"TFormGradientMap4", OpenFilterDialogForm(fcGradientMap)},
        {"TFormCustom4", OpenFilterDialogForm(fcCustom)},
        {"TFormRadialBlur4", OpenFilterDialogForm(fcRadialBlur)},
        {"TFormFloor4", OpenFilterDialogForm(fcFloor)},
        {"TFormPlasma4", OpenFilterDialogForm(fcPlasma)},
        {"TFormScale4", OpenFilterDialogForm(fcScale)},
        {"TFormTiles4", OpenFilterDialogForm(fcTiles)},
        {"TFormClouds4", OpenFilterDialogForm(fcCloudsRocks)},
        {"FormColorMask", OpenColorRangeForm},

        // ---- Controls and their dialogs

    };
    return openers;
}

bool Near(const QRect& a, const QRect& b)
{
    return std::abs(a.left() - b.left()) <= 2 && std::abs(a.top() - b.top()) <= 2 &&
           std::abs(a.width() - b.width()) <= 2 && std::abs(a.height() - b.height()) <= 2;
}

TEST(LayoutTable, EveryControlSitsAtItsPlace)
{
    TestApp();
    std::map<std::string, std::vector<const SPlaceRow*>> byForm;
    for (const SPlaceRow& row : kPlaces) byForm[row.form].push_back(&row);
    for (const auto& [form, rows] : byForm) {
        auto it = Openers().find(form);
        ASSERT_NE(it, Openers().end()) << "no opener for " << form;
        bool looked = false;
        it->second([&, &rows = rows, &form = form](QWidget* top) {
            looked = true;
            for (const SPlaceRow* row : rows) {
                const QRect want = row->allowance ? row->allowed : row->rect;
                if (!*row->control) {
                    EXPECT_TRUE(Near(QRect({0, 0}, top->size()), QRect({0, 0}, want.size())))
                        << form << " client " << top->width() << "x" << top->height() << ", want "
                        << want.width() << "x" << want.height();
                    continue;
                }
                auto* w = top->findChild<QWidget*>(QString::fromUtf8(row->control));
                EXPECT_NE(w, nullptr) << form << "." << row->control;
                if (!w) continue;
                const QRect g = w->geometry();
                EXPECT_TRUE(Near(g, want))
                    << form << "." << row->control << " at " << g.x() << "," << g.y() << " " << g.width()
                    << "x" << g.height() << ", want " << want.x() << "," << want.y() << " " << want.width()
                    << "x" << want.height();
            }
        });
        EXPECT_TRUE(looked) << form;
    }
}

}  // namespace
