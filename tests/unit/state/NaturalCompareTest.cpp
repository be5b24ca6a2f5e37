#include <algorithm>

#include <gtest/gtest.h>

#include <QStringList>

#include "state/NaturalCompare.h"

using dravik::state::NaturalCompare;

TEST(NaturalCompare, Pairs)
{
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"20.dkpf", "100.dkpf", -1},
        {"100.dkpf", "a_b.dkpf", -1},
        {"IMG_2.CR2", "img_10.cr2", -1},
        {"IMG_0412.CR2", "img_0412.cr2", 0},
        {"  photo ", "PHOTO", 0},
        {"\tphoto", "photo", -1},          // only blanks are trimmed: a tab (9) sorts first
        {"photo\n", "photo", 1},           // a line break stays part of the name
        {"\u00A0photo", "photo", 1},       // so does a no-break space
        {"", "a", -1},
        {"a", "", 1},
        {"a_b", "a b", 0},        // "_" reads as a blank
        {"a_b", "a-b", -1},       // blank (32) before "-" (45)
        {"file", "file1", -1},    // the shorter name first
        {"x99999999999999999999", "x99999999999999999998", 0}, // too long: both the largest int64
        {"x99999999999999999999", "x9223372036854775806", 1},
        {"7", "007", -1},         // equal numbers advance by the shorter run
        {"Привет2", "привет10", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NaturalCompare(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), c.expected) << c.a << " vs " << c.b;
        EXPECT_EQ(NaturalCompare(QString::fromUtf8(c.b), QString::fromUtf8(c.a)), -c.expected) << c.b << " vs " << c.a;
    }
}

TEST(NaturalCompare, SortsAFolderListing)
{
    QStringList names {"a_b.dkpf", "100.dkpf", "20.dkpf", "IMG_10.NEF", "img_9.nef", "IMG_1.NEF"};
    std::sort(names.begin(), names.end(), [](const QString& x, const QString& y) { return NaturalCompare(x, y) < 0; });
    EXPECT_EQ(names, (QStringList {"20.dkpf", "100.dkpf", "a_b.dkpf", "IMG_1.NEF", "img_9.nef", "IMG_10.NEF"}));
}
