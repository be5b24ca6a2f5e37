// dravik-cli: the command-line face of dravik_core.
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QStringList>

namespace {

int usage(FILE* out)
{
    std::fputs("usage: dravik-cli <command> [options]\n"
               "commands:\n"
               "  help                 this text\n",
               out);
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString cmd = args.first();
    if (cmd == QLatin1String("help") || cmd == QLatin1String("--help") || cmd == QLatin1String("-h"))
        return usage(stdout);
    std::fprintf(stderr, "dravik-cli: unknown command '%s'\n", qPrintable(cmd));
    return usage(stderr);
}
