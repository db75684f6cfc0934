// The menu side of a recent-file list: one numbered item per path in a submenu, each path cut to
// a pixel width by putting "..." for its leading folders, rebuilt whenever the list changes.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QFontMetrics;
class QMenu;
class TMRUFileList;

class TMRUMenu : public QObject {
public:
    // The menu shows list until either goes; the list must outlive the binding.
    TMRUMenu(TMRUFileList& list, QMenu* menu, QObject* parent = nullptr);

    // 0 shows whole paths.
    int MaxCaptionWidth = 200;
    // A clicked path leaves the list before the handler runs.
    bool RemoveOnClick = true;
    std::function<void(const std::string& path)> OnMRUItemClick;

    void UpdateMenu();

private:
    TMRUFileList& m_list;
    QMenu* m_menu;
};

// A path cut to maxWidth pixels of the menu's font: its leading folders give way to "...".
QString MinimizeName(const QString& path, const QFontMetrics& fm, int maxWidth);
