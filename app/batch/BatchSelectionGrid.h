#pragma once

#include <functional>
#include <vector>

#include <QAbstractListModel>
#include <QImage>
#include <QListView>
#include <QStringList>
#include <QStyledItemDelegate>

namespace dravik::app {

// The wizard's grid of the folder's photographs: a caption and thumbnail per cell and a check mark
// on the selected ones. Selection is the wizard's own (a click toggles it); the view shows none of
// its own.
class BatchSelectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    // The browser's thumbnail of photograph `index`; a null image while it is not loaded yet.
    using ThumbnailProvider = std::function<QImage(int)>;
    static constexpr int SelectedRole = Qt::UserRole + 1;

    explicit BatchSelectionModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    void setFiles(const QStringList& names, ThumbnailProvider thumbnails);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    bool isSelected(int row) const { return row >= 0 && row < int(FSelected.size()) && FSelected[size_t(row)]; }
    void toggle(int row);
    void setAll(bool selected);
    int selectedCount() const;
    // The captions of the selected photographs, in grid order.
    QStringList selectedNames() const;

private:
    QStringList FNames;
    std::vector<bool> FSelected;
    ThumbnailProvider FThumbnails;
};

class BatchSelectionDelegate : public QStyledItemDelegate {
public:
    static constexpr QSize ThumbSize{140, 110};
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace dravik::app
