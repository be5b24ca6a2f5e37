#pragma once

#include <functional>

#include <QUrl>

class QDialog;

namespace dravik::app {

// Runs a dialog modally and returns its result code. Tests install a runner that looks at the
// dialog and answers it instead of blocking in exec().
int ExecModal(QDialog& Dialog);
using ModalRunner = std::function<int(QDialog&)>;
// Installs Runner (an empty one restores exec()); returns the one it replaces.
ModalRunner SetModalRunner(ModalRunner Runner);

// Opens one of the program's own web pages (ServiceAddresses::IsOwnPage) with the system's default
// handler for web addresses. Any other address is refused: false, nothing opened.
bool OpenServicePage(const QUrl& Url);
using PageOpener = std::function<void(const QUrl&)>;
// Tests record the pages instead of starting a browser; an empty opener restores the default.
PageOpener SetPageOpener(PageOpener Opener);

} // namespace dravik::app
