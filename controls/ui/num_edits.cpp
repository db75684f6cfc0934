#include "controls/ui/num_edits.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QWheelEvent>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstring>
#include <vector>

#include "controls/appearance.h"
#include "controls/ui/qt_graphic.h"

namespace {

QString Format(const std::string& pattern, float v) { return QString::fromStdString(FormatNumber(pattern, v)); }

// Answers the toolkit's question whether the field takes the input method with no; every other
// answer is the field's own. (A line edit says yes whatever its attributes.)
class TNumberKeysAsTyped final : public QObject {
public:
    explicit TNumberKeysAsTyped(QWidget* field) : QObject(field) { field->installEventFilter(this); }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::InputMethodQuery) return false;
        auto* q = static_cast<QInputMethodQueryEvent*>(e);
        if (!(q->queries() & Qt::ImEnabled)) return false;
        const auto* field = static_cast<const QWidget*>(o);
        for (uint bit = 1; bit != 0; bit <<= 1) {
            const auto one = Qt::InputMethodQuery(uint(q->queries()) & bit);
            if (one) q->setValue(one, one == Qt::ImEnabled ? QVariant(false) : field->inputMethodQuery(one));
        }
        q->accept();
        return true;
    }
};

}  // namespace

void TakeNumberKeysAsTyped(QWidget* field) { new TNumberKeysAsTyped(field); }

QLocale PersonsNumberLocale()
{
    const char* name = std::setlocale(LC_NUMERIC, nullptr);
    if (name == nullptr || std::strcmp(name, "C") == 0 || std::strcmp(name, "POSIX") == 0 ||
        std::strncmp(name, "C.", 2) == 0)
        return QLocale::c();
    return QLocale(QString::fromLatin1(name));
}

bool HoldsDecimalSeparator(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return IsDecimalSeparatorChar(c.unicode()); });
}

bool TakesTypedChar(QChar c, bool signAllowed, bool separatorHeld)
{
    if (c.unicode() < 32) return true;
    if (c >= u'0' && c <= u'9') return true;
    if (c == u'-') return signAllowed;
    return IsDecimalSeparatorChar(c.unicode()) && !separatorHeld;
}

QString WidestNumberText(const QFontMetrics& fm, const std::string& pattern, float lo, float hi)
{
    std::vector<float> values = {lo, hi};
    // With significant digits a number inside the range may be longer than either end (9999.9
    // beside 10000): the longest of each count of whole digits that fits is tried.
    if (pattern.find('g') != std::string::npos) {
        const size_t dot = pattern.find('.');
        const int digits = dot == std::string::npos ? 6 : std::max(1, std::atoi(pattern.c_str() + dot + 1));
        const float top = std::max(std::fabs(lo), std::fabs(hi));
        for (int whole = 1; whole <= digits; ++whole) {
            const float v = float(std::pow(10.0, whole) - std::pow(10.0, whole - digits));
            if (v <= top) values.push_back(hi >= v ? v : -v);
        }
    }
    QString widest;
    int most = -1;
    for (const float v : values) {
        const QString t = QString::fromStdString(FormatNumber(pattern, v));
        if (const int w = fm.horizontalAdvance(t); w > most) {
            most = w;
            widest = t;
        }
    }
    return widest;
}

int WidestNumberWidth(const QFontMetrics& fm, const std::string& pattern, float lo, float hi)
{
    return fm.horizontalAdvance(WidestNumberText(fm, pattern, lo, hi));
}

int WidestNumberWidth(const QFontMetrics& fm, const std::string& pattern, const TNumMngr& m)
{
    return WidestNumberWidth(fm, pattern, m.ValueMin(), m.ValueMax());
}

int LineEditTextRoom(const QLineEdit& e, int width, bool frame)
{
    QStyleOptionFrame panel;
    panel.initFrom(&e);
    panel.rect = QRect(0, 0, width, e.height());
    panel.lineWidth = frame ? e.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, &e) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    panel.features = QStyleOptionFrame::None;
    const QRect r = e.style()->subElementRect(QStyle::SE_LineEditContents, &panel, &e);
    const QMargins m = e.textMargins();
    // The edit keeps two pixels free on each side of its text.
    return r.width() - m.left() - m.right() - 4;
}

// ---------------------------------------------------------------- TNumEdit

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    EnsureControlLibrary();
    setFont(DefaultUIQFont());
    resize(40, height());
    setMaxLength(16);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setText("0");
    TakeNumberKeysAsTyped(this);
    // Only what the user types converts: a value written by the program is shown, never read back.
    QObject::connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { textWasEdited(t); });
}

TNumEdit::~TNumEdit()
{
    if (FAssociate) FAssociate->Remove(this);
}

void TNumEdit::setAssociate(TNumMngr* m)
{
    if (FAssociate) FAssociate->Remove(this);
    FAssociate = m;
    if (m) m->Add(this);
    UpdateValues();
}

void TNumEdit::setFormatString(const std::string& f)
{
    if (f == FFormatString) return;
    FFormatString = f;
    UpdateValues();
}

void TNumEdit::UpdateValues() { setText(FAssociate ? Format(FFormatString, FAssociate->Value()) : QString("0")); }

int TNumEdit::FittingWidth() const
{
    const int need = FAssociate ? WidestNumberWidth(fontMetrics(), FFormatString, *FAssociate) : 0;
    return need + width() - LineEditTextRoom(*this, width(), hasFrame());
}

int TNumEdit::FittingWidth(const std::string& format, float lo, float hi) const
{
    return WidestNumberWidth(fontMetrics(), format, lo, hi) + width() - LineEditTextRoom(*this, width(), hasFrame());
}

bool TNumEdit::acceptsChar(QChar c) const
{
    // The separator about to be typed over does not count as held.
    const bool held = HoldsDecimalSeparator(text()) && !HoldsDecimalSeparator(selectedText());
    return TakesTypedChar(c, !FAssociate || FAssociate->IsSigned(), held);
}

void TNumEdit::step(bool up, bool shift)
{
    if (!FAssociate) return;
    FAssociate->SetString(this, text().toStdString());
    if (up)
        FAssociate->Increment(this, shift);
    else
        FAssociate->Decrement(this, shift);
}

void TNumEdit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down) {
        step(e->key() == Qt::Key_Up, e->modifiers() & Qt::ShiftModifier);
        QLineEdit::keyPressEvent(e);
        return;
    }
    if (e == QKeySequence::Cut) {
        QLineEdit::keyPressEvent(e);
        afterCut();
        return;
    }
    if (e == QKeySequence::Paste) {
        QLineEdit::keyPressEvent(e);
        afterPaste();
        return;
    }
    const QString t = e->text();
    if (!t.isEmpty() && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        for (QChar c : t)
            if (!acceptsChar(c)) return;
    QLineEdit::keyPressEvent(e);
}

void TNumEdit::wheelEvent(QWheelEvent* e)
{
    if (!FAssociate) {
        QLineEdit::wheelEvent(e);
        return;
    }
    // One step per wheel message, whatever its size (and whichever way the window system turned
    // a wheel held with a modifier).
    const int d = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
    if (d != 0) step(d > 0, e->modifiers() & Qt::ShiftModifier);
    e->accept();
}

void TNumEdit::exitEdit()
{
    if (!FAssociate) return;
    if (text() != Format(FFormatString, FAssociate->Value())) {
        FAssociate->SetString(this, text().toStdString());
        // A text that gives no number (an emptied field, a lone minus) leaves the value as it was:
        // the field shows that value again rather than stay blank beside what it decides.
        if (text() != Format(FFormatString, FAssociate->Value())) UpdateValues();
    }
    if (OnExit) OnExit();
}

void TNumEdit::focusOutEvent(QFocusEvent* e)
{
    exitEdit();
    QLineEdit::focusOutEvent(e);
}

void TNumEdit::contextMenuEvent(QContextMenuEvent* e)
{
    QMenu* menu = createStandardContextMenu();
    QAction* chosen = menu->exec(e->globalPos());
    const QString name = chosen ? chosen->objectName() : QString();
    delete menu;
    if (name == "edit-cut") afterCut();
    if (name == "edit-paste") afterPaste();
}

void TNumEdit::afterCut()
{
    if (!FAssociate) return;
    // What is left of the number applies; only an empty edit means the default.
    if (text().isEmpty())
        FAssociate->Reset(this);
    else
        FAssociate->SetString(this, text().toStdString());
}

void TNumEdit::afterPaste()
{
    if (FAssociate) FAssociate->SetString(this, text().toStdString());
}

void TNumEdit::textWasEdited(const QString& t)
{
    if (!FAssociate) return;
    float v = 0;
    int overflow = 0;
    if (TextToNumber(v, t.toStdString(), FAssociate->IsSigned(), &overflow)) {
        // While it is typed the number is held to the range even where the model wraps; taking
        // the edit's text then applies the number itself.
        FAssociate->SetNumber(this, FAssociate->Clamp(v));
    } else if (overflow != 0) {
        FAssociate->SetNumber(this, overflow < 0 ? FAssociate->ValueMin() : FAssociate->ValueMax());
    }
    if (OnChange) OnChange();
}

// ---------------------------------------------------------------- capture hooks

bool TCaptureHooks::Begin()
{
    if (FActive) return false;
    FActive = true;
    qApp->installEventFilter(this);
    FState = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive && FActive && OnDeactivate) OnDeactivate();
    });
    return true;
}

bool TCaptureHooks::End()
{
    if (!FActive) return false;
    FActive = false;
    qApp->removeEventFilter(this);
    QObject::disconnect(FState);
    return true;
}

bool TCaptureHooks::AnotherWindowTookOver(const QFocusEvent* e)
{
    return e->reason() == Qt::ActiveWindowFocusReason;
}

bool TCaptureHooks::eventFilter(QObject* watched, QEvent* e)
{
    if (!FActive) return false;
    switch (e->type()) {
        case QEvent::Shortcut: return true;  // menu shortcuts stay quiet while editing
        case QEvent::ShortcutOverride:
            // No key with Ctrl or Alt reaches a menu or an action while editing (the main window
            // runs its bound keys at this point, before the toolkit's shortcuts): it comes to the
            // editor as a press, which takes its own editing keys and leaves the rest.
            if (static_cast<QKeyEvent*>(e)->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) {
                e->accept();
                return true;
            }
            return false;
        case QEvent::KeyPress: {
            if (!watched->isWidgetType()) return false;
            auto* k = static_cast<QKeyEvent*>(e);
            switch (k->key()) {
                case Qt::Key_Tab:
                case Qt::Key_Backtab:
                case Qt::Key_Return:
                case Qt::Key_Enter:
                case Qt::Key_Space:
                case Qt::Key_Escape: {
                    const bool shift = k->key() == Qt::Key_Backtab || (k->modifiers() & Qt::ShiftModifier);
                    return OnKey && OnKey(k->key(), shift);
                }
                default: return false;
            }
        }
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(e);
            if (me->button() != Qt::LeftButton && me->button() != Qt::RightButton) return false;
            const QPoint g = me->globalPosition().toPoint();
            const QRect r(FEditor->mapToGlobal(QPoint(0, 0)), FEditor->size());
            if (!r.contains(g) && OnClickOutside) OnClickOutside();
            return false;
        }
        default: return false;
    }
}

// ---------------------------------------------------------------- TCaptureEdit

TCaptureEdit::TCaptureEdit() : FHooks(this)
{
    EnsureControlLibrary();
    hide();
    FHooks.OnKey = [this](int key, bool) {
        FEditResult = key == Qt::Key_Escape ? kEditCancelled : kEditAccepted;
        EndEdit();
        return true;
    };
    FHooks.OnClickOutside = [this] {
        if (!FHooks.Active()) return;
        FEditResult = kEditAccepted;
        EndEdit();
    };
    FHooks.OnDeactivate = FHooks.OnClickOutside;
}

TCaptureEdit::~TCaptureEdit() { EndEdit(); }

void TCaptureEdit::BeginEdit()
{
    FHooks.Begin();
}

void TCaptureEdit::EndEdit()
{
    if (!FHooks.End()) return;
    if (OnExit) OnExit();
}

void TCaptureEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (TCaptureHooks::AnotherWindowTookOver(e))
        FHooks.OnDeactivate();
    else
        EndEdit();
}

// ---------------------------------------------------------------- TCaptureNumEdit

TCaptureNumEdit::TCaptureNumEdit() : FHooks(this)
{
    hide();
    FHooks.OnKey = [this](int key, bool shift) {
        if (FEditResult != kEditNone) return false;
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            FEditResult = kEditAccepted;
            tabExit(shift);
            return true;
        }
        FEditResult = key == Qt::Key_Escape ? kEditCancelled : kEditAccepted;
        EndEdit();
        return true;
    };
    FHooks.OnClickOutside = [this] {
        if (FEditResult != kEditNone) return;
        FEditResult = kEditAccepted;
        EndEdit();
    };
    FHooks.OnDeactivate = FHooks.OnClickOutside;
}

TCaptureNumEdit::~TCaptureNumEdit() { EndEdit(); }

void TCaptureNumEdit::BeginEdit()
{
    if (FHooks.Active()) return;
    FEditResult = kEditNone;
    FHooks.Begin();
}

void TCaptureNumEdit::EndEdit()
{
    // Inactive first: the focus leaving the editor ends an edit that is still active.
    if (!FHooks.End()) return;
    if (parentWidget()) parentWidget()->setFocus();
    // The handler lets the editor go and may start the next edit, which sets new handlers.
    if (const std::function<void()> exit = OnExit) exit();
}

void TCaptureNumEdit::tabExit(bool shift)
{
    // Ended before the focus moves, so that the focus leaving does not end it the ordinary way,
    // whose handler lets the editor go, OnTabExit with it, before the tab exit could raise it.
    if (!FHooks.End()) return;
    if (parentWidget()) parentWidget()->setFocus();
    if (const std::function<void(bool)> tab = OnTabExit)
        tab(shift);
    else if (const std::function<void()> exit = OnExit)
        exit();
}

// The label that started the edit commits or restores; the editor itself only ends.
void TCaptureNumEdit::exitEdit() { EndEdit(); }

void TCaptureNumEdit::focusOutEvent(QFocusEvent* e)
{
    QLineEdit::focusOutEvent(e);
    if (TCaptureHooks::AnotherWindowTookOver(e))
        FHooks.OnDeactivate();
    else
        EndEdit();
}

namespace {

template <class T>
T& Singleton()
{
    static QPointer<T> p;
    if (!p) {
        p = new T;
        // Widgets must go before the application does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, p.data(), [] { delete p.data(); });
    }
    return *p;
}

}  // namespace

TCaptureEdit& CaptureEdit() { return Singleton<TCaptureEdit>(); }
TCaptureNumEdit& CaptureNumEdit() { return Singleton<TCaptureNumEdit>(); }

// ---------------------------------------------------------------- labels

QRect LabelEditTextRect(const QRect& client, Qt::Alignment a)
{
    QRect r = client;
    r.setTop(r.top() + 2);
    if (a & Qt::AlignRight) {
        r.setRight(r.right() - 3);
        r.setLeft(std::max(r.left() - 3, client.left() + 4));
    } else if (!(a & Qt::AlignHCenter)) {
        r.setLeft(r.left() + 3);
        r.setRight(std::min(r.right() + 3, client.right() - 4));
    }
    return r;
}

void ClickControlCentre(QWidget* w)
{
    if (!w) return;
    const QPointF c(w->width() / 2, w->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, c, w->mapToGlobal(c), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, c, w->mapToGlobal(c), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

TNumLabel::TNumLabel(QWidget* parent) : TGraphicControl(parent) { resize(36, 16); }

TNumLabel::~TNumLabel()
{
    if (FAssociate) FAssociate->Remove(this);
}

void TNumLabel::setAssociate(TNumMngr* m)
{
    if (FAssociate) FAssociate->Remove(this);
    FAssociate = m;
    if (m) m->Add(this);
    UpdateValues();
}

void TNumLabel::setCaption(const QString& c)
{
    if (c == FCaption) return;
    FCaption = c;
    update();
}

void TNumLabel::setAlignment(Qt::Alignment a)
{
    FAlignment = a;
    update();
}

void TNumLabel::UpdateValues() { setCaption(FAssociate ? Format(FFormatString, FAssociate->Value()) : QString("0")); }

void TNumLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(backgroundRole()));
    p.setPen(ToQColor(isEnabled() ? SysColor32WindowText : SysColor32GrayText));
    p.drawText(TextRect(), int(FAlignment | Qt::TextSingleLine), FCaption);
}

TNumLabelEdit::TNumLabelEdit(QWidget* parent) : TNumLabel(parent) {}

bool TNumLabelEdit::IsEditing() const { return CaptureNumEdit().isVisible(); }

QRect TNumLabelEdit::TextRect() const { return LabelEditTextRect(rect(), FAlignment); }

void TNumLabelEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(ToQColor(isEnabled() ? SysColor32WindowText : SysColor32GrayText));
    p.drawText(TextRect(), int(FAlignment | Qt::TextSingleLine), FCaption);
    p.setPen(ToQColor(SysColor32GrayText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TNumLabelEdit::MouseEnterNotify()
{
    if (BeginMouseHover()) setCursor(Qt::IBeamCursor);
}

void TNumLabelEdit::MouseLeaveNotify() { unsetCursor(); }

bool StartInPlaceNumEdit(const SInPlaceNumEdit& e)
{
    TCaptureNumEdit& ed = CaptureNumEdit();
    if (ed.isVisible() || !e.associate) return false;
    ed.setParent(e.parent);
    ed.setAssociate(e.associate);
    if (e.format) ed.setFormatString(*e.format);
    ed.setFrame(e.frame);
    ed.setFont(e.font);
    // The editor has a frame and margins the label has not: where the widest value would not fit,
    // it reaches further left over its neighbour (its text is right-aligned) while the edit lasts.
    QRect bounds = e.bounds;
    const int need = WidestNumberWidth(QFontMetrics(e.font), ed.FormatString(), *e.associate);
    const int lack = need - LineEditTextRoom(ed, bounds.width(), e.frame);
    if (lack > 0) bounds.setLeft(std::max(0, bounds.left() - lack));
    ed.setMaxLength(e.maxLength);
    ed.setText(e.text);
    ed.OnExit = e.onExit;
    ed.OnTabExit = e.onTabExit;
    ed.setGeometry(bounds);
    ed.show();
    ed.setGeometry(bounds);
    ed.setFocus();
    ed.selectAll();
    ed.BeginEdit();
    return true;
}

void FinishInPlaceNumEdit(TNumMngr* associate, float oldValue)
{
    TCaptureNumEdit& ed = CaptureNumEdit();
    if (associate) {
        if (ed.EditResult() == kEditAccepted)
            associate->SetString(&ed, ed.text().toStdString());
        else
            associate->setValue(oldValue);
    }
    ed.OnExit = nullptr;
    ed.OnTabExit = nullptr;
    ed.hide();
    ed.setAssociate(nullptr);
    ed.setParent(nullptr);
}

bool TNumLabelEdit::StartEdit()
{
    if (!CanTakeMouse() || !FAssociate || IsEditing()) return false;
    FOldValue = FAssociate->Value();
    SInPlaceNumEdit e;
    e.associate = FAssociate;
    e.parent = parentWidget();
    e.bounds = geometry();
    e.font = font();
    e.maxLength = FMaxLength;
    // The editor shows a step with the label's own pattern: with another one the text stepped to
    // would be rounded otherwise than the label shows, and Enter would apply that rounding.
    e.format = &FFormatString;
    e.text = FCaption;
    e.onExit = [this] { editExit(); };
    e.onTabExit = [this](bool shift) { tabExit(shift); };
    releaseMouse();
    if (!StartInPlaceNumEdit(e)) return false;
    if (OnEditEnter) OnEditEnter();
    return true;
}

int TNumLabelEdit::FittingWidth() const
{
    return FAssociate ? FittingWidth(FAssociate->ValueMin(), FAssociate->ValueMax()) : width();
}

int TNumLabelEdit::FittingWidth(float lo, float hi) const
{
    // The caption keeps its margins inside the frame.
    return WidestNumberWidth(fontMetrics(), FFormatString, lo, hi) + width() - TextRoom();
}

void TNumLabelEdit::mousePressEvent(QMouseEvent* e)
{
    TNumLabel::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) StartEdit();
}

void TNumLabelEdit::editExit()
{
    if (OnEditExit) OnEditExit();
    FinishInPlaceNumEdit(FAssociate, FOldValue);
}

void TNumLabelEdit::tabExit(bool shift)
{
    QWidget* next = shift ? TabPrev : TabNext;
    editExit();
    ClickControlCentre(next);
}

TLabelEdit::TLabelEdit(QWidget* parent) : TGraphicControl(parent) {}

void TLabelEdit::setCaption(const QString& c)
{
    if (c == FCaption) return;
    FCaption = c;
    update();
}

bool TLabelEdit::IsEditing() const { return CaptureEdit().isVisible(); }

void TLabelEdit::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(SysColor32Window));
    p.setPen(ToQColor(isEnabled() ? SysColor32WindowText : SysColor32GrayText));
    p.drawText(LabelEditTextRect(rect(), FAlignment), int(FAlignment | Qt::TextSingleLine), FCaption);
    p.setPen(ToQColor(SysColor32GrayText));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TLabelEdit::MouseEnterNotify()
{
    if (!ReadOnly() && BeginMouseHover()) setCursor(Qt::IBeamCursor);
}

void TLabelEdit::MouseLeaveNotify() { unsetCursor(); }

bool TLabelEdit::StartEdit()
{
    if (!CanTakeMouse() || IsEditing()) return false;
    TCaptureEdit& ed = CaptureEdit();
    ed.setParent(parentWidget());
    ed.setGeometry(geometry());
    ed.setFrame(true);
    ed.setFont(font());
    ed.setMaxLength(FMaxLength > 0 ? FMaxLength : 32767);
    ed.setText(FCaption);
    ed.OnExit = [this] { editExit(); };
    ed.show();
    ed.setGeometry(geometry());
    ed.setFocus();
    ed.selectAll();
    releaseMouse();
    ed.BeginEdit();
    if (OnEditEnter) OnEditEnter();
    return true;
}

void TLabelEdit::mousePressEvent(QMouseEvent* e)
{
    TGraphicControl::mousePressEvent(e);
    if (e->button() == Qt::LeftButton) StartEdit();
}

void TLabelEdit::editExit()
{
    TCaptureEdit& ed = CaptureEdit();
    if (OnEditExit) OnEditExit();
    if (ed.EditResult() == kEditAccepted && ed.text() != FCaption) {
        setCaption(ed.text());
        if (OnChange) OnChange();
    }
    ed.OnExit = nullptr;
    ed.hide();
    ed.setParent(nullptr);
}
