/*
 * Turns an error context into labelled report lines in a fixed order. The application name and
 * version always come first, and every later part appears only when its optional holds a value.
 */
#include "service/ErrorReport.h"

#include "service/ServiceText.h"

namespace dravik::service {

QStringList ErrorReportLines(const ErrorReportContext& C)
{
    QStringList lines;
    lines << QStringLiteral("App: ") + ProductName;
    lines << QStringLiteral("Version: ") + ProgramVersion;
    if (C.ClassName)
        lines << QStringLiteral("Class: ") + *C.ClassName;
    if (C.Message)
        lines << QStringLiteral("Message: ") + *C.Message;
    if (C.LastOsError)
        lines << QStringLiteral("Last OS error: %1").arg(*C.LastOsError);
    if (C.Form)
        lines << QStringLiteral("Form: ") + *C.Form;
    if (C.Control)
        lines << QStringLiteral("Control: ") + *C.Control;
    if (C.ActivePage)
        lines << QStringLiteral("Active page: ") + *C.ActivePage;
    if (C.Memory)
        lines << QStringLiteral("Memory: ") + *C.Memory;
    if (C.ImageFile)
        lines << QStringLiteral("Image file: ") + *C.ImageFile;
    // A present but empty value still gives a line, e.g. "Image dimensions: 0x0", and an empty
    // ImageFile gives "Image file: ".
    if (C.ImageSize)
        lines << QStringLiteral("Image dimensions: %1x%2").arg(C.ImageSize->width()).arg(C.ImageSize->height());
    return lines;
}

} // namespace dravik::service
