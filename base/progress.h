// The progress display of long document operations (file input and output, PSD import and
// export, layer resampling). The object keeps the caption, two message lines, the step count
// and the percent; a view (the window of the user interface) attaches to show them and is told
// to repaint after every change, at once, because the caller runs without a message loop.
// Without a view the dialog is headless and only keeps its state.
//
// Callers go on without progress display when no dialog could be made (always so in render and
// viewer mode), so the operations that callers use on a missing dialog are free functions that
// accept nullptr.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TProgressDlg;

// The window that shows a dialog: it reads the dialog's state when told to repaint.
class IProgressView {
public:
    virtual ~IProgressView() = default;
    virtual void show(const TProgressDlg& dlg) = 0;
    virtual void repaint(const TProgressDlg& dlg) = 0;
    // The dialog is going: a window made for it alone goes with it.
    virtual void dialogGone(const TProgressDlg& dlg) { (void)dlg; }
};

class TProgressDlg {
public:
    // owner: the form that starts the operation (only remembered).
    explicit TProgressDlg(const void* owner = nullptr);
    ~TProgressDlg();
    TProgressDlg(const TProgressDlg&) = delete;
    TProgressDlg& operator=(const TProgressDlg&) = delete;

    void attachView(IProgressView* view) { view_ = view; }

    // An empty text gives the program's version caption.
    void setCaption(const std::string& t);
    void setMsg1(const std::string& t);
    void setMsg2(const std::string& t);
    void setCaptions(const std::string& t, const std::string& s0, const std::string& s1);
    bool start(const void* owner, int32_t stp, int32_t val);
    // steps := max(stp, 1), then setStep(val); returns the percent.
    int32_t reset(int32_t stp, int32_t val);
    // Returns the percent: min(v x 100 div steps, 100), not clamped below.
    int32_t setStep(int32_t v);
    int32_t incStep(int32_t d) { return setStep(value_ + d); }

    const std::string& caption() const { return caption_; }
    const std::string& msg1() const { return msg1_; }
    const std::string& msg2() const { return msg2_; }
    const std::string& percentText() const { return percentText_; }  // Label3
    int32_t barPosition() const { return barPos_; }
    int32_t steps() const { return steps_; }
    int32_t curValue() const { return value_; }
    bool isShown() const { return shown_; }
    const void* ownerForm() const { return owner_; }

private:
    void repaint();

    const void* owner_;
    IProgressView* view_ = nullptr;
    std::string caption_ = "ProgressDlg";
    std::string msg1_ = "Label1";
    std::string msg2_ = "Label2";
    std::string percentText_ = "100%";
    int32_t barPos_ = 0;
    int32_t steps_ = 1;
    int32_t value_ = 0;
    bool shown_ = false;
};

// The caption used when a dialog is given an empty one: the application caption with the
// version. The main window installs its own; until then the program name.
using VersionCaptionFn = std::function<std::string()>;
void SetProgressVersionCaption(VersionCaptionFn fn);
std::string ProgressVersionCaption();

// Makes the view of every new dialog (the user interface installs it; none: headless).
using ProgressViewFactory = std::function<IProgressView*(TProgressDlg&)>;
void SetProgressViewFactory(ProgressViewFactory factory);

// A dialog with the version caption and the two lines, started with stp steps at step 0;
// nullptr in render and viewer mode or when it cannot be made. The caller owns it.
std::unique_ptr<TProgressDlg> ShowProgressDlg(const void* owner, int32_t stp, const std::string& msg1,
                                              const std::string& msg2);

// Operations that accept a missing dialog: nothing happens and the step operations give 0.
void ProgressSetMsg1(TProgressDlg* dlg, const std::string& t);
void ProgressSetMsg2(TProgressDlg* dlg, const std::string& t);
int32_t ProgressReset(TProgressDlg* dlg, int32_t stp, int32_t val);
int32_t ProgressSetStep(TProgressDlg* dlg, int32_t v);
int32_t ProgressIncStep(TProgressDlg* dlg, int32_t d);
