#pragma once

#include <QString>

namespace dravik::output {

// The program's save-file dialog as the image writer needs it. The app implements it with its
// widget toolkit; the core never shows a window itself.
class ISaveFileDialog {
public:
    virtual ~ISaveFileDialog() = default;
    // Shows a modal save dialog that asks before replacing an existing file. filter is pairs
    // of description and pattern separated by "|" (empty: no filter); defaultSuffix is added
    // to a name typed without extension; initialName may be empty. Returns the chosen path,
    // or an empty string when the user cancels.
    virtual QString GetSaveFileName(const QString& title, const QString& filter, const QString& defaultSuffix,
                                    const QString& initialName) = 0;
};

} // namespace dravik::output
