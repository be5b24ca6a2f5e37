#include "SpinEditDescription.h"

#include <array>
#include <memory>

#include "TsKdSpinEdit.h"
#include "state/EditorParamTable.h"

namespace dravik::app {

namespace {

constexpr unsigned kChangeExit = seChange | seExit;

using state::EditorValue;

// The number field beside an editor track bar: its name and range from the parameter table;
// a sign only where the range has negative values (the others take digits only).
constexpr SpinEditDescription editorField(EditorValue v)
{
    const state::EditorParam& p = state::EditorParamOf(v);
    return {p.SpinEdit.data(), p.Min, p.Max, "", p.Min < 0, 0, "0", seChange};
}

// name, min, max, suffix, sign allowed, max length, text, events
constexpr SpinEditDescription kOtherFields[] = {
    // Save page.
    {"SpinEditJPEGSmooth", 0, 100, "%", false, 4, "0%", seChange},
    {"SpinEditJPEGQuality", 10, 100, "%", false, 4, "80%", seChange},
    {"SpinEditJPEGSizeKB", 1, 99999, " КБ", false, 8, "2048 КБ", seExit},
    {"SpinEditPixelsW", 0, 99999, "", false, 4, "300", seExit},
    {"SpinEditPixelsH", 0, 99999, "", false, 4, "300", seExit},
    {"SpinEditSizePercent", 1, 100, "%", false, 4, "100%", seChange},
    // Crop dialog: the maxima are the image's width and height, set when the dialog is made.
    {"SpinEditW", 0, 0, "", true, 0, "0", kChangeExit},
    {"SpinEditH", 0, 0, "", true, 0, "0", kChangeExit},
};

// Every field: the editor's number fields, one for each parameter of the table that has one,
// then the others.
constexpr size_t kEditorFieldCount = [] {
    size_t n = 0;
    for (const state::EditorParam& p : state::EditorParams())
        n += p.SpinEdit.empty() ? 0 : 1;
    return n;
}();
constexpr auto kDescriptions = [] {
    std::array<SpinEditDescription, kEditorFieldCount + std::size(kOtherFields)> all {};
    size_t n = 0;
    for (const state::EditorParam& p : state::EditorParams())
        if (!p.SpinEdit.empty())
            all[n++] = editorField(p.Value);
    for (const SpinEditDescription& d : kOtherFields)
        all[n++] = d;
    return all;
}();

} // namespace

std::span<const SpinEditDescription> spinEditDescriptions()
{
    return kDescriptions;
}

const SpinEditDescription* findSpinEditDescription(QStringView name)
{
    for (const SpinEditDescription& d : kDescriptions) {
        if (name == QLatin1StringView(d.name))
            return &d;
    }
    return nullptr;
}

void applySpinEditDescription(TsKdSpinEdit& edit, const SpinEditDescription& d)
{
    edit.setObjectName(QString::fromUtf8(d.name));
    edit.SetMinValue(d.minValue);
    edit.SetMaxValue(d.maxValue);
    edit.SetAllowNegative(d.allowNegative);
    edit.SetAddChar(QString::fromUtf8(d.addChar));
    edit.SetMaxLength(d.maxLength > 0 ? d.maxLength : 32767);
    edit.SetText(QString::fromUtf8(d.text));
    edit.GetValue(); // the initial text becomes the last good value
}

TsKdSpinEdit* createSpinEdit(const SpinEditDescription& d, QWidget& parent)
{
    auto edit = std::make_unique<TsKdSpinEdit>(&parent);
    applySpinEditDescription(*edit, d);
    return edit.release(); // owned by parent from here on
}

void connectSpinEditEvents(TsKdSpinEdit& edit, const SpinEditDescription& d, QObject* context,
    const std::function<void(TsKdSpinEdit*)>& onChange, const std::function<void(TsKdSpinEdit*)>& onExit)
{
    TsKdSpinEdit* sender = &edit;
    if ((d.events & seChange) && onChange)
        QObject::connect(&edit, &TsKdSpinEdit::changed, context, [sender, onChange] { onChange(sender); });
    if ((d.events & seExit) && onExit)
        QObject::connect(&edit, &TsKdSpinEdit::exited, context, [sender, onExit] { onExit(sender); });
}

} // namespace dravik::app
