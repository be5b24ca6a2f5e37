/*
 * Opens one RAW file and shows it without blocking the window. openFile waits for any earlier
 * worker, clears the view, checks that the file exists, and starts a thread that runs develop.
 * develop uses its own decoder and posts progress events and its single Result back to the window
 * as queued calls. showResult joins the thread, then shows either the bitmap or an error box.
 * FWorker, FDeveloping and FClosing are shared by these steps, and closeEvent sets the cancel flag
 * before it joins, so shutdown does not wait for a whole development.
 */
#include "RawPreviewWindow.h"

#include <algorithm>

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>

#include "BitmapView.h"
#include "browse/RawExtensions.h"
#include "pipeline/DevelopPipeline.h"
#include "raw/TPyLibraw.h"

namespace dravik::app {

namespace {

// The progress bar runs from 0 to this value; Stage positions are clamped into it.
constexpr int kProgressMax = 20;

} // namespace

RawPreviewWindow::RawPreviewWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Dravik"));
    resize(1000, 700);
    auto view = std::make_unique<BitmapView>();
    FView = view.get();
    setCentralWidget(view.release()); // owned by the window

    auto status = std::make_unique<QLabel>();
    FStatus = status.get();
    // A stretch of 1 lets the status text take the room left of the permanent progress bar.
    statusBar()->addWidget(status.release(), 1);
    auto progress = std::make_unique<QProgressBar>();
    FProgress = progress.get();
    FProgress->setRange(0, kProgressMax);
    FProgress->setMaximumWidth(240);
    FProgress->setTextVisible(false);
    // Hidden until the decoder reports Started.
    FProgress->hide();
    statusBar()->addPermanentWidget(progress.release());
}

RawPreviewWindow::~RawPreviewWindow()
{
    // develop and its queued calls capture this, so the thread must end before the window's
    // members go away.
    if (FWorker.joinable())
        FWorker.join();
}

QString RawPreviewWindow::firstRawFile(const QString& Folder)
{
    const QDir dir(Folder);
    // Files, hidden ones included, in name order; the first one IsRawFile accepts is returned as
    // an absolute path, and an empty string is returned for a missing folder or a folder with no
    // match.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (browse::IsRawFile(fi.fileName()))
            return fi.absoluteFilePath();
    }
    return {};
}

void RawPreviewWindow::openFile(const QString& FileName)
{
    // Assigning to a thread that is still joinable would terminate the program, so the previous
    // development is waited for first, which blocks the window until it ends.
    if (FWorker.joinable())
        FWorker.join();
    // Cleared before the check, so a failed open leaves the view empty.
    FView->setBitmap(nullptr);
    if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
        showError(FileName, QStringLiteral("The file does not exist."));
        return;
    }
    // Set before the thread starts, so isDeveloping is true at once; only showResult clears it.
    FDeveloping = true;
    FStatus->setText(QStringLiteral("Обработка ") + QDir::toNativeSeparators(FileName) + QStringLiteral("…"));
    FWorker = std::thread([this, FileName] { develop(FileName); });
}

// Runs on the worker thread: its own decoder, nothing shared; results go to the window queued.
void RawPreviewWindow::develop(const QString& FileName)
{
    Result r;
    r.FileName = FileName;
    raw::TPyLibraw decoder;
    // The decoder calls this on the worker thread; the queued call moves each event to the
    // window's thread, as an int that showProgress casts back.
    decoder.SetProgressCallback([this](raw::TProgressEvent Event, int Position) {
        QMetaObject::invokeMethod(
            this, [this, Event, Position] { showProgress(int(Event), Position); }, Qt::QueuedConnection);
    });
    decoder.RAWParameters()->HalfSize = true; // a quick preview, as the editor starts
    auto bitmap = std::make_shared<imaging::Bitmap32>();
    bool ok = decoder.OpenRAWFile(FileName, false);
    // The file's own settings, as the editor starts with "Авто": the black level slider stands
    // at 0, which keeps the file's black level.
    if (ok)
        ok = pipeline::DevelopState(decoder, nullptr, true, {}, *bitmap);
    // A development that reports success but yields no pixels is still a failure. Otherwise the
    // decoder's own text is used, or "Unknown error." when that text is empty.
    if (ok && bitmap->isEmpty()) {
        ok = false;
        r.Error = QStringLiteral("LibRaw developed an empty image.");
    } else if (!ok)
        r.Error = decoder.LastResultStr().isEmpty() ? QStringLiteral("Unknown error.") : decoder.LastResultStr();
    // The bitmap is handed over only on success, so a null Bitmap is how showResult recognises a
    // failure.
    if (ok)
        r.Bitmap = std::move(bitmap);
    QMetaObject::invokeMethod(this, [this, r] { showResult(r); }, Qt::QueuedConnection);
}

void RawPreviewWindow::showProgress(int Event, int Position)
{
    switch (raw::TProgressEvent(Event)) {
    case raw::TProgressEvent::Started:
        FProgress->setValue(0);
        FProgress->show();
        break;
    case raw::TProgressEvent::Stage:
        // Position 25 shows as 20 and -1 shows as 0.
        FProgress->setValue(std::clamp(Position, 0, kProgressMax));
        break;
    case raw::TProgressEvent::Finished:
        FProgress->hide();
        break;
    }
}

void RawPreviewWindow::showResult(const Result& R)
{
    if (FWorker.joinable())
        FWorker.join(); // it has nothing left to do but return
    FDeveloping = false;
    // Once closeEvent has run, a result that arrives late is dropped and the window's widgets are
    // left alone.
    if (FClosing)
        return;
    // Hidden here too, whether or not a Finished event came before the result.
    FProgress->hide();
    if (!R.Bitmap) {
        showError(R.FileName, R.Error);
        return;
    }
    FView->setBitmap(R.Bitmap);
    // For example "C:\photos\a.nef — 3000 × 2000", with the native separators of the platform.
    FStatus->setText(QStringLiteral("%1 — %2 × %3")
                         .arg(QDir::toNativeSeparators(R.FileName))
                         .arg(R.Bitmap->width())
                         .arg(R.Bitmap->height()));
    emit imageShown();
}

void RawPreviewWindow::showError(const QString& FileName, const QString& Details)
{
    FStatus->setText(QStringLiteral("Файл не открыт"));
    const QString name = FileName.isEmpty() ? QStringLiteral("(не указан)") : QDir::toNativeSeparators(FileName);
    const QString message = QStringLiteral("Не удалось открыть файл:\n%1\n\nВозможно, это не RAW-файл или файл повреждён.")
                                .arg(name);
    // Window-modal and not blocking, so the event loop (and a test) keeps running.
    auto box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("Dravik"), message, QMessageBox::Ok, this);
    // errorBox finds the box by this name.
    box->setObjectName(QStringLiteral("OpenErrorBox"));
    box->setDetailedText(Details);
    // With the box given to its parent and deleted on close, errorBox returns null again once the
    // user dismisses it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box.release()->open(); // owned by the window, deleted when closed
    // The signal carries the user-facing message; the decoder's diagnostic stays in the box's
    // details.
    emit openFailed(message);
}

QMessageBox* RawPreviewWindow::errorBox() const
{
    return findChild<QMessageBox*>(QStringLiteral("OpenErrorBox"));
}

void RawPreviewWindow::closeEvent(QCloseEvent* event)
{
    // As the program closes: stop any development in progress, then wait for the worker.
    FClosing = true;
    // The decoder's namespace-wide cancel flag is raised before the join, so the join does not
    // wait for a full development.
    raw::CancelRAWProcessing = true;
    if (FWorker.joinable())
        FWorker.join();
    // The base handler accepts the event and the window closes.
    QMainWindow::closeEvent(event);
}

} // namespace dravik::app
