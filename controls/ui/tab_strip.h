// Small owner-drawn controls: the tab strip whose tabs overlap and squeeze together when the strip
// is narrow, the file-path label that elides the middle of a long path and marks a modified file,
// and the small round menu button.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "controls/appearance.h"
#include "controls/memory_graphic.h"
#include "controls/ui/graphic_control.h"

class QMenu;

class TGraphicTabObject {
public:
    explicit TGraphicTabObject(const std::string& caption);
    const std::string& Caption() const { return FCaption; }
    // Index 0 the inactive look, 1 the active one.
    const TMemoryGraphic& Image(int i) const { return *FImages[i ? 1 : 0]; }
    bool Display = true;
    int Left = 0;

private:
    std::string FCaption;
    std::unique_ptr<TMemoryGraphic> FImages[2];
};

class TGraphicTabControl : public TGraphicControl {
public:
    explicit TGraphicTabControl(QWidget* parent = nullptr);

    // The new tab's index; the strip is redrawn.
    int AddTab(const std::string& caption);
    // Deletes the tab (the strip is not redrawn, the active index not adjusted); -1 when invalid.
    int RemoveTab(int index);
    bool IsValidIndex(int index) const { return index >= 0 && index < int(FItems.size()); }
    int Count() const { return int(FItems.size()); }
    const TGraphicTabObject& Tab(int i) const { return *FItems[size_t(i)]; }
    int ActiveIndex() const { return FActiveIndex; }
    void setActiveIndex(int i);
    // The tab under a point of the strip, -1 for none.
    int TabAt(QPoint p) const;
    std::function<void()> OnChange;
    void Rebuild();

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void LayoutTabs();
    std::vector<std::unique_ptr<TGraphicTabObject>> FItems;
    TMemoryGraphic FImage, FTabHit;
    int FActiveIndex = -1;
};

class TPathLabel : public TGraphicControl {
public:
    explicit TPathLabel(QWidget* parent = nullptr);
    const QString& Path() const { return FPath; }
    void setPath(const QString& p);
    bool Modified() const { return FModified; }
    void setModified(bool v);
    // What the label shows before eliding: the path, and "*" when modified.
    QString Caption() const { return FModified ? FPath + "*" : FPath; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString FPath;
    bool FModified = false;
};

class TDropDownMenu : public TGraphicControl {
public:
    explicit TDropDownMenu(QWidget* parent = nullptr);
    bool Down() const { return FDown; }
    TGlyphState GlyphState() const { return FGlyphState; }
    QMenu* PopupMenu = nullptr;
    void Popup();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void MouseEnterNotify() override;
    void MouseLeaveNotify() override;

private:
    TGlyphState FGlyphState = gsNone;
    bool FDown = false;
};
