/*
 * Tests that favourite folders saved to the settings store load back, and how loading handles
 * stored values it does not expect. They check a plain round trip, a shorter save that leaves
 * older numbered values behind, a pair with one value deleted, the proposed name and the path
 * lookup. Each settings test first opens a SettingsSandbox, so the store starts empty and the
 * first load counts zero.
 */
#include <gtest/gtest.h>

#include "SettingsSandbox.h"
#include "browse/Favorites.h"
#include "state/SettingsStore.h"

using namespace dravik::browse;
using dravik::state::SettingsStore;

namespace {

// Five entries whose names and paths stay paired by index; the names use non-ASCII text, so the
// round trip also covers Unicode.
TFavorites five()
{
    TFavorites f;
    for (int i = 1; i <= 5; ++i) {
        f.Names << QStringLiteral("Съёмка %1").arg(i);
        f.Paths << QStringLiteral("/photos/%1/").arg(i);
    }
    return f;
}

TEST(Favorites, SavedListComesBackAfterRestart)
{
    dravik::test::SettingsSandbox sandbox;
    EXPECT_EQ(LoadFavorites().Count(), 0);
    SaveFavorites(five());
    const TFavorites back = LoadFavorites();
    EXPECT_EQ(back.Names, five().Names);
    EXPECT_EQ(back.Paths, five().Paths);
}

TEST(Favorites, ShorterListLeavesOldValuesUnread)
{
    dravik::test::SettingsSandbox sandbox;
    SaveFavorites(five());
    TFavorites f = five();
    // Removing index 1 and then index 3 of the shortened list leaves entries 1, 3 and 4.
    f.Names.remove(1);
    f.Paths.remove(1);
    f.Names.remove(3);
    f.Paths.remove(3);
    SaveFavorites(f);
    // The count drops to 3, but values numbered 4 and 5 from the first save remain; loading reads
    // only up to the count, so the result has exactly three paths.
    EXPECT_EQ(SettingsStore::RegReadInteger(QStringLiteral("FavoritesCount"), -1), 3);
    EXPECT_TRUE(SettingsStore::RegValueExists(QStringLiteral("FavoritesN4")));
    EXPECT_TRUE(SettingsStore::RegValueExists(QStringLiteral("FavoritesP5")));
    const TFavorites back = LoadFavorites();
    EXPECT_EQ(back.Paths, (QStringList{QStringLiteral("/photos/1/"), QStringLiteral("/photos/3/"), QStringLiteral("/photos/4/")}));
}

TEST(Favorites, PairWithMissingValueIsSkipped)
{
    dravik::test::SettingsSandbox sandbox;
    SaveFavorites(five());
    // Only the name of pair 2 is deleted; loading drops the whole pair, so names and paths keep
    // the same length.
    ASSERT_TRUE(SettingsStore::RegDeleteValue(QStringLiteral("FavoritesN2")));
    const TFavorites back = LoadFavorites();
    EXPECT_EQ(back.Paths, (QStringList{QStringLiteral("/photos/1/"), QStringLiteral("/photos/3/"),
                                      QStringLiteral("/photos/4/"), QStringLiteral("/photos/5/")}));
    EXPECT_EQ(back.Names.size(), back.Paths.size());
}

TEST(Favorites, ProposedNameAndLookup)
{
    struct Case {
        const char* folder;
        const char* name;
    };
    // The proposed name is the last path part, with or without a trailing slash; a drive root or
    // "/" gets the fixed default name.
    const Case cases[] = {{"D:\\", "Избранное"}, {"D:/", "Избранное"}, {"/", "Избранное"},
                          {"/home/u/Фото/", "Фото"}, {"C:\\Photos\\2013\\", "2013"}, {"/a/b", "b"}};
    for (const Case& c : cases)
        EXPECT_EQ(ProposedFavoriteName(QString::fromUtf8(c.folder)), QString::fromUtf8(c.name)) << c.folder;
    const TFavorites f = five();
    // The lookup ignores case, so "/PHOTOS/3/" finds index 2; an unknown path gives -1.
    EXPECT_EQ(f.IndexOfPath(QStringLiteral("/PHOTOS/3/")), 2);
    EXPECT_EQ(f.IndexOfPath(QStringLiteral("/photos/9/")), -1);
}

} // namespace
