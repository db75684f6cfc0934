#include "shell/ui/print_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstring>

#include "base/resource_strings.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "image/tmtc.h"
#include "shell/print_placement.h"
#include "shell/ui/dialog_widgets.h"
#include "window/ui/print_document.h"

namespace {

constexpr QRgb kPaperColour = 0xFFFFFFFF;
constexpr QRgb kOutlineColour = 0xFF404040;
constexpr int kDragQuality = 1, kFullQuality = 4;

const char* const kLengthUnits[] = {"dot", "inch", "cm", "mm"};
const char* const kImageUnits[] = {"pixel", "inch", "cm", "mm"};

QString Text(const char* utf8) { return QString::fromUtf8(utf8); }

// A caption whose access letter moves the keyboard to `control` (a caption without a control has
// no letter).
QLabel* Caption(const char* text, QWidget* control, QWidget* parent)
{
    auto* l = new QLabel(Text(text), parent);
    l->setBuddy(control);
    return l;
}

// Dots with no decimals, the lengths and the scale with five significant digits.
const char* FormatOf(TPrintUnit u) { return u == puDot ? "%1.0f" : "%1.5g"; }
constexpr const char* kScaleFormat = "%1.5g";
constexpr float kScaleDefault = 100;
constexpr const char* kRepeatFormat = "%1.0f";
constexpr int kRepeatEditWidth = 40;
// The client: 624 wide, 324 high with both information panels collapsed to their boxes (14),
// growing as the picture's panel (48) or the printer's (104) opens.
constexpr int kClientW = 624, kClosedH = 324, kPanelClosedH = 14, kImageOpenH = 48, kPrinterOpenH = 104;
constexpr int kMargin = 8, kButtonW = 88, kButtonPitch = 32, kRowGap = 6, kInfoGap = 2, kPanelIndent = 16;
// A step of the lengths: a dot or a millimetre, a tenth of an inch or a centimetre.
float StepOf(TPrintUnit u) { return u == puDot || u == puMm ? 1.0f : 0.1f; }

class TFormPrint;

// The sheet and the placed picture; a drag moves the picture when it is placed by hand.
class TPrintPreviewBox : public QWidget {
public:
    explicit TPrintPreviewBox(TFormPrint& form);
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    TFormPrint& m_form;
    TPrintPreviewPart m_part = pppNone;
    QPoint m_last;
};

class TFormPrint : public TDialogBaseForm {
public:
    TFormPrint(QWidget* parent, const TFormPrintDrawEvent& draw);
    bool prepare(const TPrintValue& v, sSize image, int32_t ppi);
    void store(TPrintValue& v) const { m_place.store(v); }
    void drawWork(int32_t quality);

    TPrintPlacement m_place;
    QImage m_sheet;    // the sheet in the preview (FImage)
    QImage m_work;     // the placed picture over it (FWork)

private:
    friend class TPrintPreviewBox;
    // A number on its value model whose changes, the person's and not the dialog's own, run changed.
    TNumEdit* number(TNumMngr& n, const char* name, const char* format, std::function<void()> changed);
    void fitNumbers();
    QComboBox* units(const char* name, QGridLayout* g, int row, const char* const* names, int n);
    TPrintUnit unitOf(QComboBox* c) const { return TPrintUnit(std::max(0, c->currentIndex())); }
    void readPrinter();
    void drawSheet();
    void refresh();
    void showNumbers();
    void showInfo();
    void positionChanged(bool vertical);
    void sizeChanged(bool vertical);
    void scaleChanged();
    void repeatChanged();
    void setup();
    void placeAll();

    TFormPrintDrawEvent m_draw;
    TPrinterInfo m_printer;
    sSize m_image{0, 0};
    int32_t m_ppi = 72;
    bool m_changing = false;

    TPrintPreviewBox* m_box = nullptr;
    QCheckBox *m_auto, *m_center, *m_repeat, *m_chkImage, *m_chkPrinter;
    // The values the numbers show; what is typed applies at each key, the other numbers following.
    TNumMngr m_numX, m_numY, m_numW, m_numH, m_numScale, m_numRepeatX, m_numRepeatY;
    TNumEdit *m_x, *m_y, *m_w, *m_h, *m_scale;
    QComboBox *m_ux, *m_uy, *m_uw, *m_uh, *m_uscale, *m_uimage, *m_usheet;
    TNumEdit *m_rx, *m_ry;
    QWidget *m_imagePanel, *m_printerPanel, *m_body;
    QPushButton* m_keep;
    QLabel *m_imgW, *m_imgH, *m_imgDpi, *m_prnName, *m_prnForm, *m_prnW, *m_prnH, *m_prnDpiX, *m_prnDpiY,
        *m_prnColour, *m_prnOrientation;
};

TPrintPreviewBox::TPrintPreviewBox(TFormPrint& form) : QWidget(&form), m_form(form)
{
    setObjectName(QStringLiteral("BoxPreview"));
    setFixedSize(kPrintPreviewSize, kPrintPreviewSize);
}

void TPrintPreviewBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawImage(0, 0, m_form.m_sheet);
    p.drawImage(0, 0, m_form.m_work);
}

void TPrintPreviewBox::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    m_part = m_form.m_place.hitTest({e->position().toPoint().x(), e->position().toPoint().y()});
    m_last = e->position().toPoint();
}

void TPrintPreviewBox::mouseMoveEvent(QMouseEvent* e)
{
    if (m_part == pppNone || m_form.m_place.centred()) return;
    const QPoint p = e->position().toPoint();
    m_form.m_place.drag(p.x() - m_last.x(), p.y() - m_last.y());
    m_last = p;
    m_form.showNumbers();
    m_form.drawWork(kDragQuality);
}

void TPrintPreviewBox::mouseReleaseEvent(QMouseEvent*)
{
    if (m_part == pppNone) return;
    m_part = pppNone;
    m_form.drawWork(kFullQuality);
}

TFormPrint::TFormPrint(QWidget* parent, const TFormPrintDrawEvent& draw) : TDialogBaseForm(parent), m_draw(draw)
{
    setObjectName(QStringLiteral("FormPrint"));
    setWindowTitle(Text("印刷プレビュー"));
    ButtonOK()->setText(Text("印刷"));
    auto* keep = new QPushButton(Text("設定終了(&D)"), this);
    keep->setObjectName(QStringLiteral("BtnKeep"));
    QObject::connect(keep, &QPushButton::clicked, this, [this] { done(kModalKeepSettings); });

    // The preview at the top left with the placement's numbers beside it, the two information
    // panels under both; the buttons stand in the base form's column on the right.
    auto* body = m_body = new QWidget(this);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(kRowGap);
    auto* top = new QHBoxLayout;
    top->setSpacing(kMargin);
    m_box = new TPrintPreviewBox(*this);
    top->addWidget(m_box, 0, Qt::AlignTop);
    auto* right = new QVBoxLayout;
    m_auto = new QCheckBox(Text("自動サイズ調整(&F)"), body);
    m_auto->setObjectName(QStringLiteral("ChkAutoSize"));
    right->addWidget(m_auto);
    auto* size = new QGroupBox(body);
    size->setObjectName(QStringLiteral("GrpSize"));
    auto* g = new QGridLayout(size);
    // Close rows: the numbers, the repeats and the box above them share the preview's height.
    g->setVerticalSpacing(kInfoGap);
    m_x = number(m_numX, "NumX", FormatOf(puMm), [this] { positionChanged(false); });
    AddNumberRow(g, 0, "左(&L)", m_x, {});
    m_ux = units("CmbX", g, 0, kLengthUnits, 4);
    m_y = number(m_numY, "NumY", FormatOf(puMm), [this] { positionChanged(true); });
    AddNumberRow(g, 1, "上(&O)", m_y, {});
    m_uy = units("CmbY", g, 1, kLengthUnits, 4);
    m_center = new QCheckBox(Text("中央に配置(&C)"), size);
    m_center->setObjectName(QStringLiteral("ChkCenter"));
    g->addWidget(m_center, 2, 1, 1, 2);
    m_w = number(m_numW, "NumW", FormatOf(puMm), [this] { sizeChanged(false); });
    AddNumberRow(g, 3, "幅(&W)", m_w, {});
    m_uw = units("CmbW", g, 3, kLengthUnits, 4);
    m_h = number(m_numH, "NumH", FormatOf(puMm), [this] { sizeChanged(true); });
    AddNumberRow(g, 4, "高さ(&H)", m_h, {});
    m_uh = units("CmbH", g, 4, kLengthUnits, 4);
    // A scale cut away goes back to the picture's own resolution, 100 %.
    m_numScale.setValueDefault(kScaleDefault);
    m_scale = number(m_numScale, "NumScale", kScaleFormat, [this] { scaleChanged(); });
    AddNumberRow(g, 5, "比率(&S)", m_scale, {});
    m_uscale = new QComboBox(size);
    m_uscale->setObjectName(QStringLiteral("CmbScale"));
    m_uscale->addItems({QStringLiteral("%"), Text("論理 %")});
    g->addWidget(m_uscale, 5, 2);
    right->addWidget(size);

    auto* rep = new QWidget(body);
    auto* rg = new QGridLayout(rep);
    rg->setContentsMargins(0, 0, 0, 0);
    m_repeat = new QCheckBox(Text("繰返し(&R)"), rep);
    m_repeat->setObjectName(QStringLiteral("ChkRepeat"));
    // The box on a line of its own, the counts under it: the column is too narrow for one row.
    rg->addWidget(m_repeat, 0, 0, 1, 7);
    rg->setColumnMinimumWidth(0, kPanelIndent);
    rg->setColumnStretch(7, 1);
    auto repeatBox = [&](TNumMngr& n, const char* name, const char* caption, int col) {
        n.SetValues(nullptr, 1, 1, float(kMaxRepeat));
        n.setValueDefault(1);
        TNumEdit* e = number(n, name, kRepeatFormat, [this] { repeatChanged(); });
        e->setParent(rep);
        // Two digits: the edit's own width, not the width of the lengths'.
        e->setMinimumWidth(0);
        e->setFixedWidth(std::max(kRepeatEditWidth, e->FittingWidth()));
        auto* l = new QLabel(Text(caption), rep);
        l->setBuddy(e);
        rg->addWidget(l, 1, col);
        rg->addWidget(e, 1, col + 1);
        rg->addWidget(new QLabel(Text("回"), rep), 1, col + 2);
        return e;
    };
    m_rx = repeatBox(m_numRepeatX, "NumRepeatX", "横(&Z)", 1);
    m_ry = repeatBox(m_numRepeatY, "NumRepeatY", "縦(&V)", 4);
    right->addWidget(rep);
    right->addStretch(1);
    top->addLayout(right);
    col->addLayout(top);

    m_chkImage = new QCheckBox(Text("画像の情報(&M)"), body);
    m_chkImage->setObjectName(QStringLiteral("ChkImage"));
    col->addWidget(m_chkImage);
    m_imagePanel = new QWidget(body);
    auto* ig = new QGridLayout(m_imagePanel);
    ig->setContentsMargins(kPanelIndent, 0, 0, 0);
    ig->setVerticalSpacing(kInfoGap);
    // The sizes shown take no keys: their letters reach the unit they are shown in.
    m_uimage = new QComboBox(m_imagePanel);
    m_uimage->setObjectName(QStringLiteral("CmbImageUnit"));
    for (const char* n : kImageUnits) m_uimage->addItem(QString::fromLatin1(n));
    ig->addWidget(Caption("幅(&I)", m_uimage, m_imagePanel), 0, 0);
    m_imgW = new QLabel(m_imagePanel);
    ig->addWidget(m_imgW, 0, 1);
    ig->addWidget(Caption("高さ(&E)", m_uimage, m_imagePanel), 1, 0);
    m_imgH = new QLabel(m_imagePanel);
    ig->addWidget(m_imgH, 1, 1);
    ig->addWidget(m_uimage, 0, 2, 2, 1);
    // The resolution beside the width: two rows fit the panel's height.
    m_imgDpi = new QLabel(m_imagePanel);
    ig->addWidget(m_imgDpi, 0, 3);
    ig->setColumnStretch(4, 1);
    col->addWidget(m_imagePanel);

    m_chkPrinter = new QCheckBox(Text("プリンタの情報(&P)"), body);
    m_chkPrinter->setObjectName(QStringLiteral("ChkPrinter"));
    col->addWidget(m_chkPrinter);
    m_printerPanel = new QWidget(body);
    auto* pg = new QGridLayout(m_printerPanel);
    pg->setContentsMargins(kPanelIndent, 0, 0, 0);
    pg->setVerticalSpacing(kInfoGap);
    m_usheet = new QComboBox(m_printerPanel);
    m_usheet->setObjectName(QStringLiteral("CmbSheetUnit"));
    for (const char* n : kLengthUnits) m_usheet->addItem(QString::fromLatin1(n));
    // Two halves of four rows: the sheet on the left, the printer's resolutions, colour and
    // orientation on the right, the setup button at the end of the printer's name.
    auto infoRow = [&](int row, int column, const char* caption, QWidget* unit = nullptr, int span = 1) {
        pg->addWidget(Caption(caption, unit, m_printerPanel), row, column);
        auto* l = new QLabel(m_printerPanel);
        pg->addWidget(l, row, column + 1, 1, span);
        return l;
    };
    m_prnName = infoRow(0, 0, "プリンタ", nullptr, 3);
    m_prnForm = infoRow(1, 0, "サイズ", nullptr, 2);
    m_prnW = infoRow(2, 0, "幅(&T)", m_usheet);
    m_prnH = infoRow(3, 0, "高さ(&G)", m_usheet);
    m_usheet->setCurrentIndex(puMm);
    pg->addWidget(m_usheet, 2, 2, 2, 1);
    m_prnDpiX = infoRow(1, 3, "横解像度");
    m_prnDpiY = infoRow(2, 3, "縦解像度");
    m_prnColour = new QLabel(m_printerPanel);
    pg->addWidget(m_prnColour, 3, 3);
    m_prnOrientation = new QLabel(m_printerPanel);
    pg->addWidget(m_prnOrientation, 3, 4);
    auto* setupBtn = new QPushButton(Text("用紙設定(&A)..."), m_printerPanel);
    setupBtn->setObjectName(QStringLiteral("BtnSetup"));
    pg->addWidget(setupBtn, 0, 4, 1, 2, Qt::AlignLeft);
    pg->setColumnStretch(5, 1);
    col->addWidget(m_printerPanel);
    col->addStretch(1);

    // The third button under the base form's two.
    m_keep = keep;

    m_auto->setChecked(true);
    m_center->setChecked(true);
    for (QComboBox* c : {m_ux, m_uy, m_uw, m_uh}) c->setCurrentIndex(puMm);
    m_uimage->setCurrentIndex(utmm);
    m_sheet = QImage(kPrintPreviewSize, kPrintPreviewSize, QImage::Format_ARGB32);
    m_work = QImage(kPrintPreviewSize, kPrintPreviewSize, QImage::Format_ARGB32);
    m_work.fill(0);

    for (QComboBox* c : {m_ux, m_uy, m_uw, m_uh, m_uscale})
        QObject::connect(c, &QComboBox::currentIndexChanged, this, [this] { showNumbers(); });
    for (QComboBox* c : {m_uimage, m_usheet})
        QObject::connect(c, &QComboBox::currentIndexChanged, this, [this] { showInfo(); });
    QObject::connect(m_auto, &QCheckBox::toggled, this, [this](bool on) {
        if (m_changing) return;
        m_place.setAuto(on);
        // A fitted picture is centred: the centre box shows it, ticked.
        if (on) {
            m_changing = true;
            m_center->setChecked(true);
            m_changing = false;
        }
        refresh();
    });
    QObject::connect(m_center, &QCheckBox::toggled, this, [this](bool on) {
        if (m_changing) return;
        m_place.setCenter(on);
        refresh();
    });
    QObject::connect(m_repeat, &QCheckBox::toggled, this, [this](bool on) {
        if (m_changing) return;
        if (!on) m_place.setRepeat(1, 1);
        refresh();
    });
    // A panel shown or collapsed grows or shrinks the dialog.
    QObject::connect(m_chkImage, &QCheckBox::toggled, this, [this](bool on) {
        m_imagePanel->setVisible(on);
        placeAll();
    });
    QObject::connect(m_chkPrinter, &QCheckBox::toggled, this, [this](bool on) {
        m_printerPanel->setVisible(on);
        placeAll();
    });
    QObject::connect(setupBtn, &QPushButton::clicked, this, [this] { setup(); });
    m_imagePanel->setVisible(false);
    m_printerPanel->setVisible(false);
    placeAll();
    readPrinter();
}

void TFormPrint::placeAll()
{
    int h = kClosedH;
    if (m_chkImage->isChecked()) h += kImageOpenH - kPanelClosedH;
    if (m_chkPrinter->isChecked()) h += kPrinterOpenH - kPanelClosedH;
    // Never shorter than the rows need in the user-interface font.
    m_body->layout()->invalidate();
    h = std::max(h, m_body->layout()->sizeHint().height() + 2 * kMargin);
    m_body->setFixedSize(kClientW - 3 * kMargin - kButtonW, h - 2 * kMargin);
    placeBody(m_body);
    m_keep->setGeometry(ButtonCancel()->x(), ButtonCancel()->y() + kButtonPitch, kButtonW, ButtonCancel()->height());
}

TNumEdit* TFormPrint::number(TNumMngr& n, const char* name, const char* format, std::function<void()> changed)
{
    n.setOnChange([this, changed = std::move(changed)] {
        if (!m_changing) changed();
    });
    return MakeNumEdit(&n, format, name);
}

// Wide enough for every number the sheet and picture allow in any unit, so that a change of unit
// or a typed number never crops one.
void TFormPrint::fitNumbers()
{
    for (const TPrintUnit u : {puDot, puInch, puCm, puMm})
        for (const bool vertical : {false, true}) {
            float lo = 0, hi = 0;
            m_place.positionRange(u, vertical, lo, hi);
            FitNumEdit(vertical ? m_y : m_x, FormatOf(u), lo, hi);
            m_place.sizeRange(u, vertical, lo, hi);
            FitNumEdit(vertical ? m_h : m_w, FormatOf(u), lo, hi);
        }
    for (const bool logical : {false, true}) {
        float lo = 0, hi = 0;
        m_place.scaleRange(logical, lo, hi);
        FitNumEdit(m_scale, kScaleFormat, lo, hi);
    }
}

QComboBox* TFormPrint::units(const char* name, QGridLayout* g, int row, const char* const* names, int n)
{
    auto* c = new QComboBox;
    c->setObjectName(QString::fromLatin1(name));
    for (int i = 0; i < n; ++i) c->addItem(QString::fromLatin1(names[i]));
    g->addWidget(c, row, 2);
    return c;
}

void TFormPrint::readPrinter()
{
    if (!GetPrinterInfo(CurrentPrinter(), m_printer)) m_printer = TPrinterInfo();
    drawSheet();
}

void TFormPrint::drawSheet()
{
    m_sheet.fill(palette().color(QPalette::Window));
    QPainter p(&m_sheet);
    p.setPen(palette().color(QPalette::Mid));
    p.drawRect(0, 0, kPrintPreviewSize - 1, kPrintPreviewSize - 1);
    TPrintPlacement probe;
    TPrintValue v;
    if (!probe.prepare(v, {1, 1}, 72, m_printer)) return;
    const sRect s = probe.sheetRect();
    p.fillRect(QRect(s.x0, s.y0, s.x1 - s.x0, s.y1 - s.y0), QColor::fromRgba(kPaperColour));
    p.setPen(palette().color(QPalette::Dark));
    p.drawRect(QRect(s.x0 - 1, s.y0 - 1, s.x1 - s.x0 + 1, s.y1 - s.y0 + 1));
}

bool TFormPrint::prepare(const TPrintValue& v, sSize image, int32_t ppi)
{
    m_image = image;
    m_ppi = ppi;
    if (!m_place.prepare(v, image, ppi, m_printer)) return false;
    m_changing = true;
    m_repeat->setChecked(v.RepeatX > 1 || v.RepeatY > 1);
    m_center->setChecked(m_place.centred());
    m_auto->setChecked(v.Auto);
    m_changing = false;
    fitNumbers();
    showInfo();
    refresh();
    return true;
}

void TFormPrint::showNumbers()
{
    if (!m_place.prepared()) return;
    m_changing = true;
    // The number being typed keeps its text: the model leaves the field applying it alone.
    auto put = [this](TNumEdit* e, TNumMngr& n, QComboBox* u, float dots, bool vertical, bool position) {
        const TPrintUnit unit = unitOf(u);
        const float v = m_place.toUnit(dots, unit, vertical);
        float lo, hi;
        if (position) m_place.positionRange(unit, vertical, lo, hi);
        else m_place.sizeRange(unit, vertical, lo, hi);
        e->setFormatString(FormatOf(unit));
        n.setAmount(StepOf(unit));
        // The placement keeps a copy within a metre; only a fitted copy smaller than the least size
        // typed is shown below it, as it prints.
        n.SetValues(nullptr, v, std::min(lo, v), hi);
    };
    put(m_x, m_numX, m_ux, m_place.offset().x, false, true);
    put(m_y, m_numY, m_uy, m_place.offset().y, true, true);
    put(m_w, m_numW, m_uw, m_place.printSize().x, false, false);
    put(m_h, m_numH, m_uh, m_place.printSize().y, true, false);
    const bool logical = m_uscale->currentIndex() == 1;
    float lo, hi;
    m_place.scaleRange(logical, lo, hi);
    m_numScale.setAmount(logical ? 10 : 1);
    m_numScale.SetValues(nullptr, m_place.scale(logical), std::min(lo, m_place.scale(logical)), hi);
    m_numRepeatX.setValue(float(m_place.repeatX()));
    m_numRepeatY.setValue(float(m_place.repeatY()));
    // Fitted: size and scale follow the sheet; centred: the position does.
    m_center->setEnabled(!m_place.autoSize());
    for (QWidget* w : {static_cast<QWidget*>(m_w), static_cast<QWidget*>(m_h), static_cast<QWidget*>(m_scale)})
        w->setEnabled(!m_place.autoSize());
    m_x->setEnabled(!m_place.centred());
    m_y->setEnabled(!m_place.centred());
    m_rx->setEnabled(m_repeat->isChecked());
    m_ry->setEnabled(m_repeat->isChecked());
    m_changing = false;
}

void TFormPrint::showInfo()
{
    const TUnitType iu = TUnitType(std::max(0, m_uimage->currentIndex()));
    auto length = [](float v, bool dots) { return QString::fromStdString(FormatNumber(dots ? "%1.0f" : "%1.2f", v)); };
    m_imgW->setText(length(ConvertUnitValue(utpixel, iu, float(m_image.x), float(m_ppi)), iu == utpixel));
    m_imgH->setText(length(ConvertUnitValue(utpixel, iu, float(m_image.y), float(m_ppi)), iu == utpixel));
    m_imgDpi->setText(QString::asprintf("%d dpi", m_ppi));
    const TPrintUnit su = TPrintUnit(std::max(0, m_usheet->currentIndex()));
    m_prnName->setText(QString::fromStdString(m_printer.DeviceName));
    m_prnForm->setText(QString::fromStdString(m_printer.FormName));
    m_prnW->setText(length(m_place.toUnit(float(m_printer.Physical.x), su, false), su == puDot));
    m_prnH->setText(length(m_place.toUnit(float(m_printer.Physical.y), su, true), su == puDot));
    m_prnDpiX->setText(QString::asprintf("%d dpi", m_printer.DPI.x));
    m_prnDpiY->setText(QString::asprintf("%d dpi", m_printer.DPI.y));
    m_prnColour->setText(Text(m_printer.Color == 2 ? "カラー" : "グレー"));
    m_prnOrientation->setText(Text(m_printer.Landscape ? "横位置" : "縦位置"));
}

void TFormPrint::refresh()
{
    showNumbers();
    drawWork(kFullQuality);
}

void TFormPrint::drawWork(int32_t quality)
{
    m_work.fill(0);
    const sRect r = m_place.workRect();
    if (m_draw && r.x1 > r.x0 && r.y1 > r.y0) {
        TMTC work(kPrintPreviewSize, kPrintPreviewSize);
        work.fillAll(0);
        m_draw(work, r, {m_place.repeatX(), m_place.repeatY()}, quality);
        for (int y = 0; y < kPrintPreviewSize; ++y) std::memcpy(m_work.scanLine(y), work.pixelAt(0, y), kPrintPreviewSize * 4);
        QPainter p(&m_work);
        // A light wash of the paper over the picture, and its outline just outside.
        p.fillRect(QRect(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0), QColor(255, 255, 255, 64));
        p.setPen(QColor::fromRgba(kOutlineColour));
        p.drawRect(QRect(r.x0 - 1, r.y0 - 1, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1));
    }
    m_box->update();
}

void TFormPrint::positionChanged(bool vertical)
{
    if (vertical) m_place.setTop(m_numY.Value(), unitOf(m_uy));
    else m_place.setLeft(m_numX.Value(), unitOf(m_ux));
    drawWork(kFullQuality);
}

void TFormPrint::sizeChanged(bool vertical)
{
    if (vertical) m_place.setHeight(m_numH.Value(), unitOf(m_uh));
    else m_place.setWidth(m_numW.Value(), unitOf(m_uw));
    refresh();
}

void TFormPrint::scaleChanged()
{
    m_place.setScale(m_numScale.Value(), m_uscale->currentIndex() == 1);
    refresh();
}

void TFormPrint::repeatChanged()
{
    // Whole copies: a fraction typed rounds as the kept counts do.
    m_place.setRepeat(int32_t(std::nearbyint(m_numRepeatX.Value())),
                      int32_t(std::nearbyint(m_numRepeatY.Value())));
    refresh();
}

void TFormPrint::setup()
{
    TPrintValue v;
    m_place.store(v);
    if (!ShowPageSetupDialog(this)) return;
    readPrinter();
    prepare(v, m_image, m_ppi);
}

}  // namespace

int ShowPrintPreviewDialog(TPrintValue& value, sSize imageSize, int32_t ppi, const TFormPrintDrawEvent& onDrawWork,
                           QWidget* parent)
{
    TFormPrint form(parent, onDrawWork);
    if (!form.prepare(value, imageSize, ppi)) return kModalCancel;
    const int result = form.exec();
    if (result != kModalOk && result != kModalKeepSettings) return kModalCancel;
    form.store(value);
    return result;
}
