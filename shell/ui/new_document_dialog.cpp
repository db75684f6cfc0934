/*
 * Builds the dialog for a new picture and keeps its controls in step with one model. A change in a
 * size, orientation, unit or background control goes through forward() to a setter of the model,
 * and refresh() then writes the model's whole state back into those controls. The m_refreshing
 * flag stops these writes from being taken for input. The name stays outside this loop and is read
 * from its field when the result is collected. ShowNewDocumentDialog runs the form, stores the
 * user presets and fills the caller's value on OK.
 */
#include "shell/ui/new_document_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <cstdio>
#include <optional>

#include "base/length_units.h"
#include "base/profile.h"
#include "base/resource_strings.h"
#include "controls/ui/base_form.h"
#include "controls/ui/num_edits.h"
#include "document/clipboard_exchange.h"
#include "shell/new_document_model.h"
#include "shell/ui/dialog_widgets.h"

namespace {

// The list of sizes: each kind's name on the left and, right-aligned, its size; separators are
// grey lines across the row, 4 pixels in from each side.
class TSizeItemDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference to the model, not a copy, so the model must exist for as long as the list
    // can be painted.
    TSizeItemDelegate(const TNewDocumentModel& model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A negative kind marks a separator row, which has neither a name nor a size to draw.
        if (DocumentSizeKind(index.row()) < 0) {
            p->save();
            // A separator is disabled, but its row keeps the list's own colour.
            p->fillRect(option.rect, option.palette.color(QPalette::Active, QPalette::Base));
            p->setPen(option.palette.color(QPalette::Disabled, QPalette::Text));
            const int y = option.rect.center().y();
            p->drawLine(option.rect.left() + 4, y, option.rect.right() - 4, y);
            p->restore();
            return;
        }
        QStyleOptionViewItem o = option;
        initStyleOption(&o, index);
        // The size is asked from the model at each paint instead of being stored in the item, so a
        // repaint shows the model's present values.
        const QString size = QString::fromStdString(m_model.itemSizeText(index.row()));
        o.text.clear();
        QStyledItemDelegate::paint(p, o, index);
        p->save();
        const bool selected = option.state & QStyle::State_Selected;
        p->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        // Name and size are drawn into the same rectangle, 4 pixels in from each side, and their
        // opposite alignment alone keeps them apart. The row must therefore be wide enough for
        // both, which sizeHint sees to.
        const QRect r = option.rect.adjusted(4, 0, -4, 0);
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, index.data().toString());
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, size);
        p->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize s = QStyledItemDelegate::sizeHint(option, index);
        // Measures a long sample size in the list's own font and adds it, with 24 pixels to spare,
        // to the width the name needs. Without it a long name and its size would run into each
        // other.
        const int sizeWidth = option.fontMetrics.horizontalAdvance(QStringLiteral("10000 × 10000 mm"));
        s.setWidth(s.width() + sizeWidth + 24);
        return s;
    }

private:
    const TNewDocumentModel& m_model;
};

// The size list drops below its box with a fixed number of rows and a scroll bar, where the
// style would open every item over the box.
class TDropDownListStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // With 0 Qt opens a plain drop-down list, which respects the maximum number of visible
        // items; other hints pass on to the base style.
        if (hint == SH_ComboBox_Popup) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The order matters: a position in this list is cast straight to TUnitType when the user picks a
// unit, and refresh() uses the model's unit as the position.
const char* const kUnitItems[] = {"pixel", "inch", "cm", "mm"};

QComboBox* UnitBox()
{
    auto* b = new QComboBox;
    for (const char* u : kUnitItems) b->addItem(QString::fromUtf8(u));
    return b;
}

// The size a picture on the clipboard proposes: that of the box it was cut from when the copy
// says so (a selection copied from a picture holds the whole picture), else its own.
std::optional<sSize> ClipboardImageSize()
{
    // An empty clipboard, one without an image, and an image that cannot be converted all give no
    // proposal.
    const QMimeData* m = QGuiApplication::clipboard()->mimeData();
    if (m == nullptr || !m->hasImage()) return std::nullopt;
    const QImage img = qvariant_cast<QImage>(m->imageData());
    if (img.isNull()) return std::nullopt;
    sBox box;
    // A box with a zero or negative side is ignored and the picture's own size is used. With a box
    // of 200 by 100 and a picture of 4000 by 3000 the proposal is 200 by 100.
    if (GetClipBoxFromClipboard(box) && box.w > 0 && box.h > 0) return sSize{box.w, box.h};
    return sSize{img.width(), img.height()};
}

// Not a widget itself: it fills the dialog it is given and keeps plain pointers to controls that
// the dialog owns through its layouts. The connections capture this, so the object must stay in
// place while the dialog runs.
class TFormNew {
public:
    TFormNew(TDialogBaseForm& dlg, const std::string& name);
    void show();
    // The model fills v first and the name is written after it, so the text in the field is what
    // the caller gets.
    void result(TNewDocumentValue& v) const
    {
        m_model.result(v);
        v.Name = m_name->text().toStdString();
    }
    TNewDocumentModel& model() { return m_model; }

private:
    void refresh();
    // A number of the size group on its value model, whose changes go to the model's setter.
    TNumEdit* sizeNumber(TNumMngr& n, const char* objectName, void (TNewDocumentModel::*set)(float));
    // The way from a control to the model. A signal that refresh() itself causes is dropped here;
    // without that, a half-updated set of controls would be written back into the model. For a
    // real change the setter runs first, and the refresh then shows whatever else the model
    // adjusted.
    template <typename Fn>
    void forward(Fn fn)
    {
        if (m_refreshing) return;
        fn();
        refresh();
    }

    TDialogBaseForm& m_dlg;
    TNewDocumentModel m_model;
    bool m_refreshing = false;
    QLineEdit* m_name = nullptr;
    QGroupBox* m_image = nullptr;
    QComboBox* m_type = nullptr;
    QRadioButton* m_horizontal = nullptr;
    QRadioButton* m_vertical = nullptr;
    // The values the size numbers show, each in the format of its unit: whole pixels, or up to six
    // significant digits of a length.
    TNumMngr m_widthValue, m_heightValue, m_resolutionValue;
    TNumEdit* m_width = nullptr;
    TNumEdit* m_height = nullptr;
    TNumEdit* m_resolution = nullptr;
    QComboBox* m_widthUnit = nullptr;
    QComboBox* m_heightUnit = nullptr;
    QRadioButton* m_white = nullptr;
    QRadioButton* m_transparent = nullptr;
};

TFormNew::TFormNew(TDialogBaseForm& dlg, const std::string& name) : m_dlg(dlg)
{
    dlg.setObjectName(QStringLiteral("FormNew"));
    dlg.setWindowTitle(QString::fromUtf8(LoadResString(rsEvImageCreateNew)));
    const auto text = [](const char* s) { return QString::fromUtf8(s); };

    // The name: the nine characters no file name may hold cannot be typed.
    m_name = new QLineEdit(QString::fromStdString(name));
    m_name->setObjectName(QStringLiteral("EdtFileName"));
    // The pattern may match nothing at all, so an empty name is accepted by the field.
    m_name->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\\\\/:*?\"<>|]*")), m_name));
    auto* nameLabel = new QLabel(text(LoadResString(rsNewDocumentName)));
    nameLabel->setBuddy(m_name);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(m_name, 1);

    m_image = new QGroupBox;
    m_image->setObjectName(QStringLiteral("GrpImage"));
    m_type = new QComboBox;
    m_type->setObjectName(QStringLiteral("CmbType"));
    // Made from the style's name, so the proxy gets a base style of its own. Handing it the
    // application's style object would make the proxy its owner.
    auto* listStyle = new TDropDownListStyle(QApplication::style()->name());
    // A widget does not take ownership of the style set on it; as a child of the combo box the
    // style is deleted along with it.
    listStyle->setParent(m_type);
    m_type->setStyle(listStyle);
    // This limit takes effect because the style above answers 0 to the popup hint.
    m_type->setMaxVisibleItems(16);
    // Separators take up a position like any other item, so a row of the combo box and an item
    // number of the model are the same. The delegate, selectItem() and refresh() all depend on
    // this.
    for (int item = 0; item < kDocumentSizeItemCount; ++item) {
        const int kind = DocumentSizeKind(item);
        if (kind < 0)
            m_type->insertSeparator(item);
        else
            m_type->addItem(text(DocumentSizeText(TDocumentSizeType(kind))));
    }
    m_type->setItemDelegate(new TSizeItemDelegate(m_model, m_type));
    m_type->setMinimumContentsLength(24);
    auto* typeLabel = new QLabel(text("種類(&P)"));
    typeLabel->setBuddy(m_type);
    m_horizontal = new QRadioButton(text("横位置(&L)"));
    m_horizontal->setObjectName(QStringLiteral("RadHorizontal"));
    m_vertical = new QRadioButton(text("縦位置(&O)"));
    m_vertical->setObjectName(QStringLiteral("RadVertical"));
    m_width = sizeNumber(m_widthValue, "EdtWidth", &TNewDocumentModel::setWidthValue);
    m_height = sizeNumber(m_heightValue, "EdtHeight", &TNewDocumentModel::setHeightValue);
    m_resolution = sizeNumber(m_resolutionValue, "EdtResolution", &TNewDocumentModel::setResolution);
    m_widthUnit = UnitBox();
    m_widthUnit->setObjectName(QStringLiteral("CmbWidth"));
    m_heightUnit = UnitBox();
    m_heightUnit->setObjectName(QStringLiteral("CmbHeight"));
    auto* widthLabel = new QLabel(text("幅(&W)"));
    widthLabel->setBuddy(m_width);
    auto* heightLabel = new QLabel(text("高さ(&H)"));
    heightLabel->setBuddy(m_height);
    auto* resLabel = new QLabel(text("解像度(&R)"));
    resLabel->setBuddy(m_resolution);

    auto* grid = new QGridLayout(m_image);
    grid->setColumnStretch(1, 1);
    grid->addWidget(typeLabel, 0, 0);
    grid->addWidget(m_type, 0, 1, 1, 2);
    auto* orientation = new QHBoxLayout;
    orientation->addWidget(m_horizontal);
    orientation->addWidget(m_vertical);
    orientation->addStretch(1);
    grid->addLayout(orientation, 1, 1, 1, 2);
    grid->addWidget(widthLabel, 2, 0);
    grid->addWidget(m_width, 2, 1);
    grid->addWidget(m_widthUnit, 2, 2);
    grid->addWidget(heightLabel, 3, 0);
    grid->addWidget(m_height, 3, 1);
    grid->addWidget(m_heightUnit, 3, 2);
    grid->addWidget(resLabel, 4, 0);
    grid->addWidget(m_resolution, 4, 1);
    grid->addWidget(new QLabel(text("pixels/inch")), 4, 2);

    auto* background = new QGroupBox(text(LoadResString(rsBackground)));
    background->setObjectName(QStringLiteral("GrpBackground"));
    m_white = new QRadioButton(text(LoadResString(rsNewDocumentWhite)));
    m_white->setObjectName(QStringLiteral("RadWhite"));
    m_transparent = new QRadioButton(text(LoadResString(rsNewDocumentTransparent)));
    m_transparent->setObjectName(QStringLiteral("RadTransparent"));
    auto* bg = new QHBoxLayout(background);
    bg->addWidget(m_white);
    bg->addWidget(m_transparent);
    bg->addStretch(1);

    // The body on the left, OK and Cancel in a column on the right.
    auto* body = new QVBoxLayout;
    body->addLayout(nameRow);
    body->addWidget(m_image);
    body->addWidget(background);
    body->addStretch(1);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(dlg.ButtonOK());
    buttons->addWidget(dlg.ButtonCancel());
    buttons->addStretch(1);
    auto* all = new QHBoxLayout(&dlg);
    all->setContentsMargins(10, 10, 10, 10);
    all->setSpacing(12);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    dlg.ButtonOK()->setMinimumWidth(88);
    dlg.ButtonCancel()->setMinimumWidth(88);

    // The model is opened and shown before the signals below are connected, so the first filling
    // of the combo boxes and radio buttons reaches no setter. The three numbers already have their
    // handlers from sizeNumber(), and for them m_refreshing does this work.
    m_model.open(AppProfile(), ClipboardImageSize());
    refresh();

    QObject::connect(m_type, &QComboBox::currentIndexChanged, &dlg, [this](int item) {
        forward([&] { m_model.selectItem(item); });
    });
    // Choosing one orientation toggles both buttons, one off and one on. Reacting to the one that
    // goes on gives a single call to the model.
    QObject::connect(m_horizontal, &QRadioButton::toggled, &dlg, [this](bool on) {
        if (on) forward([&] { m_model.setVertical(false); });
    });
    QObject::connect(m_vertical, &QRadioButton::toggled, &dlg, [this](bool on) {
        if (on) forward([&] { m_model.setVertical(true); });
    });
    QObject::connect(m_widthUnit, &QComboBox::currentIndexChanged, &dlg, [this](int u) {
        forward([&] { m_model.setWidthUnit(TUnitType(u)); });
    });
    QObject::connect(m_heightUnit, &QComboBox::currentIndexChanged, &dlg, [this](int u) {
        forward([&] { m_model.setHeightUnit(TUnitType(u)); });
    });
    // One connection serves both background buttons: they exclude each other, so choosing white
    // switches this one off and passes false.
    QObject::connect(m_transparent, &QRadioButton::toggled, &dlg, [this](bool on) {
        forward([&] { m_model.setTransparent(on); });
    });
    m_name->setFocus();
    m_name->selectAll();
}

// Makes the field for one of the three numbers; set is the model's setter that its changes go to.
// The format given at creation is provisional, as refresh() sets the one that fits the unit.
TNumEdit* TFormNew::sizeNumber(TNumMngr& n, const char* objectName, void (TNewDocumentModel::*set)(float))
{
    TNumEdit* e = MakeNumEdit(&n, "%1.0f", objectName);
    // Wide enough for a size in any unit at any resolution, and for the resolution.
    for (const TUnitType u : {utpixel, utinch, utcm, utmm})
        for (const float res : {float(kMinResolution), float(kMaxResolution)}) {
            float lo = 0, hi = 0;
            GetPixelRangeInUnit(lo, hi, u, res);
            FitNumEdit(e, TNewDocumentModel::valueFormat(u), lo, hi);
        }
    // The handler holds n by reference and reads its value when the change comes. The numbers are
    // members of this form, so they exist as long as the handler can find its target.
    n.setOnChange([this, &n, set] { forward([&] { (m_model.*set)(n.Value()); }); });
    return e;
}

// Copies the complete state of the model into the controls, since one change may move others: a
// new unit, for instance, brings its own value, limits and format. The flag stays set from the
// first write to the last.
void TFormNew::refresh()
{
    m_refreshing = true;
    // What is being typed stays as typed: the model leaves the text of the number applying it.
    const auto show = [](TNumEdit* edit, TNumMngr& n, TUnitType unit, float lo, float hi, float v) {
        // The format is set before the value, so that the value is written in the style of its new
        // unit and not of the one shown before.
        edit->setFormatString(TNewDocumentModel::valueFormat(unit));
        n.SetValues(nullptr, v, lo, hi);
    };
    m_type->setCurrentIndex(m_model.item());
    m_widthUnit->setCurrentIndex(m_model.widthUnit());
    m_heightUnit->setCurrentIndex(m_model.heightUnit());
    show(m_width, m_widthValue, m_model.widthUnit(), m_model.widthMin(), m_model.widthMax(), m_model.widthValue());
    show(m_height, m_heightValue, m_model.heightUnit(), m_model.heightMin(), m_model.heightMax(),
         m_model.heightValue());
    // The resolution borrows the pixel format, whatever units the width and height are shown in.
    show(m_resolution, m_resolutionValue, utpixel, m_model.resolutionMin(), m_model.resolutionMax(),
         m_model.resolution());
    (m_model.vertical() ? m_vertical : m_horizontal)->setChecked(true);
    // Whether an orientation can be chosen is the model's decision; the chosen button is checked
    // even while both are disabled.
    m_horizontal->setEnabled(m_model.orientationEnabled());
    m_vertical->setEnabled(m_model.orientationEnabled());
    (m_model.transparent() ? m_transparent : m_white)->setChecked(true);
    m_image->setTitle(QString::fromStdString(m_model.sizeCaption()));
    m_refreshing = false;
}

}  // namespace

// On Cancel value is left as the caller passed it. On OK the form fills it from the model and the
// name field.
bool ShowNewDocumentDialog(TNewDocumentValue& value, QWidget* parent, const std::function<void(QDialog&)>& prepared)
{
    TDialogBaseForm dlg(parent);
    TFormNew form(dlg, value.Name);
    // The size is settled before the callback runs, so prepared sees the dialog as laid out.
    dlg.adjustSize();
    if (prepared) prepared(dlg);
    const bool ok = dlg.showModal() == kModalOk;
    // The user presets keep what was typed into them, also when the dialog is cancelled.
    form.model().storeUserPresets(AppProfile());
    if (!ok) return false;
    form.result(value);
    return true;
}
