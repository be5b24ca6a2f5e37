#pragma once

#include <functional>
#include <span>

#include <QString>
#include <QStringView>

class QObject;
class QWidget;

namespace dravik::app {

class TsKdSpinEdit;

// Which events of a number field its host listens to.
enum SpinEditEvent : unsigned {
    seChange = 1, // TsKdSpinEdit::changed
    seExit = 2,   // TsKdSpinEdit::exited
};

// One number field of the program as designed; every setting not named here is the default.
struct SpinEditDescription {
    const char* name;         // object name, e.g. "SpinEditHue"
    int minValue = 0;
    int maxValue = 0;         // 0 or less: no upper limit
    const char* addChar = ""; // suffix, UTF-8
    bool allowNegative = true;
    int maxLength = 0;        // at most this many characters; 0 for no limit
    const char* text = "0";   // initial text
    unsigned events = seChange;
};

// Every number field of the editor, the save page and the crop dialog.
std::span<const SpinEditDescription> spinEditDescriptions();
// The description of the field with this object name, or nullptr.
const SpinEditDescription* findSpinEditDescription(QStringView name);

// Applies a description to a field: name, limits, suffix, sign, length and initial text, which
// also becomes the last good value.
void applySpinEditDescription(TsKdSpinEdit& edit, const SpinEditDescription& d);
// A new field made from a description, owned by parent.
TsKdSpinEdit* createSpinEdit(const SpinEditDescription& d, QWidget& parent);

// Connects the handlers of the events the description lists (and only those); each handler gets
// the field as its sender. The connections end with context.
void connectSpinEditEvents(TsKdSpinEdit& edit, const SpinEditDescription& d, QObject* context,
    const std::function<void(TsKdSpinEdit*)>& onChange, const std::function<void(TsKdSpinEdit*)>& onExit);

} // namespace dravik::app
