// What a document window needs of the main window that holds it. The main window lives above the
// document window in the stack of folders, so it implements this interface and hands itself in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <QRect>

#include "base/modedef.h"
#include "image/geometry.h"
#include "palette/information_values.h"
#include "playback/event_report.h"

class IDocumentDialogs;
class IPlayDisplay;
class TDrawWindow;
struct SRenderOptions;
class TToolFormModel;
namespace platform {
class TTablet;
}

// The open and save dialogs the windows ask for (their filters and default extensions).
enum class eFileDialogKind : uint8_t { ofAllImagesR, ofAllImagesW, ofLayerImagesW, ofEventW };

class IDrawWindowShell {
public:
    virtual ~IDrawWindowShell() = default;
    virtual TToolFormModel& tool() = 0;
    virtual platform::TTablet& tablet() = 0;
    // The paint level used when a window becomes active.
    virtual ePaintLevel paintLevel() const = 0;
    // Every document window, in the main window's order.
    virtual std::vector<TDrawWindow*> drawWindows() const = 0;
    virtual TDrawWindow* activeDrawWindow() const = 0;
    // The paper position of the last sample and the time of the last stroke step (status bar).
    virtual void setCsrPos(sPos paper) = 0;
    virtual void setLastStroke(uint32_t ms) = 0;
    virtual void outputStatusZoom(float percent) = 0;
    virtual void outputStatusRot(float degree) = 0;
    virtual void outputStatusReso(int32_t w, int32_t h) = 0;
    // The size panel again, as the kind chosen for it shows the active document (its size or a
    // memory figure).
    virtual void outputStatus() = 0;
    virtual void clearStatusView() = 0;
    virtual void updateEnable(bool on) = 0;
    // The status timer (the status bar, the marching ants and the caret): stopped while a window's
    // button operation runs, started again (when stopped) after it.
    virtual void enableStatusTimer(bool on) { (void)on; }
    // The area the document windows live in, in its own coordinates.
    virtual QRect workspace() const = 0;
    // The cascade position every new window takes (0..6, shared by all windows).
    virtual int32_t& cascadeCounter() = 0;
    // The tool palette's width: the cascade starts right of it, so that a new window does not open
    // under the palette at the workspace's left edge.
    virtual int32_t toolPaletteWidth() const { return 0; }
    virtual bool isRenderMode() const = 0;
    // A file dialog; false when cancelled. folder is where it starts.
    virtual bool executeFileDialog(std::string& path, eFileDialogKind kind, const std::string& proposed,
                                   const std::string& folder) = 0;
    virtual void insertRecentFile(const std::string& path) { (void)path; }
    // The window is being destroyed: the shell forgets it before any of its parts go.
    virtual void drawWindowDestroyed(TDrawWindow* w) { (void)w; }
    // The window's close was allowed and it is about to leave the document area.
    virtual void drawWindowClosing(TDrawWindow* w) { (void)w; }
    // The dialogs of the document commands; nullptr answers every one as cancelled.
    virtual IDocumentDialogs* documentDialogs() { return nullptr; }
    // A command changed the layer stack or the selection: the palette's panes follow.
    virtual void layersChanged() {}
    // A free transform of w's document began or ended, however it ended (applied, dropped, its
    // window closing): what a transform holds back (panes, menus, options) follows.
    virtual void transformStateChanged(TDrawWindow* w) { (void)w; }
    // The palette's panes of window w's document, refreshed after a merge pass or a playback step
    // (a set of the flags below); nothing when the panes show another window.
    enum : uint8_t { paneLayers = 1, paneMasks = 2, paneRulers = 4, paneNavigator = 8, panePaperSize = 16 };
    virtual void refreshPanes(TDrawWindow* w, uint8_t what) { (void)w, (void)what; }
    // The document of w was made, loaded or handed back after playback: the palette binds it anew
    // when w is the active window.
    virtual void paletteAttach(TDrawWindow* w) { (void)w; }
    // The view of w moved, zoomed, turned or changed its size.
    virtual void viewChanged(TDrawWindow* w) { (void)w; }
    // What w reports to the information pane: the pointer (x, y its view position), a drag's start
    // or size, a move's offset (paper pixels), or nothing (the pane cleared).
    virtual void updateInfomationView(TDrawWindow& w, TInfomationUpdateOption o, float x, float y)
    {
        (void)w, (void)o, (void)x, (void)y;
    }

    // ---- event playback ----
    // The event save dialog with its protect box (in: the box's first state).
    virtual bool executeEventSaveDialog(std::string& path, bool& protect, const std::string& proposed,
                                        const std::string& folder)
    {
        (void)protect;
        return executeFileDialog(path, eFileDialogKind::ofEventW, proposed, folder);
    }
    // The palette's side of playback; nullptr while there is none.
    virtual IPlayDisplay* playDisplay() { return nullptr; }
    // A window enters or leaves play mode (the palette's tools and its display follow).
    virtual void setPlayMode(bool on, eEventType kind, bool protect);
    // The progress of a playing window, passed on at most once a second (at once with force);
    // true when it was.
    virtual bool updateEventPlayCaption(TDrawWindow* w, uint32_t now, uint32_t position, uint32_t count,
                                        bool force = false)
    {
        (void)w, (void)now, (void)position, (void)count, (void)force;
        return false;
    }
    // The report of a finished playback; false when it could not be shown.
    virtual bool showEventReport(const TEventReportParam& report)
    {
        (void)report;
        return false;
    }
    // In viewer mode: what the command line asked for (nullptr otherwise), and the last act of the
    // run with its outcome code and a line per failure.
    virtual const SRenderOptions* renderOptions() const { return nullptr; }
    virtual void renderQuit(const std::string& eventPath, int code, const std::vector<std::string>& messages)
    {
        (void)eventPath, (void)code, (void)messages;
    }
    // The pen touched with its tip (false) or its eraser end (true).
    virtual void penEnd(bool eraser) { (void)eraser; }
    // The tool options follow the window: a transform that starts (its pivot), its numbers as the
    // mouse changes them or as a transform taken up again was left, a change of what the options
    // show, and the ruler's values (useEditData: from its working record while it is dragged). The
    // window that says it is named: the options show the active document's transform alone.
    virtual void initTransformParam(TDrawWindow& from, float datumX, float datumY)
    {
        (void)from, (void)datumX, (void)datumY;
    }
    virtual void setTransformValues(TDrawWindow& from, float x, float y, float scaleW, float scaleH, float degrees,
                                    int32_t perspective)
    {
        (void)from, (void)x, (void)y, (void)scaleW, (void)scaleH, (void)degrees, (void)perspective;
    }
    virtual void updateOptionView() {}
    virtual void updateOptionRuler(bool useEditData) { (void)useEditData; }
    // The colour picker's colour for the palette (the background with background set).
    virtual void setToolColor(uint32_t rgb, bool background);
    // A pen-size drag's radius for the palette's brush.
    virtual void setToolRadius(float radius);
    // A line of help in the status bar.
    virtual void showHint(const std::string& text) { (void)text; }
    // The window enters or leaves its cursor-key move mode.
    virtual void setCursorKeyMode(bool on) { (void)on; }
};

#include "palette/play_display.h"
#include "palette/tool_form_model.h"

inline void IDrawWindowShell::setPlayMode(bool on, eEventType kind, bool protect)
{
    if (IPlayDisplay* d = playDisplay()) d->setPlayMode(on, kind, protect);
}

inline void IDrawWindowShell::setToolColor(uint32_t rgb, bool background)
{
    if (background)
        tool().SetBackgroundColor(rgb);
    else
        tool().SetForegroundColor(rgb);
}

inline void IDrawWindowShell::setToolRadius(float radius) { tool().SetPenRadius(radius); }
