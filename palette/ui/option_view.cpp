#include "palette/ui/option_view.h"

#include <QCheckBox>
#include <QStackedLayout>

#include <string>

#include "base/profile.h"
#include "brush/paint_param.h"
#include "brush/pen_method.h"
#include "brush/tool_model.h"
#include "controls/ui/aspect_rotation.h"
#include "controls/ui/qt_graphic.h"
#include "palette/tool_form_model.h"
#include "palette/tool_selection.h"

TOptionView::TOptionView(QWidget* parent, TToolFormModel& model, TToolSelection& selection, SHooks hooks)
    : QWidget(parent, Qt::Tool), FModel(model), FSelection(selection), FHooks(std::move(hooks))
{
    setFont(DefaultUIQFont());
    setMinimumSize(210, 162);
    resize(212, 420);
    FStack = new QStackedLayout(this);
    FStack->setContentsMargins(0, 0, 0, 0);
    FEmpty = new QWidget(this);
    FStack->addWidget(FEmpty);
    FFrameOptBrush = new TFrameOptBrushUtil(this);
    FFrameOptBrush->OnChange = [this](SBrushSender s) { BrushOptionChange(s); };
    FFrameOptBrush->OnToolSave = [this] { OptionSave(); };
    FStack->addWidget(FFrameOptBrush);
    UpdateOptionView(true);
}

void TOptionView::showFrame(eOptionFrame f)
{
    FCurrent = f;
    FStack->setCurrentWidget(f == eOptionFrame::brush ? static_cast<QWidget*>(FFrameOptBrush) : FEmpty);
}

void TOptionView::UpdateOptionView(bool redraw)
{
    if ((FHooks.playing && FHooks.playing()) || FOptionUpdate || FPaintParamChange) return;
    FOptionUpdate = true;
    if (redraw) {
        const uint8_t sk = FModel.FToolSubMode & 0x7F;
        std::string name;
        GetToolDetailName(FModel.FToolMode, name);
        setWindowTitle(QString::fromStdString(name));
        uint8_t pm = 0;
        const bool brush = ToolDetailToPaintMode(pm, FModel.FToolMode);
        eOptionFrame f = OptionFrameForSubKind(sk);
        if (f == eOptionFrame::brush && !brush) f = eOptionFrame::none;
        showFrame(f);
        if (f == eOptionFrame::brush) {
            TPaintParam& a = FModel.aliasParam();
            FPaintParamChange = true;
            FFrameOptBrush->initView(pm, sk, a);
            FFrameOptBrush->setParam(a);
            FPaintParamChange = false;
        }
    }
    FOptionUpdate = false;
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
}

void TOptionView::BrushOptionChange(SBrushSender s)
{
    if ((FHooks.playing && FHooks.playing()) || FPaintParamChange) return;
    FPaintParamChange = true;
    bool changed = false, keepFrame = false;
    TPaintParam& a = FModel.aliasParam();
    TFrameOptBrushUtil& fr = *FFrameOptBrush;
    switch (s.kind) {
        case SBrushSender::strokeMethod: {
            const uint8_t sk = fr.getSubMode();
            if (FSelection.onSubKindChange)
                FSelection.onSubKindChange(sk);
            else
                FModel.FToolSubMode = sk;
            keepFrame = true;
            break;
        }
        case SBrushSender::nib: {
            const TAspectRotation& n = *fr.aspRot();
            changed |= a.UseShapeImage() ? ApplyBrushControl(a, eBrushControl::imageScale, n.ShapeScale())
                                         : ApplyBrushControl(a, eBrushControl::maxRadius, n.Radius());
            changed |= ApplyBrushControl(a, eBrushControl::minRadius, n.MinRadius());
            changed |= ApplyBrushControl(a, eBrushControl::nibAspect, n.Aspect());
            changed |= ApplyBrushControl(a, eBrushControl::nibRotation, n.Rotation());
            break;
        }
        case SBrushSender::value: {
            float v = 0.0f;
            switch (s.control) {
                case eBrushControl::antiAlias: v = fr.chkAntiAlias()->isChecked() ? 1.0f : 0.0f; break;
                case eBrushControl::prsDensity: v = fr.chkDens()->isChecked() ? 1.0f : 0.0f; break;
                case eBrushControl::prsSize: v = fr.chkSize()->isChecked() ? 1.0f : 0.0f; break;
                case eBrushControl::gamma: v = fr.gammaNum().Value(); break;
                default: v = fr.row(s.control).num.Value(); break;
            }
            if (s.control == eBrushControl::smoothLevel) keepFrame = true;
            // A value the frame is still laying out is no user change.
            changed = ApplyBrushControl(a, s.control, v);
            break;
        }
    }
    uint8_t pm = 0;
    if (!keepFrame && ToolDetailToPaintMode(pm, FModel.FToolMode)) fr.setParam(a);
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
    FPaintParamChange = false;
    if (changed && AppProfile().DrawToolAutoSave && FHooks.saveAlias) FHooks.saveAlias();
}

void TOptionView::OptionSave()
{
    if (FHooks.saveAlias) FHooks.saveAlias();
    if (FHooks.dispatchPaintParam) FHooks.dispatchPaintParam();
}

bool SaveBrushAlias(CPenMethodMngr& set, const TPaintParam& alias)
{
    auto modeOf = [](const CPenMethodObj* p, uint8_t& m) { return p != nullptr && PenMethodObjToPaintMode(*p, m); };
    uint8_t m = 0;
    CPenMethodObj* target = nullptr;
    if (modeOf(set.getCurObj(), m) && m == alias.Mode()) target = set.getCurObj();
    for (int i = 0; target == nullptr && i < set.Count(); ++i)
        if (modeOf(set.getObj(i), m) && m == alias.Mode()) target = set.getObj(i);
    if (target == nullptr || !alias.Write(target)) return false;
    set.setModified(true);
    return true;
}
