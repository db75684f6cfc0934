/*
 * Holds the state and rules of a filter dialog apart from its drawing: a list of controls
 * addressed by index, the current parameters and the preview. The Add functions fill the list, and
 * user input enters through setters that store the value and usually end in ValueChange. There
 * ControlChanged answers 1 to update the preview at once or 2 to leave it to the timer. UpdateNow
 * blocks nested changes while controls set each other. RunFilterDialog ties it together: attach to
 * the core, show the dialog, undo the preview, then copy the result if it was accepted.
 */
#include "filters/ui/filter_dialog_model.h"

#include "document/layer_data.h"
#include "filters/ui/preview_frame_model.h"
#include "platform/clock.h"

SFilterDialogEnv& FilterDialogEnv()
{
    // Created on the first call and shared by all callers, so a change made through the returned
    // reference is seen everywhere.
    static SFilterDialogEnv env;
    return env;
}

CFilterDialogModel::CFilterDialogModel(std::string caption, bool pane) : FCaption(std::move(caption))
{
    // Without a pane FPreview stays null, which is why the code below tests it before use.
    if (pane) FPreview = std::make_unique<CPreviewFilterModel>();
}

CFilterDialogModel::~CFilterDialogModel() = default;

SFilterLayout CFilterDialogModel::Layout() const
{
    // With the pane the controls start at y 248, which is 8 + 230 and a gap of 10. Without it the
    // width of buttonX - 24 from x 16 ends at buttonX - 8, leaving 8 before the buttons.
    SFilterLayout l;
    // Under the pane (208 x 230 at 16, 8) or left of the buttons, as wide as the dialog allows.
    l.regions = {HasPane() ? SFilterPlace{16, 248, 304, 0} : SFilterPlace{16, 8, l.buttonX - 24, 0}};
    return l;
}

// A clock set in FClock replaces the system time, so the timer delay can be driven from outside.
uint32_t CFilterDialogModel::Now() const { return FClock ? FClock() : platform::TimeGetTime(); }

uint8_t CFilterDialogModel::Lock() const
{
    // Gives 0 until a core with a layer is attached.
    return FFltMngr && FFltMngr->LayerData() && FFltMngr->LayerData()->MaskProtected() ? 1 : 0;
}

// ---- building the list ----

int CFilterDialogModel::AddNum(const std::string& name, const std::string& caption, const std::string& unit,
                               float min, float max, float value, float def, float step, const std::string& format,
                               int maxLength)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckNum;
    c->name = name;
    c->caption = caption;
    c->unit = unit;
    // Group, panel and region are copied from the model's current settings, so they have to be set
    // before the control is added.
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    c->num = std::make_unique<TNumMngr>();
    c->num->SetValues(nullptr, value, min, max);
    c->num->setValueDefault(def);
    c->num->setAmount(step);
    c->num->setAmountLow(step);
    c->num->setAmountHigh(step);
    c->format = format;
    c->maxLength = maxLength;
    // The id is the index the control gets from push_back below. The handler keeps it together
    // with this, so controls must not be reordered or removed, and the model must stay at its
    // address.
    const int id = Count();
    // Installed after the starting values are set, so setting them does not reach ValueChange.
    c->num->setOnChange([this, id] { ValueChange(id); });
    FCtls.push_back(std::move(c));
    return id;
}

int CFilterDialogModel::AddTrack(int num, const std::string& name, EFilterTrackKind kind, bool centerLine)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckTrack;
    c->name = name;
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    c->pair = num;
    c->trackKind = kind;
    c->centerLine = centerLine;
    const int id = Count();
    // Links number and track both ways: for number 4 and a new track 5, Ctl(4).pair is 5 and
    // Ctl(5).pair is 4. The track starts at the number's position. A negative num makes a track
    // that stands alone.
    if (num >= 0) {
        Ctl(num).pair = id;
        c->position = Num(num).Position();
    }
    FCtls.push_back(std::move(c));
    return id;
}

int CFilterDialogModel::AddTriple(const std::string& letter, const std::string& caption, const std::string& unit,
                                  float min, float max, float value, float def, float step, EFilterTrackKind kind,
                                  bool centerLine, const std::string& format, int maxLength)
{
    // The letter names both parts, so "A" gives EditA and TrackA. The number's id is returned, and
    // the track is the next one, n + 1.
    const int n = AddNum("Edit" + letter, caption, unit, min, max, value, def, step, format, maxLength);
    AddTrack(n, "Track" + letter, kind, centerLine);
    return n;
}

int CFilterDialogModel::AddCheck(const std::string& name, const std::string& caption, bool checked)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckCheck;
    c->name = name;
    c->caption = caption;
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    c->checked = checked;
    FCtls.push_back(std::move(c));
    return Count() - 1;
}

int CFilterDialogModel::AddRadio(const std::string& name, const std::string& caption, std::vector<std::string> items,
                                 int index)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckRadio;
    c->name = name;
    c->caption = caption;
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    c->items = std::move(items);
    c->index = index;
    FCtls.push_back(std::move(c));
    return Count() - 1;
}

int CFilterDialogModel::AddLabelledRadio(const std::string& name, const std::string& caption,
                                         std::vector<std::string> items, int index)
{
    const int id = AddRadio(name, caption, std::move(items), index);
    // The control is an ordinary radio group apart from this flag, so SetIndex handles it the same
    // way.
    Ctl(id).labelAbove = true;
    return id;
}

int CFilterDialogModel::AddCombo(const std::string& name, const std::string& caption, std::vector<std::string> items,
                                 int index)
{
    const int id = AddRadio(name, caption, std::move(items), index);
    // Built as a radio group and then changed in kind, since both hold the same items and index.
    Ctl(id).kind = fckCombo;
    return id;
}

int CFilterDialogModel::AddButton(const std::string& name, const std::string& caption)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckButton;
    c->name = name;
    c->caption = caption;
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    FCtls.push_back(std::move(c));
    return Count() - 1;
}

int CFilterDialogModel::AddColor(const std::string& name, const std::string& caption, uint32_t color)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckColor;
    c->name = name;
    c->caption = caption;
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    c->color = color;
    FCtls.push_back(std::move(c));
    return Count() - 1;
}

int CFilterDialogModel::AddCustom(const std::string& name)
{
    auto c = std::make_unique<SFilterCtl>();
    c->kind = fckCustom;
    c->name = name;
    c->group = FGroup;
    c->groupName = FGroupName;
    c->panel = FPanel;
    c->region = FRegion;
    FCtls.push_back(std::move(c));
    return Count() - 1;
}

void CFilterDialogModel::Wrap(int id, float min, float max) { Num(id).SetWraps(nullptr, true, min, max); }

void CFilterDialogModel::Center(int id, float center)
{
    Num(id).setUseCenter(true);
    Num(id).setValueCenter(center);
}

int CFilterDialogModel::Find(const std::string& name) const
{
    // Searches in the order of adding, so the first control wins if a name occurs twice.
    for (int i = 0; i < Count(); ++i)
        if (FCtls[size_t(i)]->name == name) return i;
    return -1;
}

// ---- the common rules ----

int CFilterDialogModel::CommonTriple(int sender)
{
    // Keeps a number and its track in step, whichever of them was moved. The result 2 is the one
    // ValueChange takes as "wait for the timer"; -1 tells the caller that the sender is not part
    // of such a pair and still has to be handled.
    if (sender < 0 || sender >= Count()) return -1;
    SFilterCtl& c = Ctl(sender);
    if (c.kind == fckNum && c.pair >= 0) {
        Ctl(c.pair).position = c.num->Position();
        return 2;
    }
    if (c.kind == fckTrack && c.pair >= 0) {
        // If this fires the number's change handler, ValueChange returns at once, provided this
        // runs inside a change that has UpdateNow set.
        Num(c.pair).setPosition(c.position);
        return 2;
    }
    return -1;
}

void CFilterDialogModel::Follow(int num)
{
    const SFilterCtl& c = Ctl(num);
    // For code that has set a number itself: the track's position is a plain field, so this update
    // starts no further change. An unpaired number is left alone.
    if (c.pair >= 0) Ctl(c.pair).position = c.num->Position();
}

// ---- input ----

void CFilterDialogModel::SetTrack(int id, float position)
{
    Ctl(id).position = position;
    // The position is stored first, so OwnEvent already sees the new value. When OwnEvent returns
    // true, ValueChange is skipped.
    if (!OwnEvent(id)) ValueChange(id);
}

void CFilterDialogModel::SetCheck(int id, bool on)
{
    Ctl(id).checked = on;
    // A silent check box just stores its state; OwnEvent is not asked either.
    if (!Ctl(id).silent && !OwnEvent(id)) ValueChange(id);
}

void CFilterDialogModel::SetIndex(int id, int index)
{
    Ctl(id).index = index;
    if (!OwnEvent(id)) ValueChange(id);
}

void CFilterDialogModel::Click(int id)
{
    // A disabled button does nothing, not even through OwnEvent.
    if (Ctl(id).enabled && !OwnEvent(id)) ValueChange(id);
}

void CFilterDialogModel::SetColor(int id, uint32_t color)
{
    // The alpha byte is forced to full, so 0x00336699 becomes 0xFF336699.
    Ctl(id).color = color | 0xFF000000u;
    if (!OwnEvent(id)) ValueChange(id);
}

void CFilterDialogModel::Changed()
{
    if (OnChanged) OnChanged();
}

// ---- the dialog base ----

bool CFilterDialogModel::Attach(CFlt4Core* core)
{
    // A core that fails its check is refused before the model is changed.
    if (!core || !core->CheckParams()) return false;
    // Set before InitControls, so that code building the controls can already ask for the layer,
    // for example through Lock.
    FFltMngr = core;
    // Held while the controls are built, so their change handlers do not start an update of
    // half-built parameters.
    UpdateNow = true;
    InitControls();
    UpdateCurParam();
    UpdateNow = false;
    if (FPreview) {
        // The pane fetches the parameters through the callback, so it follows later changes, but
        // their size is taken once. If the pane cannot attach, the core is let go again and the
        // dialog must not be shown.
        if (!FPreview->Attach(core, [this] { return GetCurParam(); }, GetParamSize())) {
            FFltMngr = nullptr;
            return false;
        }
        // Set before the first draw below, so that draw can already be reported.
        FPreview->OnDraw = [this] {
            if (OnPaneChanged) OnPaneChanged();
        };
        FPreview->DrawViewTC();
    }
    Changed();
    return true;
}

bool CFilterDialogModel::CanUpdateAll(bool force)
{
    // Returns true only when the canvas preview was updated, which tells the caller to refresh the
    // view. With force the comparison is skipped, as the first showing needs an update without any
    // change.
    if (!force && !IsParamChanged()) return false;
    SetPreParam();
    // The pane shows the new values whether the canvas previews them or not.
    if (FPreview) FPreview->DrawViewTC();
    if (!FPreviewChecked || !FFltMngr) return false;
    return FFltMngr->Updates(GetCurParam(), GetParamSize());
}

void CFilterDialogModel::RefreshView()
{
    IFilterWindow* w = FFltMngr ? FFltMngr->DrawWindow() : nullptr;
    if (!w || !FFltMngr->LayerData()) return;
    // The rectangle is shifted by the layer's view position: a left edge of 100 with viewPos.x of
    // 30 becomes 70.
    sRect r = FFltMngr->MaskRect();
    RectOffset(r, -FFltMngr->LayerData()->viewPos.x, -FFltMngr->LayerData()->viewPos.y);
    w->startMergeThread(r);
    w->updatePaperView();
}

void CFilterDialogModel::FormShow()
{
    if (CanUpdateAll(true)) RefreshView();
}

void CFilterDialogModel::ValueChange(int sender)
{
    // Drops changes caused by the handling of another change, such as a track moving its number.
    if (UpdateNow) return;
    UpdateNow = true;
    const int r = ControlChanged(sender);
    UpdateCurParam();
    LastTime = Now();
    // A result other than 2 also cancels a waiting update. Further changes with result 2 restart
    // the delay through LastTime, so a steady drag updates after it pauses for kFilterUpdateMs.
    FTimerEnabled = r == 2;
    const bool now = r == 1 && CanUpdateAll(false);
    // Released before the refresh and the callback, so a change made from there is handled
    // normally.
    UpdateNow = false;
    if (now) RefreshView();
    Changed();
}

void CFilterDialogModel::TimerUpdateTimer()
{
    if (!FTimerEnabled || Now() - LastTime < kFilterUpdateMs) return;
    // Cleared first, so one pause leads to one update, however often the timer calls.
    FTimerEnabled = false;
    if (CanUpdateAll(false)) RefreshView();
}

void CFilterDialogModel::CheckBoxPreviewClick(bool on)
{
    FPreviewChecked = on;
    PrePreview = on;
    // Both flags are already stored, so a switch made during another change is remembered but does
    // not touch the canvas.
    if (UpdateNow) return;
    if (on) {
        SetPreParam();
        // Runs without testing for changed parameters, because the canvas may lack the preview
        // even when the values are the same.
        if (FFltMngr) FFltMngr->Updates(GetCurParam(), GetParamSize());
    } else if (FFltMngr) {
        FFltMngr->Revert(true);
    }
    RefreshView();
    Changed();
}

void CFilterDialogModel::ButtonOK()
{
    // The controls are read once more before Remember, so the values kept are the ones on display.
    UpdateCurParam();
    Remember();
}

// ---- the runner ----

bool RunFilterDialog(CFilterDialogModel& model, CFlt4Core& core,
                     const std::function<int(CFilterDialogModel&)>& showModal, SFilterParams& out)
{
    if (!model.Attach(&core)) return false;
    // The answer 1 means accepted; any other value counts as cancelled.
    const bool ok = showModal(model) == 1;
    // A preview is undone whatever the answer; a cancelled one also leaves the merged images.
    if (core.Revert(!ok) && !ok) {
        model.RefreshView();
    }
    if (!ok) return false;
    // Reached only after an accepted dialog, so out keeps its old content when the function
    // returns false.
    model.CopyResult(out);
    return true;
}
