#pragma once

#include <optional>

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "window/WindowPlatform.h"

namespace dravik::test {

// The main window's system side, scripted: no web browser opens, message boxes are written down
// and answered, and what is not set stays the real system's. Give it to the window with
// TMainForm::SetPlatform; it must outlive the window.
class ScriptedWindowPlatform : public app::SystemWindowPlatform {
public:
    struct Message {
        QString title;
        QString text;
        int icon = 0;
        int buttons = 0;
    };

    QList<Message> messages;
    // Also written here as "title|text" when set.
    QStringList* transcript = nullptr;
    int answer = QMessageBox::Ok;
    // The real QMessageBox instead of the script.
    bool realMessageBoxes = false;
    QList<QUrl> urls;
    std::optional<QStringList> printers;
    std::optional<int> runsCount;
    std::optional<int> socialN;
    // Every path counts as a file: the page rules let the browser go without a photograph.
    bool everyPathIsFile = false;

    QStringList PrinterNames() override { return printers ? *printers : SystemWindowPlatform::PrinterNames(); }
    void OpenUrl(const QUrl& Url) override { urls.append(Url); }
    int MessageBox(QWidget* Parent, const QString& Title, const QString& Text, int Icon, int Buttons) override
    {
        if (realMessageBoxes)
            return SystemWindowPlatform::MessageBox(Parent, Title, Text, Icon, Buttons);
        messages.append({Title, Text, Icon, Buttons});
        if (transcript)
            transcript->append(Title + u'|' + Text);
        return answer;
    }
    bool IsFile(const QString& Path) override { return everyPathIsFile || SystemWindowPlatform::IsFile(Path); }
    int RunsCount() override { return runsCount ? *runsCount : SystemWindowPlatform::RunsCount(); }
    int SocialN() override { return socialN ? *socialN : SystemWindowPlatform::SocialN(); }
};

} // namespace dravik::test
