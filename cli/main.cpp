// dravik-cli: the command-line face of dravik_core.
#include <cstdio>
#include <cstring>

#include <QCoreApplication>
#include <QStringList>

namespace dravik::cli {
// Each command lives in its own file, cli/Cmd<Name>.cpp, and takes the arguments after its name.
int cmdInfo(const QStringList& args);
int cmdDevelop(const QStringList& args);
int cmdThumb(const QStringList& args);
int cmdConvert(const QStringList& args);
int cmdParams(const QStringList& args);
} // namespace dravik::cli

namespace {

// A command is matched by its exact name against the first argument. run receives only the
// arguments that follow the name, and help is the line usage prints.
struct Command {
    const char* name;
    int (*run)(const QStringList& args);
    const char* help;
};

// One line per command.
const Command kCommands[] = {
    {"info", dravik::cli::cmdInfo, "info FILE                       shooting data, sizes and parameters as JSON"},
    {"develop", dravik::cli::cmdDevelop, "develop [options] IN OUT        develop a RAW file into PNG or PPM"},
    {"params", dravik::cli::cmdParams, "params FILE                     the photograph's remembered settings as JSON"},
    {"thumb", dravik::cli::cmdThumb, "thumb [--box WxH] IN OUT        the embedded thumbnail, upright (a reduced development without one)"},
    {"convert", dravik::cli::cmdConvert, "convert (--auto|--own|...) ...  batch conversion to JPEG/PNG/BMP/TIFF (convert --help)"},
};

// The return value doubles as the exit code. Help requested on stdout gives 0, while misuse
// reported on stderr gives 2.
int usage(FILE* out)
{
    std::fputs("usage: dravik-cli <command> [options]\n"
               "commands:\n"
               "  help                            this text\n"
               "  --version                       the program's version\n",
               out);
    for (const Command& c : kCommands)
        std::fprintf(out, "  %s\n", c.help);
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Qt's argument list is used instead of argv so the arguments arrive decoded as QString.
    // mid(1) drops the program name.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty())
        return usage(stderr);
    const QString cmd = args.first();
    // "help", "--help" and "-h" all print the usage to stdout and exit with 0.
    if (cmd == QLatin1String("help") || cmd == QLatin1String("--help") || cmd == QLatin1String("-h"))
        return usage(stdout);
    if (cmd == QLatin1String("--version")) {
        // DRAVIK_VERSION has to be defined when this file is compiled; nothing in the file
        // supplies it.
        std::printf("dravik-cli %s\n", DRAVIK_VERSION);
        return 0;
    }
    // Commands are searched in table order. The first whose name equals the argument runs, and its
    // exit code becomes the process's.
    for (const Command& c : kCommands)
        if (cmd == QLatin1String(c.name))
            return c.run(args.mid(1));
    // An unknown command gets one line naming it, then the full usage on stderr, and exits with 2.
    std::fprintf(stderr, "dravik-cli: unknown command '%s'\n", qPrintable(cmd));
    return usage(stderr);
}
