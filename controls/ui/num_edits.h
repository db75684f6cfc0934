// The controls through which a value model is seen and changed: a numeric edit box, a numeric
// label, labels that turn into an edit when clicked (numeric and plain text), and the two hidden
// capture editors those labels borrow. A numeric control registers with its model when its
// Associate is written and reformats itself when the model calls UpdateValues.
#pragma once

#include <QLineEdit>
#include <QLocale>
#include <QPointer>

#include <functional>
#include <string>

#include "controls/num_mngr.h"
#include "controls/ui/graphic_control.h"

// A number field takes its keys as they are typed, past the input method: in a kana mode the input
// method composes digits in their wide forms, which would wait in the field for a confirmation of
// their own and then not convert. Every number field of the program does so.
void TakeNumberKeysAsTyped(QWidget* field);
// Whether the text holds the decimal separator.
bool HoldsDecimalSeparator(const QString& text);
// What a number field takes as it is typed, the same in every kind of field: control characters,
// the digits 0-9, a minus where the sign is allowed, and the locale's decimal separator while the
// text holds none. Anything else, a group separator or a blank among them, is dropped, as reading
// the text would drop it.
bool TakesTypedChar(QChar c, bool signAllowed, bool separatorHeld);

// The locale the toolkit's own number boxes (the page setup's margins and paper, the print
// dialog's) show and read by: the one the program's fields follow, the C library's numeric locale,
// whatever the toolkit's default locale is (it speaks Japanese for its texts). The C locale where
// that names none the toolkit knows.
QLocale PersonsNumberLocale();

// The widest text a field showing numbers of lo..hi with the printf pattern gives: one of the ends,
// or, for a pattern of significant digits, the longest number with a fraction that lies between.
QString WidestNumberText(const QFontMetrics& fm, const std::string& pattern, float lo, float hi);
// Its width; a field whose text room is at least this shows every value whole.
int WidestNumberWidth(const QFontMetrics& fm, const std::string& pattern, float lo, float hi);
// The same for a field on a value model: its value range, and its wrap range where it wraps.
int WidestNumberWidth(const QFontMetrics& fm, const std::string& pattern, const TNumMngr& m);
// What a line edit (the numeric edit, the capture editor) of the given width keeps for its text
// inside its frame, when it has one, and its margins.
int LineEditTextRoom(const QLineEdit& e, int width, bool frame);

class TNumEdit : public QLineEdit, public INumAssociate {
public:
    explicit TNumEdit(QWidget* parent = nullptr);
    ~TNumEdit() override;

    TNumMngr* Associate() const { return FAssociate; }
    void setAssociate(TNumMngr* m);
    const std::string& FormatString() const { return FFormatString; }
    void setFormatString(const std::string& f);

    void UpdateValues() override;
    void DetachAssociate() override { FAssociate = nullptr; }
    // The least width at which the edit shows every value of its model whole; or every value of
    // lo..hi in the printf pattern given, for an edit whose pattern and range change.
    int FittingWidth() const;
    int FittingWidth(const std::string& format, float lo, float hi) const;

    std::function<void()> OnChange;
    std::function<void()> OnExit;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    // Whether the character may be typed at the cursor.
    bool acceptsChar(QChar c) const;
    // Commits the text (when it differs from the value shown) and runs the exit handling.
    virtual void exitEdit();
    void step(bool up, bool shift);

private:
    void textWasEdited(const QString& text);
    void afterCut();
    void afterPaste();

    TNumMngr* FAssociate = nullptr;
    std::string FFormatString = "%1.0f";
};

// The edit result of a capture editor.
enum : int { kEditNone = 0, kEditAccepted = 1, kEditCancelled = 2 };

// What the capture editors share: while active they watch the application, so that a click
// elsewhere, Enter, Tab, Space, Esc or switching to another program ends the edit with a result,
// and they swallow menu shortcuts.
class TCaptureHooks : public QObject {
public:
    explicit TCaptureHooks(QWidget* editor) : FEditor(editor) {}
    bool Active() const { return FActive; }
    // Begin and End return whether they changed the state.
    bool Begin();
    bool End();
    std::function<bool(int key, bool shift)> OnKey;       // Tab, Enter, Space, Esc: true when taken
    std::function<void()> OnClickOutside;
    std::function<void()> OnDeactivate;
    // Whether the editor lost the keyboard because another window became active: a press on
    // another window of the program or its frame, or a switch to another program. The window
    // manager activates the window it was pressed on before the press itself reaches the
    // program, and a press on a frame never reaches it at all, so the activation stands for the
    // press and takes the edit as a press elsewhere does.
    static bool AnotherWindowTookOver(const QFocusEvent* e);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QWidget* FEditor;
    bool FActive = false;
    QMetaObject::Connection FState;
};

class TCaptureEdit : public QLineEdit {
public:
    TCaptureEdit();
    ~TCaptureEdit() override;
    int EditResult() const { return FEditResult; }
    void BeginEdit();
    void EndEdit();
    std::function<void()> OnExit;

protected:
    void focusOutEvent(QFocusEvent* e) override;

private:
    int FEditResult = kEditNone;
    TCaptureHooks FHooks;
};

class TCaptureNumEdit : public TNumEdit {
public:
    TCaptureNumEdit();
    ~TCaptureNumEdit() override;
    int EditResult() const { return FEditResult; }
    void BeginEdit();
    void EndEdit();
    std::function<void(bool shift)> OnTabExit;

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void exitEdit() override;

private:
    void tabExit(bool shift);
    int FEditResult = kEditNone;
    TCaptureHooks FHooks;
};

// The process's two capture editors (made at the first use).
TCaptureEdit& CaptureEdit();
TCaptureNumEdit& CaptureNumEdit();

class TNumLabel : public TGraphicControl, public INumAssociate {
public:
    explicit TNumLabel(QWidget* parent = nullptr);
    ~TNumLabel() override;

    TNumMngr* Associate() const { return FAssociate; }
    void setAssociate(TNumMngr* m);
    const std::string& FormatString() const { return FFormatString; }
    // Stored as is: the caption follows at the next refresh.
    void setFormatString(const std::string& f) { FFormatString = f; }
    const QString& Caption() const { return FCaption; }
    void setCaption(const QString& c);
    void setAlignment(Qt::Alignment a);

    void UpdateValues() override;
    void DetachAssociate() override { FAssociate = nullptr; }
    // How wide a caption may be to be drawn whole.
    int TextRoom() const { return TextRect().width(); }

protected:
    void paintEvent(QPaintEvent* e) override;
    // The rectangle the caption is drawn in.
    virtual QRect TextRect() const { return rect(); }
    QString FCaption = "0";
    Qt::Alignment FAlignment = Qt::AlignRight | Qt::AlignVCenter;
    TNumMngr* FAssociate = nullptr;
    std::string FFormatString = "%1.0f";
};

// A numeric label that becomes an edit when clicked; Tab and Shift+Tab move the edit on.
class TNumLabelEdit : public TNumLabel {
public:
    explicit TNumLabelEdit(QWidget* parent = nullptr);

    int MaxLength() const { return FMaxLength; }
    void setMaxLength(int v) { FMaxLength = v; }
    QWidget* TabNext = nullptr;
    QWidget* TabPrev = nullptr;
    std::function<void()> OnEditEnter;
    std::function<void()> OnEditExit;
    bool IsEditing() const;
    // Starts the in-place edit as a click does; false when another edit runs or the label cannot.
    bool StartEdit();
    // The least width at which the label shows every value of its model whole (the editor that
    // takes its place while it is edited makes room for itself); or every value of lo..hi, for a
    // label whose model changes its range.
    int FittingWidth() const;
    int FittingWidth(float lo, float hi) const;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void MouseEnterNotify() override;
    void MouseLeaveNotify() override;
    QRect TextRect() const override;

private:
    void editExit();
    void tabExit(bool shift);
    float FOldValue = 0;
    int FMaxLength = 16;
};

// A caption that becomes a text edit when clicked.
class TLabelEdit : public TGraphicControl {
public:
    explicit TLabelEdit(QWidget* parent = nullptr);

    const QString& Caption() const { return FCaption; }
    void setCaption(const QString& c);
    int MaxLength() const { return FMaxLength; }
    void setMaxLength(int v) { FMaxLength = v; }
    std::function<void()> OnEditEnter;
    std::function<void()> OnEditExit;
    std::function<void()> OnChange;
    bool IsEditing() const;
    bool StartEdit();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void MouseEnterNotify() override;
    void MouseLeaveNotify() override;

private:
    void editExit();
    QString FCaption;
    int FMaxLength = 0;
    Qt::Alignment FAlignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// An in-place numeric edit over a label: the capture editor on the model, placed on bounds of the
// parent, showing text; it reports its end through onExit (or onTabExit for Tab).
struct SInPlaceNumEdit {
    TNumMngr* associate = nullptr;
    QWidget* parent = nullptr;
    QRect bounds;
    bool frame = true;
    QFont font;
    const std::string* format = nullptr;  // nullptr: the editor keeps the pattern it last had
    int maxLength = 16;
    QString text;
    std::function<void()> onExit;
    std::function<void(bool shift)> onTabExit;
};
bool StartInPlaceNumEdit(const SInPlaceNumEdit& e);
// At the end of an in-place edit: an accepted text is applied, anything else puts oldValue back;
// the editor is hidden and let go.
void FinishInPlaceNumEdit(TNumMngr* associate, float oldValue);

// Sends a left press and release to the middle of a control, as Tab out of an in-place edit does
// to the next label.
void ClickControlCentre(QWidget* w);
// The text rectangle of the label edits: down by 2, and 3 pixels in from the aligned side while
// staying at least 4 pixels inside the other edge.
QRect LabelEditTextRect(const QRect& client, Qt::Alignment a);
