/*
 * Keeps favourite folders as numbered settings values through SettingsStore: one count plus a name
 * value and a path value per favourite, numbered from 1. LoadFavorites and SaveFavorites turn
 * those values into and out of the parallel lists of TFavorites.
 */
#include "browse/Favorites.h"

#include <QDir>

#include "state/SettingsStore.h"

namespace dravik::browse {

using state::SettingsStore;

namespace {

const QString kCount = QStringLiteral("FavoritesCount");
// Keys are built with no padding, so favourite 12 is stored under "FavoritesN12" and
// "FavoritesP12".
QString nameKey(int i) { return QStringLiteral("FavoritesN") + QString::number(i); }
QString pathKey(int i) { return QStringLiteral("FavoritesP") + QString::number(i); }

} // namespace

int TFavorites::IndexOfPath(const QString& Folder) const
{
    for (int i = 0; i < Paths.size(); ++i) {
        // Both sides are lowered, so "D:/Photos" and "d:/photos" match.
        if (Paths[i].toLower() == Folder.toLower())
            return i;
    }
    return -1;
}

TFavorites LoadFavorites()
{
    TFavorites f;
    if (!SettingsStore::RegValueExists(kCount))
        return f;
    // A stored count of 0 or less runs no loop and gives empty lists.
    const int count = SettingsStore::RegReadInteger(kCount, 0);
    for (int i = 1; i <= count; ++i) {
        // A skipped pair is not replaced, so later favourites move down one place in the lists.
        if (!SettingsStore::RegValueExists(nameKey(i)) || !SettingsStore::RegValueExists(pathKey(i)))
            continue;
        f.Names.append(SettingsStore::RegReadString(nameKey(i)));
        f.Paths.append(SettingsStore::RegReadString(pathKey(i)));
    }
    return f;
}

void SaveFavorites(const TFavorites& Favorites)
{
    const int count = Favorites.Count();
    // If the count cannot be written, no pair is written either.
    if (!SettingsStore::RegWriteInteger(kCount, count))
        return;
    for (int i = 1; i <= count; ++i) {
        // Names may be shorter than Paths; a favourite with no name is stored with an empty name.
        SettingsStore::RegWriteString(nameKey(i), i - 1 < Favorites.Names.size() ? Favorites.Names[i - 1] : QString());
        SettingsStore::RegWriteString(pathKey(i), Favorites.Paths[i - 1]);
    }
}

QString ProposedFavoriteName(const QString& Folder)
{
    QString p = QDir::fromNativeSeparators(Folder);
    p.replace(u'\\', u'/');
    // Trailing slashes are stripped first, e.g. "C:\Photos\2019\" becomes "C:/Photos/2019" and
    // gives "2019".
    while (p.endsWith(u'/'))
        p.chop(1);
    // With no slash left, lastIndexOf gives -1 and the whole string is kept, so "/" gives "" and
    // "D:\" gives "D:".
    QString last = p.mid(p.lastIndexOf(u'/') + 1);
    // "D:" is a drive root too
    if (last.isEmpty() || (last.size() == 2 && last[1] == u':'))
        return QStringLiteral("Избранное");
    return last;
}

} // namespace dravik::browse
