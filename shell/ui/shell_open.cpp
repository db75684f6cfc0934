#include "shell/ui/shell_open.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <utility>

namespace {

TDesktopOpener& Opener()
{
    static TDesktopOpener opener;
    return opener;
}

bool OpenOnDesktop(const QUrl& url)
{
    if (Opener()) return Opener()(url.toString().toStdString());
    return QDesktopServices::openUrl(url);
}

}  // namespace

void SetDesktopOpener(TDesktopOpener opener) { Opener() = std::move(opener); }

bool ShellOpen(const std::string& path)
{
    const QString p = QString::fromStdString(path);
    // A missing file is a failure here, not something for the desktop to report later.
    if (!QFileInfo::exists(p)) return false;
    return OpenOnDesktop(QUrl::fromLocalFile(p));
}

bool OpenWebPage(const std::string& url) { return OpenOnDesktop(QUrl(QString::fromStdString(url))); }
