// The program's group boxes carry the etched frame of the system's own group box, with nothing
// filled inside it: the owner-drawn controls in a group paint on the window colour and must not
// stand out from it as paler boxes.
#pragma once

#include <QProxyStyle>

class TEtchedGroupBoxStyle : public QProxyStyle {
public:
    // Wraps the style the toolkit chose (by its key) and changes nothing but the group box frame.
    explicit TEtchedGroupBoxStyle(const QString& baseKey);

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w = nullptr) const override;

private:
    // Where the wrapped style lays its frame: its own margins for the title decide the top.
    QRect baseFrameBox(const QStyleOption* opt, const QWidget* w) const;
};

// Puts the program's style over the application's current one.
void InstallEtchedGroupBoxes();
