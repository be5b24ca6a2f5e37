#include <QApplication>
#include <QLabel>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Zelmar Software"));
    QApplication::setApplicationName(QStringLiteral("Dravik"));
    QLabel label(QStringLiteral("Dravik"));
    label.setWindowTitle(QStringLiteral("Dravik"));
    label.resize(640, 480);
    label.show();
    return app.exec();
}
