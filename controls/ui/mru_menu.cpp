#include "controls/ui/mru_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QStringList>

#include "controls/mru_file_list.h"

QString MinimizeName(const QString& path, const QFontMetrics& fm, int maxWidth)
{
    if (maxWidth <= 0 || fm.horizontalAdvance(path) <= maxWidth) return path;
    QStringList parts = path.split(QLatin1Char('/'));
    // parts[0] is the root ("" for an absolute path); the file name is kept whatever it costs.
    const QString ellipsis = QStringLiteral("...");
    for (qsizetype drop = 1; drop < parts.size() - 1; ++drop) {
        QStringList kept{parts.front(), ellipsis};
        kept << parts.mid(drop + 1);
        const QString s = kept.join(QLatin1Char('/'));
        if (fm.horizontalAdvance(s) <= maxWidth) return s;
    }
    return parts.size() > 1 ? parts.front() + QLatin1Char('/') + ellipsis + QLatin1Char('/') + parts.back() : path;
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
