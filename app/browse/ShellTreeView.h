#pragma once

#include <QTreeView>

class QFileSystemModel;

namespace dravik::app {

// The folder tree of the browser page: folders only, read-only, over QFileSystemModel, from
// the file-system root with the user's home folder opened.
class ShellTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit ShellTreeView(QWidget* parent = nullptr);

    // The selected folder with a trailing "/", or an empty string.
    QString SelectedPath() const;
    // Selects Path and scrolls it into view; a selection change emits SelectedPathChanged at once.
    // False when Path is not a folder the tree can show.
    bool SelectPath(const QString& Path);

signals:
    void SelectedPathChanged(const QString& Path);

protected:
    void enterEvent(QEnterEvent* event) override;

private:
    QFileSystemModel* FModel;
};

} // namespace dravik::app
