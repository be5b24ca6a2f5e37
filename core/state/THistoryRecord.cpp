/*
 * Fills a record from the host's previous editor state, and pastes it back after setting the
 * host's ufNoHistory flag.
 */
#include "state/THistoryRecord.h"

#include "state/StateHost.h"

namespace dravik::state {

void THistoryRecord::FillFromForm(const StateHost& host)
{
    Data = host.prevParamState();
}

void THistoryRecord::PasteToForm(StateHost& host) const
{
    host.updateFlags().SetFlags(ufNoHistory, false, true);
    host.editorStateToForm(Data);
}

} // namespace dravik::state
