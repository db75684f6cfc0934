#include "shell/ui/message_boxes_ui.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "base/message_boxes.h"
#include "base/resource_strings.h"
#include "base/warning.h"

namespace {

QPointer<QWidget> g_main;

QWidget* Owner()
{
    QWidget* w = QApplication::activeWindow();
    return w != nullptr ? w : g_main.data();
}

// "\r" is the line break of the program's message texts.
QString BoxText(std::string_view text)
{
    QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QChar('\r'), QChar('\n'));
    return s;
}

QString Caption(TResString word)
{
    return QString::fromStdString(FormatText("%s (%s)", LoadResString(word), LoadResString(rsAppTitle)));
}

}  // namespace

void InstallMessageBoxes(QWidget* mainWindow)
{
    g_main = mainWindow;
    SetWarningBox([](std::string_view text) { QMessageBox::warning(Owner(), Caption(rsWarning), BoxText(text)); });
    SetInfoBox([](std::string_view text) {
        QMessageBox::information(Owner(), QString::fromUtf8(LoadResString(rsAppTitle)), BoxText(text));
    });
    SetConfirmBox([](std::string_view text, eConfirmButtons buttons) {
        const QMessageBox::StandardButtons b = buttons == eConfirmButtons::cbYesNoCancel
                                                   ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                                   : QMessageBox::Yes | QMessageBox::No;
        const auto r = QMessageBox::question(Owner(), QString::fromUtf8(LoadResString(rsAppTitle)), BoxText(text), b);
        if (r == QMessageBox::Yes) return int(mrYes);
        if (r == QMessageBox::No) return int(mrNo);
        return int(mrCancel);
    });
}
