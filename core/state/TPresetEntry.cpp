/*
 * Each function builds a new string for a standard preset's displayed name or identifier.
 */
#include "state/TPresetEntry.h"

namespace dravik::state {

QString PresetNameAuto() { return QStringLiteral("Авто"); }
QString PresetNameUser() { return QStringLiteral("Пользовательский"); }
QString PresetIdAuto() { return QStringLiteral("__DKDefaultPreset_AUTO"); }
QString PresetIdUser() { return QStringLiteral("__DKDefaultPreset_USER"); }

} // namespace dravik::state
