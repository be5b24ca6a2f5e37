/*
 * Keeps two process-wide hooks, each in a function-local static: a modal runner that ExecModal
 * uses instead of exec(), and a page opener that OpenServicePage uses instead of QDesktopServices.
 * An empty hook means the default behaviour.
 */
#include "service/ModalDialogs.h"

#include <utility>

#include <QDesktopServices>
#include <QDialog>

#include "service/ServiceAddresses.h"

namespace dravik::app {

namespace {

ModalRunner& modalRunner()
{
    static ModalRunner runner;
    return runner;
}

PageOpener& pageOpener()
{
    static PageOpener opener;
    return opener;
}

} // namespace

int ExecModal(QDialog& Dialog)
{
    if (const ModalRunner& runner = modalRunner())
        return runner(Dialog);
    return Dialog.exec();
}

ModalRunner SetModalRunner(ModalRunner Runner)
{
    // The previous hook is returned so that a caller can put it back.
    return std::exchange(modalRunner(), std::move(Runner));
}

bool OpenServicePage(const QUrl& Url)
{
    // This check comes before any hook, so a refused address reaches neither a test's opener nor
    // the browser.
    if (!service::ServiceAddresses::IsOwnPage(Url))
        return false;
    if (const PageOpener& opener = pageOpener())
        opener(Url);
    else
        QDesktopServices::openUrl(Url);
    return true;
}

PageOpener SetPageOpener(PageOpener Opener)
{
    return std::exchange(pageOpener(), std::move(Opener));
}

} // namespace dravik::app
