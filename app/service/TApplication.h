#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QApplication>
#include <QString>

#include "service/ErrorReport.h"

namespace dravik::app {

// The application object; a QApplication whose notify() catches every exception that escapes an
// event handler or slot and shows it in the error report dialog (TFormException), after which the
// program goes on with the state the failed operation left.
class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* Receiver, QEvent* Event) override;

    // What the report tells of the main window and the editor: ActivePage, ImageFile and ImageSize
    // of the context (the other fields are filled here). The main window installs it; without one
    // those lines are left out.
    using ContextProvider = std::function<service::ErrorReportContext()>;
    static void SetContextProvider(ContextProvider Provider);

    // Collects the report for the exception now being handled (call from a catch block in the
    // user-interface thread) and shows it once the current event is over.
    static void ReportCurrentException();
};

// Worker threads' error path: from a catch block in any thread, hands the exception to the
// user-interface thread, which shows the error report. Nothing happens without an application.
void PostExceptionReport(std::exception_ptr Error);

// The type name and message of an exception; for the report's Class and Message lines.
struct ExceptionDescription {
    QString ClassName;
    std::optional<QString> Message;
};
ExceptionDescription DescribeException(std::exception_ptr Error);

} // namespace dravik::app
