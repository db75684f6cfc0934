#pragma once
// The main window's status bar: seven panels side by side across the bar, each a box of its own
// width, the hint panel taking what the fixed ones leave.
#include <QLabel>
#include <QStatusBar>

#include <array>
#include <cstdint>

// One panel: its text in a sunken box, or a raised one.
class TStatusPanel : public QLabel {
public:
    TStatusPanel(bool raised, Qt::Alignment align, QWidget* parent);
    bool Raised() const { return FRaised; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    bool FRaised;
};

class TStatusPanels : public QStatusBar {
public:
    static constexpr int kCount = 7;
    static constexpr int kHint = 3;
    // The fixed panels' widths; the hint panel's entry is the room the others keep, so it takes
    // the bar's width minus this.
    static constexpr std::array<int, kCount> kWidths{64, 64, 128, 480, 32, 80, 112};
    // What findStatusPart answers for a point on no panel.
    static constexpr int kNoPanel = 255;

    explicit TStatusPanels(QWidget* parent);
    TStatusPanel* Panel(int i) const { return FPanels[size_t(i)]; }
    // The width of panel i on a bar w wide: the hint panel never goes below nothing.
    static int PanelWidth(int i, int w);
    // The panel whose box (the bar's full height) holds the point, walking from the left; its box.
    int findStatusPart(QPoint p, QRect* box = nullptr) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    // Lays the panels out whenever the bar changes its size.
    void StatusBarResize();

    std::array<TStatusPanel*, kCount> FPanels{};
};
