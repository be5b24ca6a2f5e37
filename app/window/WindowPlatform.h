#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

namespace dravik::app {

// What the main window asks of the system: the printers, the web browser, message boxes, the
// file system's word on the chosen photograph, and the stored run counters. The program uses
// SystemWindowPlatform; a test gives the window its own (TMainForm::SetPlatform).
class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;
    virtual QStringList PrinterNames() = 0;
    virtual void OpenUrl(const QUrl& Url) = 0;
    // A modal message box over Parent (QMessageBox icon and buttons); the button pressed.
    virtual int MessageBox(QWidget* Parent, const QString& Title, const QString& Text, int Icon, int Buttons) = 0;
    // Whether a photograph's path names a file.
    virtual bool IsFile(const QString& Path) = 0;
    virtual int RunsCount() = 0;
    virtual int SocialN() = 0;
    virtual bool IsFirstRun() = 0;
};

// The real system: QPrinterInfo, QDesktopServices, QMessageBox, QFileInfo and the settings.
class SystemWindowPlatform : public WindowPlatform {
public:
    QStringList PrinterNames() override;
    void OpenUrl(const QUrl& Url) override;
    int MessageBox(QWidget* Parent, const QString& Title, const QString& Text, int Icon, int Buttons) override;
    bool IsFile(const QString& Path) override;
    int RunsCount() override;
    int SocialN() override;
    bool IsFirstRun() override;
};

} // namespace dravik::app
