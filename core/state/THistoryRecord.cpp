#include "state/THistoryRecord.h"

#include "state/StateHost.h"

namespace dravik::state {

void THistoryRecord::FillFromForm(const StateHost& host)
{
    Data = host.prevParamState();
}

void THistoryRecord::PasteToForm(StateHost& host) const
{
    host.SetFlags(kFlagNoHistory, false, true);
    host.editorStateToForm(Data);
}

} // namespace dravik::state
