/*
 * Shows only the file system's folders in a single-column, header-less tree. It reports the
 * current folder, with a trailing slash, whenever the current index changes. SelectPath normalises
 * a path and looks it up in the model. Selecting that path then emits SelectedPathChanged through
 * the currentChanged connection.
 */
#include "browse/ShellTreeView.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>

#include "browse/FolderListing.h"

namespace dravik::app {

ShellTreeView::ShellTreeView(QWidget* parent)
    : QTreeView(parent)
    , FModel(new QFileSystemModel(this))
{
    setObjectName(QStringLiteral("ShellTreeView"));
    FModel->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    FModel->setReadOnly(true);
    // Rooting the model at the file-system root lets index() find any absolute folder later.
    FModel->setRootPath(QDir::rootPath());
    setModel(FModel);
    for (int c = 1; c < FModel->columnCount(); ++c)
        hideColumn(c);
    header()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAnimated(false);
    // Opens the user's home folder on start.
    expand(FModel->index(QDir::homePath()));
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid())
                    emit SelectedPathChanged(browse::WithTrailingSlash(FModel->filePath(current)));
            });
}

QString ShellTreeView::SelectedPath() const
{
    const QModelIndex i = currentIndex();
    return i.isValid() ? browse::WithTrailingSlash(FModel->filePath(i)) : QString();
}

bool ShellTreeView::SelectPath(const QString& Path)
{
    QString p = QDir::fromNativeSeparators(Path);
    // A trailing slash is dropped unless the path is a root, so "/home/u/" becomes "/home/u" while
    // "/" stays as is.
    if (p.size() > 1 && p.endsWith(u'/') && !browse::IsFolderRoot(p))
        p.chop(1);
    if (!QFileInfo(p).isDir())
        return false;
    const QModelIndex i = FModel->index(p);
    // A path the model gives no index for also returns false, even if it is a folder on disk.
    if (!i.isValid())
        return false;
    setCurrentIndex(i);
    scrollTo(i);
    return true;
}

void ShellTreeView::enterEvent(QEnterEvent* event)
{
    // Taking focus on hover lets the keys act on the tree without a click.
    setFocus(Qt::MouseFocusReason);
    QTreeView::enterEvent(event);
}

} // namespace dravik::app
