#include <QApplication>
#include <QDir>
#include <QStringList>

#include "RawPreviewWindow.h"

namespace {

// The sample photographs beside the source tree, unless DRAVIK_SAMPLES_DIR names another folder.
QString samplesFolder()
{
    const QByteArray env = qgetenv("DRAVIK_SAMPLES_DIR");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QDir::cleanPath(QStringLiteral(DRAVIK_SAMPLES_DEFAULT));
}

} // namespace

// dravik [file]: shows the RAW photograph given, or the first sample photograph.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelmar Software"));
    QApplication::setApplicationName(QStringLiteral("Dravik"));

    const QStringList args = QApplication::arguments();
    const QString file = args.size() > 1 ? args.at(1) : dravik::app::RawPreviewWindow::firstRawFile(samplesFolder());

    dravik::app::RawPreviewWindow window;
    window.show();
    window.openFile(file);
    return app.exec();
}
