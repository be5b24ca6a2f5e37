#include <gtest/gtest.h>

#include "output/SavePreviewState.h"
#include "state/TSaveParamState.h"

using namespace dravik;
using dravik::output::SavePreviewState;

namespace {

state::TSaveParamState withQuality(int quality)
{
    state::TSaveParamState s = state::StandardAutoSaveState();
    s.JpegParamsManual = true;
    s.JpegMnlQuality = quality;
    return s;
}

} // namespace

// A settled change asks for a preview only when the settings differ from the last settled ones
// or the photograph changed since the last preview.
TEST(SavePreviewState, PreviewIsDueForNewSettingsOrAChangedPhotograph)
{
    SavePreviewState p(withQuality(80));
    EXPECT_FALSE(p.Settle(withQuality(80)));
    EXPECT_TRUE(p.Settle(withQuality(70)));
    EXPECT_FALSE(p.Settle(withQuality(70))); // the settled settings follow the last change
    EXPECT_EQ(p.Settled(), withQuality(70));

    p.PhotographChanged();
    EXPECT_TRUE(p.IsStale());
    EXPECT_TRUE(p.Settle(withQuality(70)));
    EXPECT_TRUE(p.Settle(withQuality(70))); // still due until a preview is made
    p.PreviewMade();
    EXPECT_FALSE(p.IsStale());
    EXPECT_FALSE(p.Settle(withQuality(70)));
}

// Only a loaded photograph makes the next preview a first try; any preview ends it.
TEST(SavePreviewState, FirstTryBelongsToALoadedPhotographsFirstPreview)
{
    SavePreviewState p;
    EXPECT_TRUE(p.IsFirstTry());
    p.PreviewMade();
    EXPECT_FALSE(p.IsFirstTry());
    p.PhotographChanged();
    EXPECT_FALSE(p.IsFirstTry());
    p.PhotographLoaded();
    EXPECT_TRUE(p.IsFirstTry());
    EXPECT_TRUE(p.IsStale());
    EXPECT_TRUE(p.Settle(p.Settled()));
}

// A limit the first preview raised is what the preview shows: settling on it asks for nothing.
TEST(SavePreviewState, RaisedLimitBecomesTheSettledSettings)
{
    state::TSaveParamState asked = state::StandardAutoSaveState();
    asked.JpegParamsManual = false;
    asked.JpegLimitSize = 10;
    SavePreviewState p(asked);
    p.PhotographLoaded();
    EXPECT_TRUE(p.Settle(asked));
    state::TSaveParamState raised = asked;
    raised.JpegLimitSize = 345;
    p.PreviewMade(&raised);
    EXPECT_FALSE(p.Settle(raised));
    EXPECT_TRUE(p.Settle(asked));
}
