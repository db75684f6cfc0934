// The common message boxes as real windows: warnings, information and confirmations, owned by
// the active window (else the main window).
#pragma once

class QWidget;

void InstallMessageBoxes(QWidget* mainWindow);
