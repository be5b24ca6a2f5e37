/*
 * Forwards each WindowPlatform request to the real system: Qt's printer list, the desktop's URL
 * opener, a modal QMessageBox and QFileInfo, and the stored run counters of service/RunCounters.
 */
#include "WindowPlatform.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrinterInfo>

#include "service/RunCounters.h"

namespace dravik::app {

QStringList SystemWindowPlatform::PrinterNames()
{
    return QPrinterInfo::availablePrinterNames();
}

void SystemWindowPlatform::OpenUrl(const QUrl& Url)
{
    QDesktopServices::openUrl(Url);
}

int SystemWindowPlatform::MessageBox(QWidget* Parent, const QString& Title, const QString& Text, int Icon, int Buttons)
{
    QMessageBox box(QMessageBox::Icon(Icon), Title, Text, QMessageBox::StandardButtons(Buttons), Parent);
    // When No is among the buttons it becomes the default, so pressing Enter declines rather than
    // accepts.
    if (Buttons & QMessageBox::No)
        box.setDefaultButton(QMessageBox::No);
    return box.exec();
}

bool SystemWindowPlatform::IsFile(const QString& Path)
{
    return QFileInfo(Path).isFile();
}

int SystemWindowPlatform::RunsCount()
{
    return service::GetRunsCount();
}

int SystemWindowPlatform::SocialN()
{
    return service::GetSocialN();
}

bool SystemWindowPlatform::IsFirstRun()
{
    return service::IsFirstRun();
}

} // namespace dravik::app
