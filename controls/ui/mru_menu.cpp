#include "controls/ui/mru_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

#include "controls/mru_file_list.h"

namespace {

// The folder part without its first folder: "/a/b/" gives "/.../b/", "/.../b/" gives "/.../",
// and a relative ".../b/" gives ".../".
QString CutFirstDirectory(const QString& dir)
{
    if (dir == QStringLiteral("/")) return {};
    const bool root = dir.startsWith(QLatin1Char('/'));
    QString s = root ? dir.mid(1) : dir;
    if (s.startsWith(QStringLiteral(".../"))) s.remove(0, 4);
    const qsizetype slash = s.indexOf(QLatin1Char('/'));
    s = slash < 0 ? QString() : QStringLiteral(".../") + s.mid(slash + 1);
    return root ? QLatin1Char('/') + s : s;
}

}  // namespace

QString MinimizeName(const QString& path, const QFontMetrics& fm, int maxWidth)
{
    if (maxWidth <= 0) return path;
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/')) + 1;
    QString dir = path.left(cut);
    const QString name = path.mid(cut);
    QString result = path;
    // Leading folders give way to "..." one by one, then the root, and at last only the file
    // name is left, however wide it is.
    while (!dir.isEmpty() && fm.horizontalAdvance(result) > maxWidth) {
        dir = dir == QStringLiteral("/.../") ? QStringLiteral(".../") : CutFirstDirectory(dir);
        result = dir + name;
    }
    return result;
}

TMRUMenu::TMRUMenu(TMRUFileList& list, QMenu* menu, QObject* parent) : QObject(parent), m_list(list), m_menu(menu)
{
    m_list.OnChange = [this] { UpdateMenu(); };
    UpdateMenu();
}

void TMRUMenu::UpdateMenu()
{
    if (!m_menu) return;
    m_menu->clear();
    const auto& items = m_list.Items();
    m_menu->setEnabled(!items.empty());
    const QFontMetrics fm(m_menu->font());
    for (size_t i = 0; i < items.size(); ++i) {
        const QString full = QString::fromStdString(items[i]);
        const QString shown = MinimizeName(full, fm, MaxCaptionWidth);
        QAction* a = m_menu->addAction(QString::fromStdString(TMRUFileList::NumberedCaption(int32_t(i), shown.toStdString())));
        a->setToolTip(full);
        a->setData(full);
        const std::string path = items[i];
        // The menu is rebuilt by what the click does: that waits until the item has finished.
        QObject::connect(a, &QAction::triggered, this, [this, path] {
            QMetaObject::invokeMethod(
                this,
                [this, path] {
                    if (RemoveOnClick) m_list.RemoveItem(path);
                    if (OnMRUItemClick) OnMRUItemClick(path);
                },
                Qt::QueuedConnection);
        });
    }
}
