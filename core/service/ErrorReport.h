#pragma once

#include <optional>

#include <QSize>
#include <QString>
#include <QStringList>

namespace dravik::service {

// What the program knew when an error reached the top: each part is left out of the report when
// it is not there.
struct ErrorReportContext {
    std::optional<QString> ClassName;  // the exception's type
    std::optional<QString> Message;
    std::optional<int> LastOsError;    // errno (GetLastError on Windows) of the user-interface thread
    std::optional<QString> Form;       // type of the active window
    std::optional<QString> Control;    // "name | type" of the focused control
    std::optional<QString> ActivePage; // the main window's page: PageView, PageEditor, PageSave, PagePrint
    std::optional<QString> Memory;     // MemoryReportLine
    std::optional<QString> ImageFile;  // the editor's current photograph ("" when none is open)
    std::optional<QSize> ImageSize;    // the editor view's bitmap (0x0 when empty)
};

// The report, one item per line: App, Version, Class, Message, Last OS error, Form, Control,
// Active page, Memory, Image file, Image dimensions.
QStringList ErrorReportLines(const ErrorReportContext& Context);

} // namespace dravik::service
