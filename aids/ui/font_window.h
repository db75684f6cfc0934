// The text tool's font window "文字入力": shown beside a text edited on the canvas, it shows and
// sets the face, size, kerning, leading, colour, bold, italic and vertical writing of the new and
// the selected characters, and its OK and Cancel end the edit. It remembers its settings and its
// place in the profile.
#pragma once

#include <QWidget>

#include <cstdint>
#include <string>

#include "aids/text_editor.h"
#include "controls/num_mngr.h"
#include "image/geometry.h"

class QComboBox;
class QLabel;
class QPushButton;
class TkVImageButton;
class TNumLabelEditPopup;
class TPickerColorCell;

// What the font window needs of the document window it serves.
class IFontWindowTarget {
public:
    virtual ~IFontWindowTarget() = default;
    // The editor of the text being edited; nullptr when none is open.
    virtual TFontTextEditor* fontEditor() = 0;
    // The edited text written again into its layer.
    virtual void fontRedraw() = 0;
    virtual void fontEndEdit(bool complete) = 0;
    // The writing direction changed: the composition is dropped and follows the new direction.
    virtual void fontDirectionChanged(bool vert) = 0;
    // Where the text's keys and input method go (nullptr: nowhere).
    virtual QWidget* fontTypingWidget() = 0;
};

class TFontWindow2 : public QWidget {
public:
    // A window of owner's (it goes with it); the settings come from the profile.
    explicit TFontWindow2(QWidget* owner);
    ~TFontWindow2() override;

    void setDrawWindow(IFontWindowTarget* target) { FTargetDW = target; }
    void setDstPos(const sPos& pos) { FDstPos = pos; }
    // Every setting pushed to the editor, restyling its selection.
    void initParam();
    // Shows the editor's attributes without applying them.
    void setFonwWinInfo(const SFontWinInfo& info);
    // The drawing colour (0x00RRGGBB) shown and given to the editor: the characters typed next and
    // those selected take it.
    void setColor(uint32_t rgb);
    // The settings kept in the profile.
    void saveSettings() const;

    const std::u16string& faceName() const { return FFaceName; }
    int32_t pointNum() const { return FPointNum; }
    // The controls, for the tests that drive them.
    QComboBox* faceBox() const { return cmbBoxFaceName; }
    TNumMngr& sizeMngr() { return NumMngrSize; }
    TNumMngr& kerningMngr() { return NumMngrKerning; }
    TNumMngr& leadingMngr() { return NumMngrLeading; }
    QWidget* boldButton() const;
    QWidget* italicButton() const;
    QWidget* vertButton() const;
    TPickerColorCell* colorCell() const { return FColorCell; }
    QPushButton* okButton() const { return ButtonOK; }
    QPushButton* cancelButton() const { return ButtonCancel; }

    // While the window itself holds the keyboard it stands in for the text with the input method.
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

protected:
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;

private:
    void loadSettings();
    void listFaces();
    void faceChange();
    void sizeChange();
    void kerningChange();
    void leadingChange();
    void colorChange();
    void styleClick(TkVImageButton* b);
    void redraw();
    // Where the text's keys and input method go while a text is edited (nullptr: nowhere).
    QWidget* typingWidget() const;
    // The typing goes back to the text: a click on a button, the colour or a face ends here.
    QWidget* resumeTyping();
    void forwardKey(QKeyEvent* e);
    bool update() const { return !FUpdateInfo; }

    IFontWindowTarget* FTargetDW = nullptr;
    std::u16string FFaceName;
    uint8_t FCharSet = 1;
    int32_t FPointNum = 12;
    int32_t FSpacing = 0;
    int32_t FLeading = 0;
    sPos FDstPos{0, 0};
    bool FUpdateInfo = false;
    // The colour cell follows the palette: the keyboard stays where the colour was set.
    bool FColorFromPalette = false;

    QLabel* LabelF;
    QComboBox* cmbBoxFaceName;
    TNumMngr NumMngrSize, NumMngrKerning, NumMngrLeading;
    TNumLabelEditPopup *NumSize, *NumKerning, *NumLeading;
    TPickerColorCell* FColorCell;
    TkVImageButton *FBtnBold, *FBtnItalic, *FBtnVert;
    QPushButton *ButtonOK, *ButtonCancel;
};
