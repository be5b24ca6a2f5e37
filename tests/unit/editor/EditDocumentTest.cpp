// The edit document without any widget: what a change reports and at which stage, what each
// stage costs, values held to their ranges, unset fields resolved, undo and redo as values.
#include <gtest/gtest.h>

#include <vector>

#include "editor/EditDocument.h"
#include "state/EditorParamTable.h"

using namespace dravik;
using editor::EditDocument;
using state::EditorStage;
using state::EditorValue;
using state::RecomputeWork;

namespace {

// Every signal of a document, recorded.
struct Signals {
    explicit Signals(EditDocument& d)
    {
        QObject::connect(&d, &EditDocument::changed, [this](EditorStage s) { changed.push_back(s); });
        QObject::connect(&d, &EditDocument::edited, [this](EditorStage s) { edited.push_back(s); });
    }
    void clear()
    {
        changed.clear();
        edited.clear();
    }
    std::vector<EditorStage> changed, edited;
};

raw::TRAWParameters fileParameters()
{
    raw::TRAWParameters b;
    b.Gamma = 7;
    b.ExposureShift = -3;
    b.WhiteBalanceManualMul = {11, 12, 13};
    b.BlackLevel = 126; // the file's own level, never an offset
    return b;
}

} // namespace

// The table decides where each parameter acts, and the stage decides what runs again.
TEST(EditDocument, TheStageOfAParameterDecidesTheWork)
{
    const RecomputeWork develop {true, true, true}, correct {false, true, true}, crop {false, false, true}, none {};
    struct Case {
        EditorValue value;
        int32_t to;
        EditorStage stage;
        RecomputeWork work;
    };
    const Case cases[] = {
        {EditorValue::Gamma, 40, EditorStage::Development, develop},
        {EditorValue::ExposureShift, -30, EditorStage::Development, develop},
        {EditorValue::NoiseReductionFBDD, 2, EditorStage::Development, develop},
        {EditorValue::NoiseReductionLuminance, 20, EditorStage::Development, develop},
        {EditorValue::BlackLevel, -10, EditorStage::Development, develop},
        {EditorValue::Brightness, 30, EditorStage::Corrections, correct},
        {EditorValue::Contrast, -40, EditorStage::Corrections, correct},
        {EditorValue::Saturation, 10, EditorStage::Corrections, correct},
        {EditorValue::Hue, -90, EditorStage::Corrections, correct},
    };
    for (const Case& c : cases) {
        EditDocument d;
        Signals s(d);
        d.setValue(c.value, c.to);
        EXPECT_EQ(d.value(c.value), c.to);
        EXPECT_EQ(s.edited, std::vector<EditorStage> {c.stage}) << int(c.value);
        EXPECT_EQ(s.changed, std::vector<EditorStage> {c.stage}) << int(c.value);
        EXPECT_EQ(state::StageOf(c.value), c.stage);
        EXPECT_EQ(state::RecomputeFor(c.stage), c.work) << int(c.value);
    }
    // Every row of the table has a stage that changes pixels.
    for (const state::EditorParam& p : state::EditorParams())
        EXPECT_NE(p.Stage, EditorStage::None) << p.Field;

    // The fields outside the table.
    struct Field {
        const char* what;
        void (*change)(state::TEditorParamState&);
        EditorStage stage;
        RecomputeWork work;
    };
    const Field fields[] = {
        {"half size", [](state::TEditorParamState& s) { s.HalfSize = !s.HalfSize; }, EditorStage::Development, develop},
        {"turn", [](state::TEditorParamState& s) { s.FlipRel = 1; }, EditorStage::Development, develop},
        {"white balance", [](state::TEditorParamState& s) { s.WhiteBalance = raw::wbFromCamera; },
         EditorStage::Development, develop},
        {"levels", [](state::TEditorParamState& s) { s.Levels.f_gamma[0] = 1.5; }, EditorStage::Levels, correct},
        {"crop", [](state::TEditorParamState& s) { s.CropRect = {0.1f, 0.1f, 0.9f, 0.9f}; }, EditorStage::Crop, crop},
        {"crop dialog mode", [](state::TEditorParamState& s) { s.CropMode = 1; }, EditorStage::None, none},
    };
    for (const Field& f : fields) {
        EditDocument d;
        Signals s(d);
        state::TEditorParamState next = d.state();
        f.change(next);
        EXPECT_EQ(state::ChangedStage(d.state(), next), f.stage) << f.what;
        d.setState(next);
        EXPECT_EQ(s.changed, std::vector<EditorStage> {f.stage}) << f.what;
        EXPECT_TRUE(s.edited.empty()) << f.what << ": a program change is no user's edit";
        EXPECT_EQ(state::RecomputeFor(f.stage), f.work) << f.what;
    }
    // A development change and a correction together: the earlier stage wins.
    state::TEditorParamState a, b;
    b.Brightness = 5;
    b.Gamma = 5;
    EXPECT_EQ(state::ChangedStage(a, b), EditorStage::Development);
}

TEST(EditDocument, EditsAreHeldToTheRangeAndRepeatsAreSilent)
{
    EditDocument d;
    Signals s(d);
    d.setValue(EditorValue::Hue, 500);
    EXPECT_EQ(d.state().Hue, 180);
    d.setValue(EditorValue::Hue, 180);
    d.setValue(EditorValue::Gamma, -5);
    EXPECT_EQ(d.state().Gamma, 0) << "already 0: nothing changed";
    EXPECT_EQ(s.edited, std::vector<EditorStage> {EditorStage::Corrections});

    // Highlight preservation acts only with an exposure shift: kept, shown, not edited.
    s.clear();
    d.setValue(EditorValue::ExposurePreserveHls, 40);
    EXPECT_EQ(d.state().ExposurePreserveHls, 40);
    EXPECT_EQ(s.changed.size(), 1u);
    EXPECT_TRUE(s.edited.empty());
    d.setValue(EditorValue::ExposureShift, 20);
    d.setValue(EditorValue::ExposurePreserveHls, 50);
    EXPECT_EQ(s.edited.size(), 2u);
}

// The manual white balance keeps its positions while another is chosen; the state carries them
// only for the manual white balance, as the history and the stored files always had it.
TEST(EditDocument, ManualWhiteBalancePositions)
{
    EditDocument d;
    Signals s(d);
    d.setValue(EditorValue::WBRed, 30);
    EXPECT_EQ(d.value(EditorValue::WBRed), 30);
    EXPECT_EQ(d.state().WhiteBalanceManualMul, (raw::TCChannelCorr {}));
    EXPECT_EQ(s.changed, std::vector<EditorStage> {EditorStage::None});
    EXPECT_TRUE(s.edited.empty()) << "the picture does not change";

    d.setWhiteBalance(raw::wbManual);
    EXPECT_EQ(d.state().WhiteBalanceManualMul, (raw::TCChannelCorr {30, 0, 0}));
    d.setValue(EditorValue::WBBlue, -20);
    EXPECT_EQ(d.state().WhiteBalanceManualMul, (raw::TCChannelCorr {30, 0, -20}));
    EXPECT_EQ(s.edited.size(), 2u);

    d.setWhiteBalance(raw::wbFromCamera);
    EXPECT_EQ(d.state().WhiteBalanceManualMul, (raw::TCChannelCorr {}));
    EXPECT_EQ(d.value(EditorValue::WBBlue), -20);
}

// A stored state's unset fields stand for the file's own values, the black-level offset for none.
TEST(EditDocument, SetStateResolvesUnsetFields)
{
    EditDocument d;
    d.setBase(fileParameters());
    state::TEditorParamState stored;
    stored.WhiteBalance = raw::wbManual;
    stored.WhiteBalanceManualMul = {state::kUnsetParam, 50, state::kUnsetParam};
    stored.Gamma = stored.ExposureShift = stored.BlackLevel = state::kUnsetParam;
    d.setState(stored);
    EXPECT_EQ(d.state().Gamma, 7);
    EXPECT_EQ(d.state().ExposureShift, -3);
    EXPECT_EQ(d.state().BlackLevel, 0);
    EXPECT_EQ(d.state().WhiteBalanceManualMul, (raw::TCChannelCorr {11, 50, 13}));
}

TEST(EditDocument, UndoAndRedoRestoreValues)
{
    EditDocument d;
    d.load(d.state());
    EXPECT_FALSE(d.commit()) << "nothing changed: no record";
    d.setValue(EditorValue::Brightness, 30);
    EXPECT_TRUE(d.commit());
    d.setValue(EditorValue::Gamma, 40);
    d.setValue(EditorValue::Hue, 20); // within the same delay: one record for both
    EXPECT_TRUE(d.commit());
    EXPECT_EQ(d.history().Count(), 2);
    const state::TEditorParamState last = d.state();

    Signals s(d);
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.state().Brightness, 30);
    EXPECT_EQ(d.state().Gamma, 0);
    EXPECT_EQ(d.state().Hue, 0);
    EXPECT_EQ(d.committed(), d.state()) << "an undone state needs no record of its own";
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.state().Brightness, 0);
    EXPECT_FALSE(d.undo());
    EXPECT_TRUE(s.edited.empty()) << "the history is no user's edit";
    EXPECT_EQ(s.changed, (std::vector<EditorStage> {EditorStage::Development, EditorStage::Corrections}));

    ASSERT_TRUE(d.redo());
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.state(), last);
    EXPECT_FALSE(d.redo());

    // A change after an undo drops what could have been redone.
    ASSERT_TRUE(d.undo());
    d.setValue(EditorValue::Contrast, 15);
    EXPECT_TRUE(d.commit());
    EXPECT_FALSE(d.history().RedoActive());
    EXPECT_FALSE(d.redo());
    EXPECT_EQ(d.state().Contrast, 15);

    d.load(last);
    EXPECT_EQ(d.history().Count(), 0);
    EXPECT_EQ(d.committed(), last);
}
