// The state behind every filter dialog, without a widget: the values of its controls, the record
// they build, the values remembered at the last OK, and the preview timing of the dialog base.
// A dialog's window only shows this state and forwards input to it, so tests drive a dialog
// through its model exactly as a user drives its controls.
//
// A control is one entry of the model's list: a number (a value model, shown in an edit), the
// slider or dial beside it, a check box, a radio group, a drop-down list, a button or a colour
// swatch. Every change of a control goes through ValueChange with the control's id, which asks
// the dialog what the change means (ControlChanged: 0 nothing, 1 preview now, 2 preview once the
// input has rested for the debounce), rebuilds the record and previews it on the canvas through
// the filter run and in the dialog's pane.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/num_mngr.h"
#include "filters/core/filter_commands.h"

class CGradMngr;
class CHistogram;
class CLevelsTrackbar;
class CLightControl;
class CLightPreview;
class CPreviewFilterModel;
class CTrackArea;
class QWidget;
class TkVListView;

// What the dialogs need of the program around them, filled by the user interface.
struct SFilterDialogEnv {
    // The colour pane's colours (sBGRA words).
    std::function<uint32_t()> foreground, background;
    // The program's gradient set; nullptr before it exists.
    std::function<CGradMngr*()> gradients;
    // The palette's own list of gradients, made on parent over the set given, so that the gradient
    // map lists the set with the cells every list of gradients draws; unset, the dialog has no list.
    std::function<TkVListView*(QWidget* parent, CGradMngr* set)> gradientList;
    // The open-image dialog of the floor's textures: the chosen path, false when cancelled.
    std::function<bool(std::string& path)> askImagePath;
    // Shows a warning (the texture that could not be opened).
    std::function<void(const std::string& text)> warn;
};
SFilterDialogEnv& FilterDialogEnv();

// The remembered values of every dialog back to what they are when the program starts.
void ResetFilterDialogMemory();

// The debounce of numbers and sliders.
inline constexpr uint32_t kFilterUpdateMs = 100;

enum EFilterCtlKind : uint8_t { fckNum, fckTrack, fckCheck, fckRadio, fckCombo, fckButton, fckColor, fckCustom };
enum EFilterTrackKind : uint8_t { ftkBar, ftkDial };

// A designed rectangle in the dialog's client pixels; a width or height of 0 keeps the control's
// own, an x below 0 means none.
struct SFilterPlace {
    int x = -1, y = -1, w = 0, h = 0;
    bool Set() const { return x >= 0; }
};

// Where a dialog's window puts its parts. The controls that have no place of their own flow, in
// their order, down the region they belong to, each region a column of the given width.
struct SFilterLayout {
    // OK, Cancel, the buttons that stand under them (32 px apart) and then the preview switch;
    // below 0, 8 px right of the controls.
    int buttonX = 240;
    // The designed client size; 0 where the controls decide.
    int clientW = 0, clientH = 0;
    // The preview switch, where it stands elsewhere than under the buttons.
    SFilterPlace checkPreview;
    // The regions' top left corners and widths (w); region 0 is the only one unless a dialog adds more.
    std::vector<SFilterPlace> regions;
};

struct SFilterCtl {
    EFilterCtlKind kind = fckNum;
    std::string name;      // the control's name in the form ("EdtB", "TrackB", "ChkL")
    std::string caption;   // with its access key; the label of a number, the text of the others
    std::string unit;      // shown after a number
    std::string group;     // the group box it sits in ("" for none)
    std::string groupName; // the group box's own name, where the design names it
    bool panel = false;    // the group is a panel: a raised frame without a caption
    // A radio set's caption is a label above its buttons, not the title of a group box round them.
    bool labelAbove = false;
    std::unique_ptr<TNumMngr> num;
    std::string format = "%1.0f";
    int maxLength = 0;
    int pair = -1;         // a number's slider, a slider's number
    EFilterTrackKind trackKind = ftkBar;
    bool centerLine = false;
    // The histogram a slider lies under, underGap px below it, its thumbs over the columns (-1:
    // beside its number, or in the row of the owner-drawn controls).
    int under = -1;
    int underGap = 0;
    // A check box at the foot of the column of OK, Cancel and the preview switch.
    bool foot = false;
    float position = 0;    // a slider's place 0..1
    bool checked = false;
    int index = 0;         // a radio group's or list's item
    std::vector<std::string> items;
    uint32_t color = 0;    // a swatch's colour, BGRA with alpha 255
    bool enabled = true;
    bool visible = true;
    // A check box without a click event: toggling it changes nothing by itself.
    bool silent = false;
    // The region the control flows in, or its own place on the form, or in its group box when it
    // sits in one (the caption's label at labelPlace, named labelName; a number's label is named
    // "Label" + its letter otherwise).
    int region = 0;
    SFilterPlace place, labelPlace;
    std::string labelName;
    // A label that focuses nothing, and a slider whose press leaves the keyboard where it is.
    bool noFocusLink = false;
    // A swatch that stands beside the first item of this radio group.
    int besideRadio = -1;
    // The control stands on the row of the one before it.
    bool sameRow = false;
};

class CFilterDialogModel {
public:
    // caption: the dialog's title; pane: the dialog shows the preview pane at its left.
    CFilterDialogModel(std::string caption, bool pane);
    virtual ~CFilterDialogModel();
    CFilterDialogModel(const CFilterDialogModel&) = delete;
    CFilterDialogModel& operator=(const CFilterDialogModel&) = delete;

    const std::string& Caption() const { return FCaption; }
    bool HasPane() const { return FPreview != nullptr; }
    // Where the window puts the controls: by default the buttons at x 240, the controls under the
    // pane (at 16, 248) or, without one, left of the buttons (at 16, 8).
    virtual SFilterLayout Layout() const;
    CPreviewFilterModel* Preview() const { return FPreview.get(); }

    // ---- what each dialog gives ----
    // The record as the algorithm takes it, and its size.
    virtual const void* GetCurParam() const = 0;
    virtual int32_t GetParamSize() const = 0;
    // The previewed record := the current one.
    virtual void SetPreParam() = 0;
    virtual void UpdateCurParam() = 0;
    // The controls from their defaults and the remembered values.
    virtual void InitControls() = 0;
    virtual int ControlChanged(int sender) = 0;
    // The preview switch changed since the last preview; dialogs add their record's comparison.
    virtual bool IsParamChanged() const { return FPreviewChecked != PrePreview; }
    // The values to remember at OK (with the preview switch).
    virtual void Remember() = 0;
    // The record handed to the command after OK.
    virtual void CopyResult(SFilterParams& out) const = 0;
    // OK may close the dialog (the gradient map without a gradient cannot).
    virtual bool CanOK() const { return true; }
    // A control whose own handler runs instead of the change event (true: handled).
    virtual bool OwnEvent(int id)
    {
        (void)id;
        return false;
    }
    // The edit of a number lost the focus.
    virtual void EditExit(int id) { (void)id; }
    // The owner-drawn controls of a dialog, by id (nullptr for another control).
    virtual CHistogram* HistogramCtl(int id) { return (void)id, nullptr; }
    virtual CLevelsTrackbar* LevelsCtl(int id) { return (void)id, nullptr; }
    virtual CTrackArea* TrackAreaCtl(int id) { return (void)id, nullptr; }
    virtual CLightPreview* LightPreviewCtl(int id) { return (void)id, nullptr; }
    virtual CLightControl* LightControlCtl(int id) { return (void)id, nullptr; }

    // ---- the dialog base ----
    virtual bool Attach(CFlt4Core* core);
    virtual bool CanUpdateAll(bool force);
    CFlt4Core* FltMngr() const { return FFltMngr; }
    bool Attached() const { return FFltMngr != nullptr; }
    // The form is shown: the current record is previewed once.
    void FormShow();
    // The change event of every control.
    void ValueChange(int sender);
    // The update timer's tick.
    void TimerUpdateTimer();
    bool TimerEnabled() const { return FTimerEnabled; }
    void CheckBoxPreviewClick(bool on);
    bool PreviewChecked() const { return FPreviewChecked; }
    // Sets the switch as InitControls does, without a click.
    void SetPreviewChecked(bool on) { FPreviewChecked = on; }
    // OK: the remembered values are stored.
    void ButtonOK();
    // The millisecond clock of the debounce (tests put a fake one in).
    void SetClock(std::function<uint32_t()> clock) { FClock = std::move(clock); }
    // Re-renders the canvas after a preview change and merges the filtered area.
    void RefreshView();

    // ---- the controls ----
    const std::vector<std::unique_ptr<SFilterCtl>>& Controls() const { return FCtls; }
    int Count() const { return int(FCtls.size()); }
    SFilterCtl& Ctl(int id) { return *FCtls[size_t(id)]; }
    const SFilterCtl& Ctl(int id) const { return *FCtls[size_t(id)]; }
    // -1 when no control has the name.
    int Find(const std::string& name) const;
    TNumMngr& Num(int id) { return *FCtls[size_t(id)]->num; }
    const TNumMngr& Num(int id) const { return *FCtls[size_t(id)]->num; }
    float Value(int id) const { return Num(id).Value(); }
    bool Checked(int id) const { return Ctl(id).checked; }
    int Index(int id) const { return Ctl(id).index; }
    uint32_t Color(int id) const { return Ctl(id).color; }

    // ---- input as the widgets pass it on ----
    void SetValue(int id, float v) { Num(id).setValue(v); }
    void SetTrack(int id, float position);
    void SetCheck(int id, bool on);
    void SetIndex(int id, int index);
    void Click(int id);
    void SetColor(int id, uint32_t color);
    // Raised after a change has been handled: the widgets show the model again.
    std::function<void()> OnChanged;
    // Raised when the pane drew a new picture.
    std::function<void()> OnPaneChanged;

    // The number whose edit has the keyboard focus, -1 for none; the window keeps it. A dialog
    // that sets numbers itself leaves the one being typed alone.
    int FocusedEdit = -1;
    // The preview state when the values were last previewed.
    bool PrePreview = false;
    bool UpdateNow = false;
    uint32_t LastTime = 0;

protected:
    // ---- building the list ----
    int AddNum(const std::string& name, const std::string& caption, const std::string& unit, float min, float max,
               float value, float def, float step = 1, const std::string& format = "%1.0f", int maxLength = 0);
    int AddTrack(int num, const std::string& name, EFilterTrackKind kind = ftkBar, bool centerLine = false);
    // A number and its slider; the slider's id is the number's + 1.
    int AddTriple(const std::string& letter, const std::string& caption, const std::string& unit, float min,
                  float max, float value, float def, float step = 1, EFilterTrackKind kind = ftkBar,
                  bool centerLine = false, const std::string& format = "%1.0f", int maxLength = 0);
    int AddCheck(const std::string& name, const std::string& caption, bool checked = false);
    int AddRadio(const std::string& name, const std::string& caption, std::vector<std::string> items, int index = 0);
    int AddCombo(const std::string& name, const std::string& caption, std::vector<std::string> items, int index = 0);
    int AddButton(const std::string& name, const std::string& caption);
    int AddColor(const std::string& name, const std::string& caption, uint32_t color = 0xFF000000u);
    int AddCustom(const std::string& name);
    // Controls added after this sit in the group box with that caption ("" ends it), named name.
    void BeginGroup(const std::string& caption, const std::string& name = {})
    {
        FGroup = caption;
        FGroupName = name;
        FPanel = false;
    }
    // Controls added after this sit in a panel (named, as a group needs a key; BeginGroup("") ends it).
    void BeginPanel(const std::string& name)
    {
        FGroup = name;
        FGroupName.clear();
        FPanel = true;
    }
    // Controls added after this flow in region r of the layout.
    void BeginRegion(int r) { FRegion = r; }
    // Radio buttons under a label of their own.
    int AddLabelledRadio(const std::string& name, const std::string& caption, std::vector<std::string> items,
                         int index = 0);
    // Value wraps into min..max.
    void Wrap(int id, float min, float max);
    void Center(int id, float center);

    // The common rule of a number and its slider: the other follows, 2. -1 for another sender.
    int CommonTriple(int sender);
    // The slider follows its number.
    void Follow(int num);
    // Sets a number while the dialog changes its own controls.
    void Put(int id, float v) { Num(id).setValue(v); }
    void SetEnabled(int id, bool on) { Ctl(id).enabled = on; }
    uint32_t Now() const;
    // The run's layer's transparency lock.
    uint8_t Lock() const;
    // The widgets show the model again.
    void Changed();

private:

    std::string FCaption;
    std::unique_ptr<CPreviewFilterModel> FPreview;
    std::vector<std::unique_ptr<SFilterCtl>> FCtls;
    std::string FGroup, FGroupName;
    bool FPanel = false;
    int FRegion = 0;
    CFlt4Core* FFltMngr = nullptr;
    bool FPreviewChecked = false;
    bool FTimerEnabled = false;
    std::function<uint32_t()> FClock;
};

// ---- the dialogs and their loaders, by filter ----
// The dialog of a filter with parameters; nullptr for one without.
std::unique_ptr<CFilterDialogModel> CreateFilterDialogModel(EFilterCommand cmd);
// The record from the values remembered at the filter's last OK (the repeat without its dialog);
// false when none can be built (the gradient map without a gradient, the radial blur without a
// remembered size).
bool GetFilterLastParams(EFilterCommand cmd, CFlt4Core& core, SFilterParams& out);

// One dialog run for one filter run: attached (false, not shown, when the run is refused), shown
// through showModal (OK: kModalOk = 1), the layer put back whatever the result, and on OK the
// record copied out.
bool RunFilterDialog(CFilterDialogModel& model, CFlt4Core& core,
                     const std::function<int(CFilterDialogModel&)>& showModal, SFilterParams& out);
