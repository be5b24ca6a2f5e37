#pragma once

#include <functional>

#include <QString>
#include <QStringList>

namespace dravik::browse {

// Back and next over the visited folders, like a web browser's history. The folder tree and the
// two buttons are reached through hooks, so the rules run without widgets.
class TDirectoryNavigation {
public:
    // The folder-change callback: shows the folder the tree has selected and returns the path
    // actually shown (with a trailing "/"), or an empty string.
    using TCallbackClassFunc = std::function<QString()>;
    // Tells the folder tree to select a folder and scroll it into view; the tree's change handler
    // runs inside the call when the selection changes.
    using TSelectInTree = std::function<void(const QString& Path)>;
    using TUpdateButtons = std::function<void(bool BackEnabled, bool NextEnabled)>;

    enum class TSender { Tree, Self, Other };

    TDirectoryNavigation(TSelectInTree SelectInTree, TUpdateButtons UpdateButtonsHook, TCallbackClassFunc Callback);

    // Shows Path. From the tree (its own selection changed) the folder is recorded in the history;
    // from back and next (Self) the tree is moved without recording; otherwise the tree is moved
    // and its change handler records the folder. Returns true.
    bool OpenPath(const QString& Path, TSender Sender);
    void Back();
    void Next();
    // Empties the history; NavigationIndex goes back to 0.
    void Clear();

    bool CanGoBack() const { return NavigationIndex > 0; }
    bool CanGoNext() const { return NavigationIndex < NavigationList.size() - 1; }

    bool WorkShell = false;
    int NavigationIndex = 0;
    QStringList NavigationList;
    QString CurrentFolder;
    // Set while back or next moves the tree, so that the tree's change handler skips recording.
    bool HistoryJump = false;

private:
    bool AddToHistory(const QString& Folder);
    void UpdateButtons();

    TSelectInTree FSelectInTree;
    TUpdateButtons FUpdateButtons;
    TCallbackClassFunc FCallbackFunc;
};

} // namespace dravik::browse
