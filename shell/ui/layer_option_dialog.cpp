/*
 * Runs the property forms of a layer and of a selection mask, which share a position group with a
 * preview, two numbers and a crop box. Each preview is drawn once, before its form is built, from
 * the stored image and the view's box at the value's position; later edits do not redraw it. The
 * numbers live in structs on the stack of the running call, the edits and tracks are linked to
 * them, and the results are read from them after OK. Opacity and dither density are shown as
 * percent and converted on the way in and out. A cancelled form leaves the caller's value
 * untouched.
 */
#include "shell/ui/layer_option_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include "base/resource_strings.h"
#include "brush/paint_mode_tables.h"
#include "controls/appearance.h"
#include "controls/num_mngr.h"
#include "controls/ui/base_form.h"
#include "controls/ui/graphic_trackbar.h"
#include "controls/ui/num_edits.h"
#include "controls/ui/qt_graphic.h"
#include "document/layer_data.h"
#include "image/block_vch.h"
#include "image/block_vmtc.h"
#include "image/tmtc.h"
#include "shell/dialog_fields.h"
#include "shell/layer_dialog_values.h"
#include "shell/ui/dialog_widgets.h"

namespace {

constexpr int kPreviewSide = 112;
// Two pixels on each side are left for the frame that FramePreview draws: 112 - 4 = 108 for the
// picture.
constexpr int kPreviewInner = kPreviewSide - 4;
constexpr int kCheckerCell = 4;
constexpr int kTrackMinWidth = 160;
// The client areas as designed: the whole layer dialog, the one of a text layer or a layer set
// (the general group alone), and the mask dialog (position group and a name).
constexpr int kClientW = 416, kLayerClientH = 344, kGeneralOnlyClientH = 122, kMaskClientH = 230;
constexpr int kMaskGeneralH = 60;
constexpr int kMargin = 8, kButtonW = 88;

// The body fills the client area left of the button column, so the form is the designed size.
void FixBody(QWidget* body, int clientH)
{
    // Three margins are taken off the width (left, right and before the buttons) and two off the
    // height: 416 - 24 - 88 = 304 wide, and 344 - 16 = 328 high for the whole layer form.
    body->setFixedSize(kClientW - 3 * kMargin - kButtonW, clientH - 2 * kMargin);
}

// A one-pixel line round the reduced picture and a sunken edge outside that.
void FramePreview(QPainter& p, const QRect& pic)
{
    EnsureControlLibrary();
    p.setPen(Qt::black);
    // A one-pixel pen covers one pixel more than the rectangle's width. For a picture 108 wide at
    // 2, the rectangle starts at 1 with width 109 and the line runs on pixels 1 and 110, just
    // outside the picture's 2 to 109. The sunken edge then takes 0 and 111, the last pixels of the
    // box.
    p.drawRect(pic.adjusted(-1, -1, 0, 0));
    DrawFrame3D(p, pic.adjusted(-2, -2, 2, 2), ToQColor(SysColor32BtnShadow), ToQColor(SysColor32BtnHighlight));
}

// The preview: the stored picture reduced into the box, on a checkerboard for a layer, with the
// part that lies on the canvas framed. Empty when the stored size is.
QImage LayerPreview(const CBlockVMTC* image, const sBox& kept)
{
    QImage out(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    out.fill(QColor(0xF0, 0xF0, 0xF0));
    SPreviewFit fit;
    // A null picture or one that cannot be fitted gives a null QImage, which the layer dialog
    // takes as the sign not to open.
    if (!image || !FitPreview(*image->PSZ(), kPreviewInner, fit)) return QImage();
    TMTC reduced(fit.size.x, fit.size.y);
    // The reduction writes the full fitted size, so a bitmap that did not get its width must not
    // reach it.
    if (reduced.Width() != fit.size.x) return QImage();
    image->FilterSmallenPart(reduced, 0, 0, fit.size.x, fit.size.y, 0, 0, image->Width(), image->Height());
    QPainter p(&out);
    // The fit was made for the inner box of 108; the 2 moves it into the full box of 112.
    const QRect pic(fit.offset.x + 2, fit.offset.y + 2, fit.size.x, fit.size.y);
    for (int y = 0; y < pic.height(); y += kCheckerCell)
        for (int x = 0; x < pic.width(); x += kCheckerCell) {
            // The parity of column plus row alternates the cells: at (4, 0) the sum is 1 and the
            // cell is dark, at (4, 4) it is 2 and the cell is white.
            const bool dark = ((x / kCheckerCell) + (y / kCheckerCell)) & 1;
            // The cut with pic trims the last cells where a side is no multiple of the cell, so
            // that no checker runs into the frame.
            p.fillRect(QRect(pic.x() + x, pic.y() + y, kCheckerCell, kCheckerCell).intersected(pic),
                       dark ? QColor(0xC0, 0xC0, 0xC0) : Qt::white);
        }
    // This image uses the pixels of reduced without copying them, so reduced must live until it is
    // drawn. The ARGB format lets the checkerboard show through where the layer is transparent.
    const QImage wrap(reinterpret_cast<const uchar*>(reduced.pixelAt(0, 0)), reduced.Width(), reduced.Height(),
                      reduced.Width() * 4, QImage::Format_ARGB32);
    p.drawImage(pic.topLeft(), wrap);
    FramePreview(p, pic);
    const sRect k = PreviewBox(fit, kept);
    p.setPen(QColor(0xE0, 0x20, 0x20));
    // The box's right and bottom are exclusive and the pen adds a pixel, hence the -1: from 10 to
    // 50 the rectangle is 39 wide and the line ends on pixel 49.
    p.drawRect(QRect(k.x0, k.y0, k.x1 - k.x0 - 1, k.y1 - k.y0 - 1));
    return out;
}

// Unlike LayerPreview this gives a picture to show in every case, the bare grey box at the least,
// so a mask without a stored image still gets its dialog.
QImage MaskPreview(const CBlockVCH* image, const sBox& kept)
{
    QImage out(kPreviewSide, kPreviewSide, QImage::Format_RGB32);
    out.fill(QColor(0xF0, 0xF0, 0xF0));
    QPainter p(&out);
    SPreviewFit fit;
    if (!image || !FitPreview(*image->PSZ(), kPreviewInner, fit)) {
        // No selection image: a box of the view's proportions stands for the canvas.
        if (!FitPreview({kept.w, kept.h}, kPreviewSide, fit)) return out;
        // No sunken frame is drawn here, so the fit uses the whole box and needs no shift by 2.
        // The -1 makes room for the pen: a fit of 112 x 84 gives a rectangle of 111 x 83 whose
        // outline fills it exactly.
        const QRect r(fit.offset.x, fit.offset.y, fit.size.x - 1, fit.size.y - 1);
        p.fillRect(r, Qt::white);
        p.setPen(Qt::black);
        p.drawRect(r);
        return out;
    }
    // The reduction writes grey pixels: the mask is shown as it is, not blended.
    TMTC reduced(fit.size.x, fit.size.y);
    if (reduced.Width() != fit.size.x) return out;
    image->FilterSmallenPart(reduced, 0, 0, fit.size.x, fit.size.y, 0, 0, image->Width(), image->Height());
    // RGB32 ignores the fourth byte, so the grey values cover the background whatever the
    // reduction left there.
    const QImage grey(reinterpret_cast<const uchar*>(reduced.pixelAt(0, 0)), reduced.Width(), reduced.Height(),
                      reduced.Width() * 4, QImage::Format_RGB32);
    const QRect pic(fit.offset.x + 2, fit.offset.y + 2, fit.size.x, fit.size.y);
    p.drawImage(pic.topLeft(), grey);
    FramePreview(p, pic);
    sRect k = PreviewBox(fit, kept);
    // The canvas may reach past the mask, so its box is cut to the picture. QRect::right() is the
    // last pixel inside, and the +1 makes it exclusive like x1: a picture 108 wide at 2 has
    // right() 109 and the limit 110.
    k = {std::max(k.x0, pic.left()), std::max(k.y0, pic.top()), std::min(k.x1, pic.right() + 1),
         std::min(k.y1, pic.bottom() + 1)};
    p.setPen(QColor(0xE0, 0x20, 0x20));
    // A canvas that lies wholly beside the mask leaves nothing after the cut, and then no frame is
    // drawn.
    if (k.x1 > k.x0 && k.y1 > k.y0) p.drawRect(QRect(k.x0, k.y0, k.x1 - k.x0 - 1, k.y1 - k.y0 - 1));
    return out;
}

// The position group shared by both dialogs: left and top, the stored size, the crop box.
struct SPositionGroup {
    QGroupBox* group = nullptr;
    QLabel* preview = nullptr;
    TNumEdit* x = nullptr;
    TNumEdit* y = nullptr;
    QCheckBox* crop = nullptr;
    // The edits are given the addresses of these numbers, so a group must not be copied or moved
    // once it is built.
    TNumMngr nx, ny;
};

// Fills the group for either dialog. A null stored means that there is no image: the size labels
// stay blank, and the numbers and the crop box are disabled. The widgets get their parent when the
// caller puts the group into its layout.
void BuildPositionGroup(SPositionGroup& g, int32_t x, int32_t y, const sSize* stored, const sSize& view,
                        const QImage& preview)
{
    g.group = new QGroupBox(Jp("表示位置と保持サイズ"));
    g.group->setObjectName(QStringLiteral("GrpPositionSize"));
    auto* grid = new QGridLayout(g.group);
    g.preview = new QLabel;
    g.preview->setObjectName(QStringLiteral("BoxPreview"));
    g.preview->setFixedSize(kPreviewSide, kPreviewSide);
    g.preview->setPixmap(QPixmap::fromImage(preview));
    grid->addWidget(g.preview, 0, 0, 5, 1);
    int32_t lo = 0, hi = 0;
    // The range depends on the stored size and the present position along the same axis; a missing
    // image counts as size 0. lo and hi are used again for the top.
    LayerPositionRange(stored ? stored->x : 0, x, lo, hi);
    g.nx.SetValues(nullptr, float(x), float(lo), float(hi));
    LayerPositionRange(stored ? stored->y : 0, y, lo, hi);
    g.ny.SetValues(nullptr, float(y), float(lo), float(hi));
    g.x = MakeNumEdit(&g.nx, "%1.0f", "EdtX");
    g.y = MakeNumEdit(&g.ny, "%1.0f", "EdtY");
    auto* nums = new QGridLayout;
    AddNumberRow(nums, 0, "左(&L)", g.x, QStringLiteral("pixel"));
    AddNumberRow(nums, 1, "上(&T)", g.y, QStringLiteral("pixel"));
    nums->addWidget(new QLabel(Jp("幅")), 2, 0);
    nums->addWidget(new QLabel(Jp("高さ")), 3, 0);
    auto* lw = new QLabel(stored ? QString::number(stored->x) : QString());
    lw->setObjectName(QStringLiteral("LblWidth"));
    auto* lh = new QLabel(stored ? QString::number(stored->y) : QString());
    lh->setObjectName(QStringLiteral("LblHeight"));
    nums->addWidget(lw, 2, 1, Qt::AlignRight);
    nums->addWidget(lh, 3, 1, Qt::AlignRight);
    grid->addLayout(nums, 0, 1);
    g.crop = new QCheckBox(Jp("表示範囲外を削除(&R)"));
    g.crop->setObjectName(QStringLiteral("ChkCrop"));
    grid->addWidget(g.crop, 4, 1);
    // Both dialogs ask for this enabled state again when they read the box, so Crop cannot be set
    // where cropping was not offered.
    g.crop->setEnabled(stored && CanCropLayer(*stored, view));
    if (!stored) {
        g.x->setEnabled(false);
        g.y->setEnabled(false);
        lw->setEnabled(false);
        lh->setEnabled(false);
    }
}

// A percent number with its track, each following every change of the other.
struct SPercent {
    TNumMngr n;
    TNumEdit* edit = nullptr;
    TGraphicTrackbar* track = nullptr;
    // Kept beside the number because the link between number and track goes on using it for as
    // long as the form runs.
    bool linking = false;
    SPercent() = default;
    // The edit holds the address of n, so a copy would leave it tied to the old one.
    SPercent(const SPercent&) = delete;
    SPercent& operator=(const SPercent&) = delete;
    ~SPercent()
    {
        // The track outlives the number when the dialog goes after it.
        n.setOnChange(nullptr);
        // The track is still null in a struct that was never built.
        if (track) track->OnChange = nullptr;
    }
};

// Takes two rows of the grid, the number in row and the track in row + 1, so the caller's next
// free row is row + 2.
void BuildPercent(SPercent& pc, QGridLayout* grid, int row, const char* label, const char* name,
                  const char* trackName, int32_t stored255)
{
    // The number holds percent from here on; whoever reads it must turn it back with
    // PercentToOpaque.
    pc.n.SetValues(nullptr, float(OpaqueToPercent(stored255)), 0, 100);
    pc.edit = MakeNumEdit(&pc.n, "%1.0f", name);
    AddNumberRow(grid, row, label, pc.edit, QStringLiteral("%"));
    pc.track = MakeTrackbar(trackName, kTrackMinWidth);
    grid->addWidget(pc.track, row + 1, 1, 1, 2);
    LinkTrackbarToModel(pc.track, pc.n, pc.linking, nullptr);
}

}  // namespace

bool ShowLayerOptionDialog(TLayerOptionValue& value, const CBlockVMTC* image, const sSize& viewSize, QWidget* parent)
{
    const QImage preview = LayerPreview(image, {value.X, value.Y, viewSize.x, viewSize.y});
    if (preview.isNull()) return false;
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormLayerOption"));
    dlg.setWindowTitle(Jp("レイヤのプロパティ"));
    auto* body = new QWidget(&dlg);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    const bool text = value.LayerType == ltText, set = value.LayerType == ltSetEnd;

    SPositionGroup pos;
    // image is not null here: a null one gave a null preview, and the call has ended.
    const sSize stored = *image->PSZ();
    BuildPositionGroup(pos, value.X, value.Y, &stored, viewSize, preview);
    col->addWidget(pos.group);

    auto* general = new QGroupBox(Jp("一般"));
    general->setObjectName(QStringLiteral("BoxGeneral"));
    auto* gg = new QGridLayout(general);
    // The rows stand close so that the three parts fit the designed height.
    gg->setVerticalSpacing(2);
    auto* name = new QLineEdit(QString::fromStdString(value.Name));
    name->setObjectName(QStringLiteral("EdtLayerName"));
    name->setMinimumWidth(180);
    auto* nameLabel = new QLabel(Jp("レイヤ名(&N)"));
    nameLabel->setBuddy(name);
    gg->addWidget(nameLabel, 0, 0);
    gg->addWidget(name, 0, 1, 1, 2);
    auto* mode = new QComboBox;
    mode->setObjectName(QStringLiteral("CmbDrawMode"));
    // The box's index is the blend mode, which is not the stored LayerMode; the conversion is made
    // here on the way in and reversed after OK.
    for (int32_t k = 0; k < kBlendModeCount; ++k) mode->addItem(QString::fromStdString(BlendModeName(k)));
    mode->setCurrentIndex(LayerModeToBlendMode(value.LayerMode));
    auto* modeLabel = new QLabel(Jp("モード(&M)"));
    modeLabel->setBuddy(mode);
    gg->addWidget(modeLabel, 1, 0);
    gg->addWidget(mode, 1, 1, 1, 2);
    SPercent opaque;
    BuildPercent(opaque, gg, 2, "不透明度(&O)", "EdtOpaque", "TrackOpaque", value.Opaque);
    col->addWidget(general);

    auto* chkDither = new QCheckBox(Jp("ディザ合成(&D)"));
    chkDither->setObjectName(QStringLiteral("ChkDither"));
    chkDither->setChecked(value.Dither);
    auto* grpDither = new QWidget;
    grpDither->setObjectName(QStringLiteral("GrpDither"));
    auto* dg = new QGridLayout(grpDither);
    dg->setContentsMargins(16, 0, 0, 0);
    dg->setVerticalSpacing(2);
    SPercent dither;
    BuildPercent(dither, dg, 0, "濃度(&E)", "EdtDither", "TrackDither", value.DitherDensity);
    // The box was checked before the connection was made, and toggled reports changes alone, so
    // the first state is set by hand.
    grpDither->setEnabled(value.Dither);
    QObject::connect(chkDither, &QCheckBox::toggled, grpDither, &QWidget::setEnabled);
    col->addWidget(chkDither);
    col->addWidget(grpDither);

    if (text) name->setEnabled(false);
    // The hidden controls are still built and filled, because the code after OK reads them all:
    // position and dither come back from the values they were given, and the crop box stays
    // unchecked.
    if (text || set) {
        pos.group->hide();
        chkDither->hide();
        grpDither->hide();
    }
    // For a text layer or a layer set the body shrinks to 122 - 16 = 106 high, enough for the
    // general group alone.
    FixBody(body, text || set ? kGeneralOnlyClientH : kLayerClientH);
    dlg.placeBody(body);
    name->setFocus();
    if (dlg.showModal() != kModalOk) return false;
    value.X = RoundPosition(pos.nx.Value());
    value.Y = RoundPosition(pos.ny.Value());
    value.Crop = pos.crop->isEnabled() && pos.crop->isChecked();
    value.Name = name->text().toStdString();
    value.LayerMode = BlendModeToLayerMode(uint8_t(mode->currentIndex()));
    value.Opaque = PercentToOpaque(opaque.n.Value());
    // The density is stored even with dithering off, so it is there when dithering is switched on
    // again.
    value.DitherDensity = PercentToOpaque(dither.n.Value());
    value.Dither = chkDither->isChecked();
    return true;
}

bool ShowMaskOptionDialog(TMaskOptionValue& value, const CBlockVCH* image, const sSize& viewSize, QWidget* parent)
{
    const QImage preview = MaskPreview(image, {value.X, value.Y, viewSize.x, viewSize.y});
    TDialogBaseForm dlg(parent);
    dlg.setObjectName(QStringLiteral("FormMaskOption"));
    dlg.setWindowTitle(QString::fromStdString(FormatResString(rsPropertiesOfFmt, LoadResString(rsMask))));
    auto* body = new QWidget(&dlg);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    SPositionGroup pos;
    const sSize stored = image ? *image->PSZ() : sSize{0, 0};
    // The null pointer, not the zero size, tells the group that there is no image; a size of 0
    // would be shown as a number.
    BuildPositionGroup(pos, value.X, value.Y, image ? &stored : nullptr, viewSize, preview);
    col->addWidget(pos.group);
    auto* general = new QGroupBox(Jp("一般"));
    general->setObjectName(QStringLiteral("BoxGeneral"));
    auto* gg = new QGridLayout(general);
    auto* name = new QLineEdit(QString::fromStdString(value.Name));
    name->setObjectName(QStringLiteral("EdtLayerName"));
    name->setMinimumWidth(180);
    // The layer dialog's form: its name box keeps its caption.
    auto* nameLabel = new QLabel(Jp("レイヤ名(&N)"));
    nameLabel->setBuddy(name);
    gg->addWidget(nameLabel, 0, 0);
    gg->addWidget(name, 0, 1);
    general->setFixedHeight(kMaskGeneralH);
    col->addWidget(general);
    // 230 - 16 = 214 high, of which the name's group has its fixed 60.
    FixBody(body, kMaskClientH);
    dlg.placeBody(body);
    name->setFocus();
    if (dlg.showModal() != kModalOk) return false;
    // Without an image the position fields were disabled, so these numbers are the ones set when
    // the group was built.
    value.X = RoundPosition(pos.nx.Value());
    value.Y = RoundPosition(pos.ny.Value());
    value.Crop = pos.crop->isEnabled() && pos.crop->isChecked();
    value.Name = name->text().toStdString();
    return true;
}
