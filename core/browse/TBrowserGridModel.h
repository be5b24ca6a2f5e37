#pragma once

#include <memory>
#include <vector>

#include <QAbstractListModel>
#include <QString>

#include "browse/TBrowserCellTag.h"
#include "imaging/Bitmap32.h"

namespace dravik::browse {

using TCellPicture = std::shared_ptr<const imaging::Bitmap32>;

// One cell of a thumbnail grid.
struct TBrowserCell {
    QString Caption;
    TBrowserCellTag Tag = ctFile;
    TCellPicture Picture;      // null until loaded; shared, so a folder picture is held once
    bool NeedsReload = false;  // the loader's reload flag for this cell
    int ClaimGeneration = -1;  // folder generation in which a loader thread works on the cell
};

// The cells of a thumbnail grid (the browser's grid or the film strip), as a list model the
// widgets show. Lives on the UI thread; the loader changes it only through hand-overs there.
class TBrowserGridModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { TagRole = Qt::UserRole + 1 };

    explicit TBrowserGridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // ctNoPhoto cells cannot be selected.
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int Count() const { return int(FCells.size()); }
    bool IsValidIndex(int Index) const { return Index >= 0 && Index < Count(); }
    const TBrowserCell& Cell(int Index) const { return FCells[size_t(Index)]; }
    TBrowserCell& MutableCell(int Index) { return FCells[size_t(Index)]; }

    void Clear();
    void SetCells(std::vector<TBrowserCell> Cells);
    void Append(TBrowserCell Cell);
    // Replaces the picture and the tag of one cell and tells the views.
    void SetPicture(int Index, TCellPicture Picture, TBrowserCellTag Tag);
    // Index of the first cell whose caption equals Caption, ignoring case; -1 when none.
    int GetImageIndexByCaption(const QString& Caption) const;
    // A cell's picture is missing when there is none or it is narrower than 2 pixels.
    static bool PictureMissing(const TBrowserCell& Cell);

private:
    std::vector<TBrowserCell> FCells;
};

// Copies cells between two grids. Reload: Dst gets a copy of every ctFile cell of Src, in order
// (parent, folder and ctNoPhoto cells are left out). Otherwise every Dst cell without a picture
// takes the picture of the Src cell with the same caption: the one at the same index, else one
// index lower, else the first with that caption; no match leaves it empty.
void CopyImgThumbnails(const TBrowserGridModel& Src, TBrowserGridModel& Dst, bool Reload);

// The number of ctFile cells of a grid.
int RAWFilesInBrowserCount(const TBrowserGridModel& Grid);

} // namespace dravik::browse
