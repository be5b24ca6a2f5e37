#include "browse/TDirectoryNavigation.h"

#include <QFileInfo>

namespace dravik::browse {

TDirectoryNavigation::TDirectoryNavigation(TSelectInTree SelectInTree, TUpdateButtons UpdateButtonsHook,
                                           TCallbackClassFunc Callback)
    : FSelectInTree(std::move(SelectInTree))
    , FUpdateButtons(std::move(UpdateButtonsHook))
    , FCallbackFunc(std::move(Callback))
{
    UpdateButtons();
}

bool TDirectoryNavigation::OpenPath(const QString& Path, TSender Sender)
{
    struct Working {
        bool& flag;
        explicit Working(bool& f) : flag(f) { flag = true; }
        ~Working() { flag = false; }
    } working(WorkShell);

    if (Sender != TSender::Tree && FSelectInTree) {
        HistoryJump = Sender == TSender::Self;
        FSelectInTree(Path);
        // When the tree's selection did not change (the folder is selected already, or gone), its
        // change handler never ran: the jump flag must not swallow the next real change.
        HistoryJump = false;
    }
    QString shown;
    if (FCallbackFunc)
        shown = FCallbackFunc();
    CurrentFolder = shown;
    if (!CurrentFolder.isEmpty() && Sender == TSender::Tree)
        AddToHistory(CurrentFolder);
    UpdateButtons();
    return true;
}

bool TDirectoryNavigation::AddToHistory(const QString& Folder)
{
    if (!QFileInfo(Folder).isDir())
        return false;
    if (NavigationIndex < NavigationList.size() - 1)
        NavigationList.erase(NavigationList.begin() + NavigationIndex + 1, NavigationList.end());
    if (NavigationList.isEmpty() || NavigationList.last().toLower() != Folder.toLower()) {
        NavigationList.append(Folder);
        NavigationIndex = int(NavigationList.size()) - 1;
    }
    UpdateButtons();
    return true;
}

void TDirectoryNavigation::Back()
{
    if (NavigationIndex > 0 && NavigationIndex <= NavigationList.size()) {
        --NavigationIndex;
        OpenPath(NavigationList[NavigationIndex], TSender::Self);
    }
    UpdateButtons();
}

void TDirectoryNavigation::Next()
{
    if (NavigationIndex < NavigationList.size() - 1) {
        ++NavigationIndex;
        OpenPath(NavigationList[NavigationIndex], TSender::Self);
    }
    UpdateButtons();
}

void TDirectoryNavigation::Clear()
{
    NavigationList.clear();
    // Left as it was, the index would point past the empty list and enable "back".
    NavigationIndex = 0;
    UpdateButtons();
}

void TDirectoryNavigation::UpdateButtons()
{
    if (FUpdateButtons)
        FUpdateButtons(CanGoBack(), CanGoNext());
}

} // namespace dravik::browse
