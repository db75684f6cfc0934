// The recent-file list: a short list of paths, most recent first, kept in the registry as one
// value per path ("path0", "path1", ...) under a key of the program's, read back in the order of
// those numbers. The menu that shows it attaches to it (controls/ui/mru_menu.h); headless.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TMRUFileList {
public:
    TMRUFileList() = default;
    TMRUFileList(const TMRUFileList&) = delete;
    TMRUFileList& operator=(const TMRUFileList&) = delete;

    int32_t Maximum() const { return FMaximum; }
    // Lowering the maximum drops the paths beyond it from the end.
    void setMaximum(int32_t m);
    const std::vector<std::string>& Items() const { return FMenuItems; }

    // A new path goes in at index and the list is cut back to the maximum from its end; a path
    // already listed moves to the top, whatever index says.
    void InsertItem(int32_t index, const std::string& path);
    // As InsertItem, but a new path goes to the end (and falls off again on a full list).
    void AddItem(const std::string& path);
    void AddStrings(const std::vector<std::string>& paths);
    void ReplaceItem(const std::string& oldPath, const std::string& newPath);
    void RemoveItem(const std::string& path);

    // The registry key (below the current user's root) that holds the list; empty: none.
    std::string AutoSaveName;
    std::string AutoSaveKey;
    // Reads every "path<N>" from 0 up to the first one missing; false without a key.
    bool Load();
    // Erases the key's paths and writes the list; false without a key or when the store fails.
    bool Save() const;

    // Called after every change (the menu rebuilds); updates are held back while paths are added
    // in bulk.
    std::function<void()> OnChange;

    // The numbered caption of item i (0-based): "&<i+1> " and the path, every "&" of the path
    // doubled so that it is shown, not taken as an access key.
    static std::string NumberedCaption(int32_t i, const std::string& path);

private:
    void changed();
    void trim();

    int32_t FMaximum = 5;
    std::vector<std::string> FMenuItems;
    bool FInhibitUpdate = false;
};
