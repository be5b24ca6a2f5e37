#include "state/EditorStateForms.h"

#include <algorithm>

#include "raw/TPyLibraw.h"
#include "state/EditorParamTable.h"

namespace dravik::state {

namespace {

bool isWhiteBalanceRow(const EditorParam& p)
{
    return p.Value == EditorValue::WBRed || p.Value == EditorValue::WBGreen || p.Value == EditorValue::WBBlue;
}

} // namespace

TEditorParamState ResolveEditorState(const TEditorParamState& s, const raw::TRAWParameters& base)
{
    TEditorParamState r = s;
    for (const EditorParam& p : EditorParams())
        if (FieldOf(p, s) == kUnsetParam)
            FieldOf(p, r) = p.FileOwn && p.FromRaw ? p.FromRaw(base) : 0;
    return r;
}

void EditorStateToRAW(const TEditorParamState& s, raw::TPyLibraw& decoder, bool NoHalfSize)
{
    // Stored states may come from damaged or foreign files: every value is held to the range of
    // its editor control, so nothing reaches LibRaw that the editor could not produce (a gamma of
    // -100 or less would divide by zero in the gamma mapping).
    const raw::TRAWParameters& base = *decoder.BaseRAWParameters();
    raw::TRAWParameters& p = *decoder.RAWParameters();
    p.HalfSize = NoHalfSize ? false : s.HalfSize;
    p.WhiteBalance = raw::TWhiteBalance(std::clamp<int32_t>(s.WhiteBalance, raw::wbAutomatic, raw::wbManual));
    for (const EditorParam& row : EditorParams()) {
        if (!row.ToRaw)
            continue;
        const bool off = isWhiteBalanceRow(row) && s.WhiteBalance != raw::wbManual;
        row.ToRaw(p, off ? 0 : EffectiveValue(row, s, base));
    }
}

} // namespace dravik::state
