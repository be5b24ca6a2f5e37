#pragma once

#include <QString>
#include <QStringList>

namespace dravik::browse {

// The user's favourite folders: entry i of both lists is one favourite.
struct TFavorites {
    QStringList Names;
    QStringList Paths;

    int Count() const { return int(Paths.size()); }
    // Index of the favourite whose path equals Folder, ignoring case; -1 when none.
    int IndexOfPath(const QString& Folder) const;
};

// Reads "FavoritesCount" and the pairs "FavoritesN<i>"/"FavoritesP<i>" (i from 1) from the
// settings key; a pair with a value missing is skipped. Nothing readable gives empty lists.
TFavorites LoadFavorites();
// Writes the count and every pair; values numbered above the count are left alone. Errors are
// ignored (the lists in memory stay as edited).
void SaveFavorites(const TFavorites& Favorites);

// The name proposed for a new favourite: the folder's last component, or "Избранное" for a root.
QString ProposedFavoriteName(const QString& Folder);

} // namespace dravik::browse
