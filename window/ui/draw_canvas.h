// The viewport of a document window: shows the window's composition buffer and hands mouse,
// wheel and pen input to the window.
#pragma once

#include <QWidget>

class TDrawWindow;

class TDrawCanvas : public QWidget {
public:
    explicit TDrawCanvas(TDrawWindow& w);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void tabletEvent(QTabletEvent* e) override;
    // Keys, characters and the input method go to the text edited on the canvas.
    bool event(QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery q) const override;

private:
    TDrawWindow& m_w;
};
