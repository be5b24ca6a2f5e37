// dravik_damaged_files FOLDER: writes the damaged-file table into FOLDER and prints one line a
// file, "name<TAB>expected outcome<TAB>how it was made", for the command line's test script.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>

#include "DamagedFiles.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: dravik_damaged_files FOLDER\n");
        return 2;
    }
    if (!QDir().mkpath(args[1])) {
        std::fprintf(stderr, "dravik_damaged_files: cannot make %s\n", qPrintable(args[1]));
        return 1;
    }
    int missing = 0;
    for (const dravik::test::DamagedFile& f : dravik::test::writeDamagedFiles(args[1], &missing))
        std::printf("%s\t%s\t%s\n", qPrintable(f.name), qPrintable(dravik::test::outcomeName(f.expected)), qPrintable(f.what));
    if (missing > 0)
        std::fprintf(stderr, "dravik_damaged_files: %d camera samples not found; their rows are left out\n", missing);
    return 0;
}
