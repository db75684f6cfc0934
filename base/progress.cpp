/*
 * Holds the texts and step state of a progress dialog and pushes changes to an attached view, if
 * there is one. ShowProgressDlg makes the dialog, attaches the view from the installed factory,
 * sets the texts and only then starts it, so the view finds the final texts when it is shown. Step
 * changes end in setStep, which derives the bar and the percent text together. The caption
 * function and the view factory are process-wide and have to be installed before the dialog that
 * needs them is made.
 */
#include "base/progress.h"

#include <algorithm>
#include <new>

#include "base/warning.h"

namespace {

VersionCaptionFn& VersionCaption()
{
    // Built on first use, so it can be installed even during static initialisation.
    static VersionCaptionFn fn;
    return fn;
}

ProgressViewFactory& ViewFactory()
{
    static ProgressViewFactory f;
    return f;
}

}  // namespace

void SetProgressVersionCaption(VersionCaptionFn fn) { VersionCaption() = std::move(fn); }

std::string ProgressVersionCaption()
{
    return VersionCaption() ? VersionCaption()() : std::string("Kestrova");
}

void SetProgressViewFactory(ProgressViewFactory factory) { ViewFactory() = std::move(factory); }

TProgressDlg::TProgressDlg(const void* owner) : owner_(owner) {}

TProgressDlg::~TProgressDlg()
{
    if (view_) view_->dialogGone(*this);
}

void TProgressDlg::repaint()
{
    if (view_) view_->repaint(*this);
}

void TProgressDlg::setCaption(const std::string& t)
{
    caption_ = t.empty() ? ProgressVersionCaption() : t;
    repaint();
}

void TProgressDlg::setMsg1(const std::string& t)
{
    msg1_ = t;
    repaint();
}

void TProgressDlg::setMsg2(const std::string& t)
{
    msg2_ = t;
    repaint();
}

void TProgressDlg::setCaptions(const std::string& t, const std::string& s0, const std::string& s1)
{
    setCaption(t);
    setMsg1(s0);
    setMsg2(s1);
}

bool TProgressDlg::start(const void* owner, int32_t stp, int32_t val)
{
    owner_ = owner;
    // Resetting before show lets the window open at this run's percent instead of the initial
    // "100%" text.
    reset(stp, val);
    shown_ = true;
    if (view_) view_->show(*this);
    repaint();
    return true;
}

int32_t TProgressDlg::reset(int32_t stp, int32_t val)
{
    steps_ = std::max(stp, 1);
    return setStep(val);
}

int32_t TProgressDlg::setStep(int32_t v)
{
    // With 3 steps, v = 2 gives 200 / 3 = 66, and v = 4 gives 133, cut to 100; value_ keeps the
    // uncut 4, and incStep counts on from it.
    value_ = v;
    // 64-bit product: a step count near the 32-bit limit must not wrap the percent.
    const int32_t percent = int32_t(std::min<int64_t>(int64_t(v) * 100 / steps_, 100));
    barPos_ = percent;
    percentText_ = std::to_string(percent) + "%";
    repaint();
    return percent;
}

std::unique_ptr<TProgressDlg> ShowProgressDlg(const void* owner, int32_t stp, const std::string& msg1,
                                              const std::string& msg2)
{
    if (GetWarningMode() != eWarningMode::wmInteractive) return nullptr;
    try {
        auto dlg = std::make_unique<TProgressDlg>(owner);
        if (ViewFactory()) dlg->attachView(ViewFactory()(*dlg));
        dlg->setCaption(std::string());
        dlg->setMsg1(msg1);
        dlg->setMsg2(msg2);
        dlg->start(owner, stp, 0);
        return dlg;
    } catch (...) {
        // A throwing factory or a failed allocation costs only the display; a dialog already made
        // is destroyed on the way here.
        return nullptr;
    }
}

void ProgressSetMsg1(TProgressDlg* dlg, const std::string& t)
{
    if (dlg) dlg->setMsg1(t);
}

void ProgressSetMsg2(TProgressDlg* dlg, const std::string& t)
{
    if (dlg) dlg->setMsg2(t);
}

int32_t ProgressReset(TProgressDlg* dlg, int32_t stp, int32_t val) { return dlg ? dlg->reset(stp, val) : 0; }

int32_t ProgressSetStep(TProgressDlg* dlg, int32_t v) { return dlg ? dlg->setStep(v) : 0; }

int32_t ProgressIncStep(TProgressDlg* dlg, int32_t d) { return dlg ? dlg->incStep(d) : 0; }
