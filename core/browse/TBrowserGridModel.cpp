/*
 * Exposes a vector of TBrowserCell as a flat Qt list model. rowCount, data and flags give views
 * the caption, the tag and whether a cell can be selected. Clear and SetCells reset the whole
 * model, Append signals one inserted row, and SetPicture signals dataChanged for one cell.
 * CopyImgThumbnails moves pictures between two grids by sharing their pointers, and
 * RAWFilesInBrowserCount counts file cells.
 */
#include "browse/TBrowserGridModel.h"

namespace dravik::browse {

TBrowserGridModel::TBrowserGridModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

int TBrowserGridModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent index has no child rows.
    return parent.isValid() ? 0 : Count();
}

QVariant TBrowserGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !IsValidIndex(index.row()))
        return {};
    const TBrowserCell& cell = Cell(index.row());
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip shows the same caption as the cell text.
    case Qt::ToolTipRole:
        return cell.Caption;
    case TagRole:
        // The tag is returned as a plain int so that views can read it from a QVariant.
        return int(cell.Tag);
    default:
        return {};
    }
}

Qt::ItemFlags TBrowserGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || !IsValidIndex(index.row()))
        return Qt::NoItemFlags;
    // Cells without a readable thumbnail stay enabled but cannot join a selection.
    if (Cell(index.row()).Tag == ctNoPhoto)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TBrowserGridModel::Clear()
{
    beginResetModel();
    FCells.clear();
    endResetModel();
}

void TBrowserGridModel::SetCells(std::vector<TBrowserCell> Cells)
{
    beginResetModel();
    FCells = std::move(Cells);
    endResetModel();
}

void TBrowserGridModel::Append(TBrowserCell Cell)
{
    // First and last row are both Count(), which announces a single row added at the end.
    beginInsertRows({}, Count(), Count());
    FCells.push_back(std::move(Cell));
    endInsertRows();
}

void TBrowserGridModel::SetPicture(int Index, TCellPicture Picture, TBrowserCellTag Tag)
{
    if (!IsValidIndex(Index))
        return;
    TBrowserCell& cell = FCells[size_t(Index)];
    const bool tagChanged = cell.Tag != Tag;
    cell.Picture = std::move(Picture);
    cell.Tag = Tag;
    const QModelIndex i = index(Index);
    // TagRole is listed only when the tag really changed, so views that watch the tag are not told
    // of picture-only updates.
    emit dataChanged(i, i, tagChanged ? QList<int>{Qt::DecorationRole, TagRole} : QList<int>{Qt::DecorationRole});
}

int TBrowserGridModel::GetImageIndexByCaption(const QString& Caption) const
{
    for (int i = 0; i < Count(); ++i) {
        if (FCells[size_t(i)].Caption.compare(Caption, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TBrowserGridModel::PictureMissing(const TBrowserCell& Cell)
{
    // An empty or one-pixel-wide picture counts as missing, so the loader picks that cell again.
    return !Cell.Picture || Cell.Picture->width() < 2;
}

void CopyImgThumbnails(const TBrowserGridModel& Src, TBrowserGridModel& Dst, bool Reload)
{
    // Copying a grid onto itself would reset it while it is being read.
    if (&Src == &Dst)
        return;
    if (Reload) {
        std::vector<TBrowserCell> cells;
        for (int i = 0; i < Src.Count(); ++i) {
            const TBrowserCell& c = Src.Cell(i);
            // With Reload, only file cells survive: for Src cells "<..>", "sub", "a.cr2", "b.nef",
            // Dst ends up with just "a.cr2" and "b.nef".
            if (c.Tag != ctFile)
                continue;
            TBrowserCell copy;
            copy.Caption = c.Caption;
            copy.Tag = c.Tag;
            // Pictures are shared, not copied.
            copy.Picture = c.Picture; // pictures are immutable once made: sharing is copying
            cells.push_back(std::move(copy));
        }
        Dst.SetCells(std::move(cells));
        return;
    }
    for (int i = 0; i < Dst.Count(); ++i) {
        const TBrowserCell& d = Dst.Cell(i);
        if (!TBrowserGridModel::PictureMissing(d))
            continue;
        int from = -1;
        // Looking one index lower finds the match when Dst has one more cell ahead of it than Src
        // has.
        if (Src.IsValidIndex(i) && Src.Cell(i).Caption == d.Caption)
            from = i;
        else if (Src.IsValidIndex(i - 1) && Src.Cell(i - 1).Caption == d.Caption)
            from = i - 1;
        else {
            for (int k = 0; k < Src.Count(); ++k) {
                if (Src.Cell(k).Caption == d.Caption) {
                    from = k;
                    break;
                }
            }
        }
        // A matching Src cell without a picture leaves the Dst cell untouched, and the Dst cell
        // keeps its own tag.
        if (from >= 0 && Src.Cell(from).Picture)
            Dst.SetPicture(i, Src.Cell(from).Picture, d.Tag);
    }
}

int RAWFilesInBrowserCount(const TBrowserGridModel& Grid)
{
    int n = 0;
    for (int i = 0; i < Grid.Count(); ++i) {
        // Cells marked ctNoPhoto are not counted, even though they are RAW files.
        if (Grid.Cell(i).Tag == ctFile)
            ++n;
    }
    return n;
}

} // namespace dravik::browse
