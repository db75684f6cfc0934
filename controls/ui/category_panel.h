// A scrolling column of collapsible panels: each panel is a header bar with its caption, which a
// click opens or closes, over one content widget. Only the user's click raises OnCollapseChange;
// setting the state in code is silent.
#pragma once

#include <QScrollArea>
#include <QWidget>

#include <functional>
#include <vector>

class QToolButton;
class QVBoxLayout;

class TCategoryPanel : public QWidget {
public:
    static constexpr int kHeaderHeight = 18;

    TCategoryPanel(const QString& caption, QWidget* content, QWidget* parent = nullptr);

    bool Collapsed() const { return FCollapsed; }
    void setCollapsed(bool collapsed);
    // The height of the content while open (the panel is that plus its header).
    void setContentHeight(int h);
    int ContentHeight() const { return FContentHeight; }
    QWidget* Content() const { return FContent; }
    QToolButton* Header() const { return FHeader; }
    // Called before the panel opens (the owner may set the content height) and after every click.
    std::function<void()> OnBeforeExpand;
    std::function<void(bool collapsed)> OnCollapseChange;

private:
    void applyHeight();

    QToolButton* FHeader = nullptr;
    QWidget* FContent = nullptr;
    bool FCollapsed = false;
    int FContentHeight = 0;
};

class TCategoryPanelGroup : public QScrollArea {
public:
    explicit TCategoryPanelGroup(QWidget* parent = nullptr);
    // Panels go top to bottom in the order added; the group owns them.
    void addPanel(TCategoryPanel* panel);
    const std::vector<TCategoryPanel*>& Panels() const { return FPanels; }

protected:
    // A notch of the wheel scrolls the column by one step, a header's height.
    void wheelEvent(QWheelEvent* e) override;

private:
    int FWheelRest = 0;
    QWidget* FColumn = nullptr;
    QVBoxLayout* FLayout = nullptr;
    std::vector<TCategoryPanel*> FPanels;
};
