/*
 * Turns exceptions into the error report dialog. notify() catches anything that escapes event
 * delivery and calls ReportCurrentException. That reads the OS error code, describes the
 * exception, collects the report lines at once, and queues showReport on the application object so
 * the dialog comes after the current event. Worker threads use PostExceptionReport instead: the
 * exception is described in their thread and collection is queued to the application's thread.
 * gReportDepth limits how many reports can be shown one inside another.
 */
#include "service/TApplication.h"

#include <cerrno>
#include <typeinfo>
#include <utility>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
#endif
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

#include <QPointer>
#include <QThread>
#include <QWidget>

#include "service/MemoryReport.h"
#include "service/ModalDialogs.h"
#include "service/TFormException.h"

namespace dravik::app {

namespace {

// Empty until SetContextProvider installs a provider.
TApplication::ContextProvider& contextProvider()
{
    static TApplication::ContextProvider provider;
    return provider;
}

// Reports shown one inside another; a dialog that itself keeps failing stops here.
int gReportDepth = 0;
constexpr int kMaxReportDepth = 3;

int lastOsError()
{
#ifdef _WIN32
    return int(GetLastError());
#else
    // Read before any other call, in ReportCurrentException, since later calls can overwrite it.
    return errno;
#endif
}

QString readableTypeName(const std::type_info& type)
{
#if defined(__GNUG__)
    int status = 0;
    // The demangled name is in a malloc'd buffer, freed on both paths; if demangling fails, the
    // raw name is returned.
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    if (status == 0 && name) {
        QString result = QString::fromUtf8(name);
        std::free(name);
        return result;
    }
    std::free(name);
#endif
    return QString::fromUtf8(type.name());
}

QString currentUnknownTypeName()
{
#if defined(__GNUG__)
    // The type of the exception being handled now, so this is only meaningful inside a catch
    // block.
    if (const std::type_info* type = abi::__cxa_current_exception_type())
        return readableTypeName(*type);
#endif
    return QStringLiteral("unknown exception");
}

// Lines of the report that the user-interface thread knows now; every step is guarded.
QStringList collectReport(const ExceptionDescription& error, int osError)
{
    service::ErrorReportContext context;
    // The outer guard keeps whatever fields were filled before a throw. The inner guard lets a
    // failing window query or provider still leave the memory line to be collected.
    try {
        context.ClassName = error.ClassName;
        context.Message = error.Message;
        context.LastOsError = osError;
        std::optional<service::ErrorReportContext> window;
        try {
            if (QWidget* active = QApplication::activeWindow())
                context.Form = QString::fromLatin1(active->metaObject()->className());
            if (QWidget* focus = QApplication::focusWidget())
                context.Control = focus->objectName() + QStringLiteral(" | ")
                    + QString::fromLatin1(focus->metaObject()->className());
            if (contextProvider()) {
                window = contextProvider()();
                context.ActivePage = window->ActivePage;
            }
        } catch (...) {
        }
        context.Memory = service::MemoryReportLine(service::ReadMemoryFigures());
        // The image fields come from the provider's answer, outside the inner guard, and are
        // skipped when there was no answer.
        if (window) {
            context.ImageFile = window->ImageFile;
            context.ImageSize = window->ImageSize;
        }
    } catch (...) {
    }
    return service::ErrorReportLines(context);
}

void showReport(const QStringList& lines)
{
    // A report dialog that throws while it is shown leads to a nested report; a fourth level is
    // dropped.
    if (gReportDepth >= kMaxReportDepth)
        return;
    ++gReportDepth;
    try {
        TFormException dialog(QApplication::activeWindow());
        dialog.LoadFromException(lines);
        ExecModal(dialog);
    } catch (...) {
    }
    // Decremented after the catch, so a throw inside the dialog does not leave the depth raised.
    --gReportDepth;
}

void reportInUiThread(const ExceptionDescription& error, int osError)
{
    const QStringList lines = collectReport(error, osError);
    // Queued on qApp with the lines captured by value, so the dialog opens after the handler that
    // threw has returned.
    QMetaObject::invokeMethod(qApp, [lines] { showReport(lines); }, Qt::QueuedConnection);
}

} // namespace

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        ReportCurrentException();
        // The event counts as not handled.
        return false;
    }
}

void TApplication::SetContextProvider(ContextProvider Provider)
{
    contextProvider() = std::move(Provider);
}

void TApplication::ReportCurrentException()
{
    const int osError = lastOsError();
    reportInUiThread(DescribeException(std::current_exception()), osError);
}

ExceptionDescription DescribeException(std::exception_ptr Error)
{
    ExceptionDescription d;
    // A null pointer gives an empty description.
    if (!Error)
        return d;
    try {
        // Rethrown only to inspect it: a std::exception gives its type and what(), and any other
        // type gives only its name, with Message left empty.
        std::rethrow_exception(Error);
    } catch (const std::exception& e) {
        d.ClassName = readableTypeName(typeid(e));
        d.Message = QString::fromUtf8(e.what());
    } catch (...) {
        d.ClassName = currentUnknownTypeName();
    }
    return d;
}

void PostExceptionReport(std::exception_ptr Error)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !Error)
        return;
    // Only the plain description crosses threads. The OS error code is read when the queued call
    // runs in the application's thread, not in the thread that failed.
    ExceptionDescription d = DescribeException(Error);
    QMetaObject::invokeMethod(
        app, [d] { reportInUiThread(d, lastOsError()); }, Qt::QueuedConnection);
}

} // namespace dravik::app
