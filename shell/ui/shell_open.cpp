#include "shell/ui/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

bool ShellOpen(const std::string& path)
{
    const QString p = QString::fromStdString(path);
    // A missing file is a failure here, not something for the desktop to report later.
    if (!QFileInfo::exists(p)) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(p));
}

bool OpenWebPage(const std::string& url) { return QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); }
