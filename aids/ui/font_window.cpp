#include "aids/ui/font_window.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "aids/text_fonts.h"
#include "base/profile.h"
#include "controls/color_model.h"
#include "controls/picture_draw.h"
#include "controls/ui/color_cells.h"
#include "controls/ui/item_picker.h"
#include "controls/ui/num_popup.h"
#include "controls/ui/qt_graphic.h"
#include "platform/fonts.h"

namespace {

constexpr int kClientW = 312, kClientH = 146;

std::u16string ToU16(const QString& s) { return s.toStdU16String(); }
QString FromU16(const std::u16string& s) { return QString::fromStdU16String(s); }

}  // namespace

TFontWindow2::TFontWindow2(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FontWindow2"));
    setWindowTitle(QString::fromUtf8("文字入力"));
    setFont(DefaultUIQFont());
    setFocusPolicy(Qt::ClickFocus);
    // The window takes the input method for the text (inputMethodQuery) but is not marked as a
    // widget that takes it itself: the toolkit hands a marked widget's composition over as committed
    // when the keyboard leaves it, and from here the keyboard may go to the text, where the
    // composition goes on. The document window drops it where the keyboard goes elsewhere.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 8, 8, 8);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);

    LabelF = new QLabel(QString::fromUtf8("フォント"), this);
    cmbBoxFaceName = new QComboBox(this);
    cmbBoxFaceName->setObjectName(QStringLiteral("cmbBoxFaceName"));
    cmbBoxFaceName->setMinimumWidth(200);
    LabelF->setBuddy(cmbBoxFaceName);
    grid->addWidget(LabelF, 0, 0);
    grid->addWidget(cmbBoxFaceName, 0, 1, 1, 5);

    auto numRow = [&](int row, const char* caption, TNumLabelEditPopup*& edit, TNumMngr& m, const char* unit,
                      const char* name) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        edit = new TNumLabelEditPopup(this);
        edit->setObjectName(QString::fromLatin1(name));
        edit->setAssociate(&m);
        edit->setFormatString("%1.0f");
        edit->setMaxLength(16);
        edit->setFixedSize(64, 18);
        // A field left by a key (Enter, Tab, Esc) gives the keys back to the text; one left by a
        // click leaves them where the click put them.
        edit->OnEditExit = [this] {
            if (QGuiApplication::mouseButtons() == Qt::NoButton && isActiveWindow()) resumeTyping();
        };
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
    };
    NumMngrSize.setValueMin(1);
    NumMngrSize.setValueMax(999);
    NumMngrSize.setValueDefault(1);
    NumMngrSize.setAmount(1);
    NumMngrSize.setUseCenter(true);
    NumMngrSize.setValueCenter(100);
    NumMngrKerning.setValueMin(-100);
    NumMngrKerning.setValueMax(100);
    NumMngrKerning.setAmount(1);
    NumMngrKerning.setUseCenter(true);
    NumMngrLeading.setValueMin(0);
    NumMngrLeading.setValueMax(500);
    NumMngrLeading.setAmount(1);
    NumMngrLeading.setUseCenter(true);
    NumMngrLeading.setValueCenter(100);
    numRow(1, "サイズ", NumSize, NumMngrSize, "pt", "NumSize");
    numRow(2, "字間", NumKerning, NumMngrKerning, "px", "NumKerning");
    numRow(3, "行間", NumLeading, NumMngrLeading, "px", "NumLeading");

    FColorCell = new TPickerColorCell(this);
    FColorCell->setObjectName(QStringLiteral("ColorCell"));
    FColorCell->setFixedSize(44, 44);
    FColorCell->CallPickerDialog = true;
    FColorCell->setDrawInitialColor(false);
    grid->addWidget(FColorCell, 1, 3, 2, 1, Qt::AlignLeft | Qt::AlignTop);

    auto* styles = new QHBoxLayout;
    styles->setSpacing(2);
    auto styleButton = [&](const char* picture, int group, const char* hint, const char* name) {
        auto* b = new TkVImageButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedSize(20, 20);
        b->setAllowAllUp(true);
        b->setGroupIndex(group);
        const TPicture p = LoadPictureResource(picture);
        if (!p.empty()) b->SetImage(p.pixels.data(), p.width, p.height);
        b->setToolTip(QString::fromUtf8(hint));
        styles->addWidget(b);
        return b;
    };
    FBtnBold = styleButton("Text_Bold.png", 1, "太字", "BtnBold");
    FBtnItalic = styleButton("Text_Italic.png", 2, "斜体", "BtnItalic");
    FBtnVert = styleButton("Text_Vert.png", 3, "縦書き", "BtnVert");
    styles->addStretch(1);
    grid->addLayout(styles, 3, 3, 1, 2);

    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setDefault(true);
    ButtonCancel = new QPushButton(QString::fromUtf8("キャンセル"), this);
    grid->addWidget(ButtonOK, 1, 5);
    grid->addWidget(ButtonCancel, 2, 5);
    grid->setColumnStretch(4, 1);
    resize(std::max(kClientW, sizeHint().width()), std::max(kClientH, sizeHint().height()));

    loadSettings();
    listFaces();
    const int at = cmbBoxFaceName->findText(FromU16(FFaceName));
    cmbBoxFaceName->setCurrentIndex(at);
    faceChange();
    QObject::connect(cmbBoxFaceName, &QComboBox::currentIndexChanged, this, [this](int) { faceChange(); });
    QObject::connect(cmbBoxFaceName, &QComboBox::activated, this, [this](int) { resumeTyping(); });
    NumMngrSize.setOnChange([this] { sizeChange(); });
    NumMngrKerning.setOnChange([this] { kerningChange(); });
    NumMngrLeading.setOnChange([this] { leadingChange(); });
    FColorCell->OnChange = [this] { colorChange(); };
    FBtnBold->OnDown = [this] { styleClick(FBtnBold); };
    FBtnItalic->OnDown = [this] { styleClick(FBtnItalic); };
    FBtnVert->OnDown = [this] { styleClick(FBtnVert); };
    QObject::connect(ButtonOK, &QPushButton::clicked, this, [this] {
        if (FTargetDW) FTargetDW->fontEndEdit(true);
    });
    QObject::connect(ButtonCancel, &QPushButton::clicked, this, [this] {
        if (FTargetDW) FTargetDW->fontEndEdit(false);
    });
}

TFontWindow2::~TFontWindow2()
{
    // The managers go before the controls that show them: the controls must not call back.
    NumMngrSize.setOnChange(nullptr);
    NumMngrKerning.setOnChange(nullptr);
    NumMngrLeading.setOnChange(nullptr);
}

QWidget* TFontWindow2::boldButton() const { return FBtnBold; }
QWidget* TFontWindow2::italicButton() const { return FBtnItalic; }
QWidget* TFontWindow2::vertButton() const { return FBtnVert; }

// ---- settings ----

void TFontWindow2::loadSettings()
{
    const CAppProfile& p = AppProfile();
    if (p.fontDlgPosX > 0 && p.fontDlgPosY > 0) move(p.fontDlgPosX, p.fontDlgPosY);
    FCharSet = uint8_t(p.fontCharset);
    const std::u16string face = QString::fromStdString(p.fontFace).toStdU16String();
    ITextFontService& fonts = InstalledFonts();
    if (!face.empty() && fonts.FontFamilyExists(face, FCharSet)) {
        FFaceName = face;
    } else {
        // A face the profile names that is not installed gives way to the default face.
        FCharSet = 1;
        FFaceName = fonts.DefaultFace(FCharSet);
    }
    FPointNum = std::clamp(p.fontPoint > 0 ? p.fontPoint : 12, 1, 999);
    FSpacing = std::clamp(p.fontSpacing, -100, 100);
    FLeading = std::clamp(p.fontLeading, 0, 500);
    NumMngrSize.setValue(float(FPointNum));
    NumMngrKerning.setValue(float(FSpacing));
    NumMngrLeading.setValue(float(FLeading));
    FBtnBold->setDown(p.fontBold);
    FBtnItalic->setDown(p.fontItalic);
}

void TFontWindow2::saveSettings() const
{
    CAppProfile& p = AppProfile();
    p.fontDlgPosX = x();
    p.fontDlgPosY = y();
    p.fontDlgSizeW = width();
    p.fontDlgSizeH = height();
    p.fontFace = FromU16(FFaceName).toStdString();
    p.fontPoint = FPointNum;
    p.fontSpacing = FSpacing;
    p.fontLeading = FLeading;
    p.fontCharset = FCharSet;
    p.fontBold = FBtnBold->Down();
    p.fontItalic = FBtnItalic->Down();
}

void TFontWindow2::closeEvent(QCloseEvent* e)
{
    saveSettings();
    QWidget::closeEvent(e);
}

void TFontWindow2::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    QWidget::mousePressEvent(e);
}

// Keys typed at the window itself (not into one of its fields) belong to the text being edited, as
// they would with the canvas focused; the typing stays with the canvas from then on.
void TFontWindow2::keyPressEvent(QKeyEvent* e) { forwardKey(e); }
void TFontWindow2::keyReleaseEvent(QKeyEvent* e) { forwardKey(e); }

void TFontWindow2::forwardKey(QKeyEvent* e)
{
    // A field being edited keeps the keys it has no use for (a modifier pressed alone, an arrow at
    // its end): handed on, they would end the edit and the digits after them would go into the text.
    if (QWidget* f = focusWidget(); f && f != this && qobject_cast<QLineEdit*>(f)) {
        e->accept();
        return;
    }
    // The keyboard goes back to the text with a key the input method let pass, unless that came
    // in the middle of a composition, which the move would drop (its key releases pass, Shift may).
    const TFontTextEditor* ed = FTargetDW ? FTargetDW->fontEditor() : nullptr;
    const bool stay = e->type() != QEvent::KeyPress || (ed && ed->isImeComposing());
    QWidget* w = stay ? typingWidget() : resumeTyping();
    if (!w) {
        e->ignore();
        return;
    }
    QKeyEvent copy(e->type(), e->key(), e->modifiers(), e->nativeScanCode(), e->nativeVirtualKey(),
                   e->nativeModifiers(), e->text(), e->isAutoRepeat(), ushort(e->count()));
    QCoreApplication::sendEvent(w, &copy);
    e->accept();
}

// A click on one of the window's buttons gives it the keyboard, and the window manager may do so
// after the click has handed the typing back to the text: the keys typed then reach the window
// itself. They still go through the input method, which composes into the text through the window
// and places its candidates at the text's caret.
QVariant TFontWindow2::inputMethodQuery(Qt::InputMethodQuery q) const
{
    const QWidget* w = typingWidget();
    if (!w) return q == Qt::ImEnabled ? QVariant(false) : QWidget::inputMethodQuery(q);
    QVariant v = w->inputMethodQuery(q);
    if (q == Qt::ImCursorRectangle) v = v.toRectF().translated(mapFromGlobal(w->mapToGlobal(QPointF(0, 0))));
    return v;
}

void TFontWindow2::inputMethodEvent(QInputMethodEvent* e)
{
    if (QWidget* w = typingWidget())
        QCoreApplication::sendEvent(w, e);
    else
        e->ignore();
}

QWidget* TFontWindow2::typingWidget() const
{
    return FTargetDW && FTargetDW->fontEditor() ? FTargetDW->fontTypingWidget() : nullptr;
}

QWidget* TFontWindow2::resumeTyping()
{
    QWidget* w = typingWidget();
    if (!w) return nullptr;
    // The input method follows the focus: it composes into the canvas only while that has it.
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
    return w;
}

void TFontWindow2::listFaces()
{
    const QSignalBlocker block(cmbBoxFaceName);
    cmbBoxFaceName->clear();
    // The vertical faces are the same families laid out in columns: one list serves both.
    for (const std::string& f : platform::ListFontFamilies(1)) cmbBoxFaceName->addItem(QString::fromStdString(f));
}

// ---- the editor ----

void TFontWindow2::redraw()
{
    if (FTargetDW && FTargetDW->fontEditor()) FTargetDW->fontRedraw();
}

void TFontWindow2::initParam()
{
    TFontTextEditor* e = FTargetDW ? FTargetDW->fontEditor() : nullptr;
    if (!e) return;
    e->changeFaceName(FFaceName, FCharSet, true);
    e->changeFontSize(FPointNum, true);
    e->changeKerning(FSpacing, true);
    e->changeLeading(FLeading, true);
    e->changeItalic(FBtnItalic->Down(), true);
    e->changeBold(FBtnBold->Down(), true);
    const TRGBSingle c = FColorCell->SelectColor().rgb;
    e->changeColor(int32_t(std::trunc(c.r * 255)), int32_t(std::trunc(c.g * 255)), int32_t(std::trunc(c.b * 255)),
                   true);
}

void TFontWindow2::faceChange()
{
    if (cmbBoxFaceName->currentIndex() >= 0) FFaceName = ToU16(cmbBoxFaceName->currentText());
    // The character set of the chosen face: the default set, which every installed face has.
    FCharSet = 1;
    if (TFontTextEditor* e = FTargetDW ? FTargetDW->fontEditor() : nullptr) {
        e->changeFaceName(FFaceName, FCharSet, update());
        redraw();
    }
}

void TFontWindow2::sizeChange()
{
    FPointNum = int32_t(std::trunc(NumMngrSize.Value()));
    if (TFontTextEditor* e = FTargetDW ? FTargetDW->fontEditor() : nullptr) {
        e->changeFontSize(FPointNum, update());
        redraw();
    }
}

void TFontWindow2::kerningChange()
{
    if (!FTargetDW) return;
    FSpacing = int32_t(std::trunc(NumMngrKerning.Value()));
    if (TFontTextEditor* e = FTargetDW->fontEditor()) {
        e->changeKerning(FSpacing, update());
        redraw();
    }
}

void TFontWindow2::leadingChange()
{
    if (!FTargetDW) return;
    FLeading = int32_t(std::trunc(NumMngrLeading.Value()));
    if (TFontTextEditor* e = FTargetDW->fontEditor()) {
        e->changeLeading(FLeading, update());
        redraw();
    }
}

void TFontWindow2::colorChange()
{
    TFontTextEditor* e = FTargetDW ? FTargetDW->fontEditor() : nullptr;
    if (!e) return;
    const TRGBSingle c = FColorCell->SelectColor().rgb;
    e->changeColor(int32_t(std::trunc(c.r * 255)), int32_t(std::trunc(c.g * 255)), int32_t(std::trunc(c.b * 255)),
                   update());
    redraw();
    if (!FColorFromPalette) resumeTyping();
}

void TFontWindow2::styleClick(TkVImageButton* b)
{
    TFontTextEditor* e = FTargetDW ? FTargetDW->fontEditor() : nullptr;
    if (!e) return;
    if (b == FBtnBold) e->changeBold(b->Down(), update());
    if (b == FBtnItalic) e->changeItalic(b->Down(), update());
    if (b == FBtnVert) {
        e->changeVert(b->Down(), update());
        FTargetDW->fontDirectionChanged(b->Down());
    }
    redraw();
    resumeTyping();
}

void TFontWindow2::setFonwWinInfo(const SFontWinInfo& info)
{
    FUpdateInfo = true;
    if (info.faceName.empty()) {
        cmbBoxFaceName->setCurrentIndex(-1);
    } else {
        const int i = cmbBoxFaceName->findText(FromU16(info.faceName));
        if (i != cmbBoxFaceName->currentIndex()) cmbBoxFaceName->setCurrentIndex(i);
    }
    if (NumMngrSize.Value() != float(info.pointNum)) NumMngrSize.setValue(float(info.pointNum));
    if (NumMngrKerning.Value() != float(info.kerning)) NumMngrKerning.setValue(float(info.kerning));
    if (NumMngrLeading.Value() != float(info.leading)) NumMngrLeading.setValue(float(info.leading));
    if (FBtnItalic->Down() != info.italic) FBtnItalic->setDown(info.italic);
    if (FBtnBold->Down() != info.bold) FBtnBold->setDown(info.bold);
    if (FBtnVert->Down() != info.vert) FBtnVert->setDown(info.vert);
    TColorPickerValue v = FColorCell->SelectColor();
    const TColorPickerSpace space = v.space;
    RGBToPickerValue({info.color.R / 255.0f, info.color.G / 255.0f, info.color.B / 255.0f}, v);
    v.space = space;
    FColorCell->setSelectColor(v);
    FUpdateInfo = false;
}

void TFontWindow2::setColor(uint32_t rgb)
{
    TColorPickerValue v = FColorCell->SelectColor();
    const TColorPickerSpace space = v.space;
    RGBToPickerValue({float((rgb >> 16) & 0xFF) / 255.0f, float((rgb >> 8) & 0xFF) / 255.0f, float(rgb & 0xFF) / 255.0f},
                     v);
    v.space = space;
    const bool keep = FColorFromPalette;
    FColorFromPalette = true;
    FColorCell->setSelectColor(v);
    FColorFromPalette = keep;
}
