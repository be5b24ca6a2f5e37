/*
 * Runs the update check in a dialog with two panels, one shown at a time: the check panel covers
 * checking, failure and "up to date", and the client panel shows the newer version. FormActivate
 * creates one THttpThread on its first call, and the thread's finished signal goes to ShowResult.
 * ShowResult parses the body, sets FTag, switches panels and emits resultShown. The dialog can be
 * opened by showModal before the result arrives. When a newer version comes while it is not open,
 * ShowResult opens it itself. Cancel sets FCancelled so that a later result is ignored.
 */
#include "service/TFormUpdate.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "service/DialogParts.h"
#include "service/ModalDialogs.h"
#include "service/ServiceAddresses.h"
#include "service/ServiceSchedule.h"
#include "service/ServiceText.h"
#include "service/THttpThread.h"
#include "service/UpdateFile.h"

namespace dravik::app {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 300;

// Plain text format keeps versions and notes from the downloaded file from being read as markup.
QLabel* plainLabel(const QString& text, QWidget* parent, const char* name)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

TFormUpdate::TFormUpdate(QWidget* Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("FormUpdate"));
    setWindowTitle(QStringLiteral("Обновление"));
    setModal(true);

    // While checking, after a failure and when up to date.
    FPanelCheck = new QWidget(this);
    FPanelCheck->setObjectName(QStringLiteral("PanelCheck"));
    FLabelCheck = plainLabel(QStringLiteral("Проверка наличия обновлений..."), FPanelCheck, "LabelCheck");
    FButtonCancel = new QPushButton(QStringLiteral("Отмена"), FPanelCheck);
    FButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    {
        auto* row = new QHBoxLayout;
        row->addWidget(IconLabel(FPanelCheck, QStyle::SP_BrowserReload));
        row->addWidget(FLabelCheck, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(FButtonCancel);
        auto* layout = new QVBoxLayout(FPanelCheck);
        layout->addLayout(row);
        layout->addLayout(buttons);
    }

    // The newer version.
    FPanelClient = new QWidget(this);
    FPanelClient->setObjectName(QStringLiteral("PanelClient"));
    FLabelTitle = plainLabel(service::ProductName, FPanelClient, "LabelTitle");
    MakeHeadline(FLabelTitle, 1.6);
    FLabelVersion = plainLabel(QString(), FPanelClient, "LabelVersion");
    FLabelText = plainLabel(QStringLiteral("Доступна новая версия для скачивания..."), FPanelClient, "LabelText");
    FButtonDownload = new QPushButton(QStringLiteral("Скачать обновление"), FPanelClient);
    FButtonDownload->setObjectName(QStringLiteral("ButtonDownload"));
    FButtonDownload->setDefault(true);
    FButtonClose = new QPushButton(QStringLiteral("Напомнить позже"), FPanelClient);
    FButtonClose->setObjectName(QStringLiteral("ButtonClose"));
    {
        auto* title = new QHBoxLayout;
        title->setSpacing(8);
        title->addWidget(FLabelTitle);
        title->addWidget(FLabelVersion);
        title->addStretch(1);
        auto* text = new QVBoxLayout;
        text->addLayout(title);
        text->addWidget(FLabelText);
        // One label per note slot, named Label1 to Label5; the count comes from the array size.
        for (int k = 0; k < int(FNoteLabels.size()); ++k) {
            FNoteLabels[k] = plainLabel(QString(), FPanelClient, QStringLiteral("Label%1").arg(k + 1).toLatin1());
            FNoteLabels[k]->setWordWrap(true);
            text->addWidget(FNoteLabels[k]);
        }
        text->addStretch(1);
        auto* row = new QHBoxLayout;
        row->addWidget(IconLabel(FPanelClient, QStyle::SP_ArrowDown));
        row->addLayout(text, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(FButtonDownload);
        buttons->addWidget(FButtonClose);
        auto* layout = new QVBoxLayout(FPanelClient);
        layout->addLayout(row, 1);
        layout->addLayout(buttons);
    }

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(FPanelCheck);
    layout->addWidget(FPanelClient);
    // The client panel stays hidden until a newer version arrives.
    FPanelClient->hide();
    resize(kWidth, kHeight);

    connect(FButtonCancel, &QPushButton::clicked, this, &TFormUpdate::ButtonCancelClick);
    connect(FButtonClose, &QPushButton::clicked, this, &TFormUpdate::ButtonCloseClick);
    connect(FButtonDownload, &QPushButton::clicked, this, &TFormUpdate::ButtonDownloadClick);
}

TFormUpdate::~TFormUpdate() = default;

void TFormUpdate::FormActivate()
{
    // Only the first call starts a download; later calls, including those from showModal, return
    // here.
    if (!FFirstActive)
        return;
    FFirstActive = false;
    FUpdateThread = new THttpThread(this);
    // Connected before start so the result cannot arrive unheard.
    connect(FUpdateThread, &THttpThread::finished, this, &TFormUpdate::ShowResult);
    FUpdateThread->start();
}

int TFormUpdate::showModal()
{
    FormActivate();
    // True for the whole modal loop, so ShowResult does not open a second one.
    FShownModally = true;
    const int result = ExecModal(*this);
    FShownModally = false;
    return result;
}

void TFormUpdate::showCheckPanel(const QString& Text, int Tag)
{
    FPanelClient->hide();
    FPanelCheck->show();
    FLabelCheck->setText(Text);
    // Relabelled once the check is over; the button still runs ButtonCancelClick, which sets
    // FCancelled.
    FButtonCancel->setText(QStringLiteral("Закрыть"));
    FTag = Tag;
    // Clears the height a newer-version result may have set, so adjustSize can shrink the dialog
    // to the check panel.
    setMinimumHeight(0);
    adjustSize();
}

void TFormUpdate::ShowResult(const QByteArray& Body, const QString& Err)
{
    // After a cancel the result is dropped and resultShown is not emitted.
    if (FCancelled)
        return;
    const std::optional<service::UpdateAnswer> answer
        = Err.isEmpty() ? service::ParseUpdateFile(Body, service::ProgramVersion) : std::nullopt;
    if (!answer) {
        showCheckPanel(QStringLiteral("Не удалось проверить обновления..."), Failed);
        emit resultShown(FTag);
        return;
    }
    // The check time is recorded only when the file parsed, whether or not it was newer; failures
    // leave it as it was.
    service::MarkUpdateChecked(QDateTime::currentDateTime());
    if (!answer->Newer) {
        showCheckPanel(QStringLiteral("Вы используете самую последнюю версию."), UpToDate);
        emit resultShown(FTag);
        return;
    }
    FLabelVersion->setText(answer->Version);
    for (int k = 0; k < int(FNoteLabels.size()); ++k)
        FNoteLabels[k]->setText(k < answer->Notes.size() ? answer->Notes.at(k) : QString());
    FPanelCheck->hide();
    FPanelClient->show();
    FTag = NewerShown;
    setMinimumHeight(kHeight);
    // The width is kept but never narrower than kWidth; the height is set to kHeight.
    resize(qMax(width(), kWidth), kHeight);
    emit resultShown(FTag);
    // The result opened the dialog only when it was not already in its modal loop. showModal's
    // FormActivate call returns at once here, since the check has already started.
    if (!FShownModally)
        showModal();
}

void TFormUpdate::ButtonCancelClick()
{
    FCancelled = true;
    // Null when FormActivate never ran, so there is nothing to abort.
    if (FUpdateThread)
        FUpdateThread->abort();
    reject();
}

void TFormUpdate::ButtonCloseClick()
{
    reject();
}

void TFormUpdate::ButtonDownloadClick()
{
    OpenServicePage(service::ServiceAddresses::DownloadPage());
}

} // namespace dravik::app
