#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "raw/TRAWParameters.h"
#include "state/EditorValue.h"
#include "state/ParamStateTypes.h"
#include "state/TEditorParamState.h"

namespace dravik::state {

// Where a parameter acts on the picture, in the order the pipeline runs. What a change costs
// follows from it (RecomputeFor): a development parameter develops the RAW data again, a
// correction runs the corrections on the developed picture, and so on.
enum class EditorStage : uint8_t {
    None,        // stored with the state, changes no pixel (the crop dialog's mode and preset)
    Development, // LibRaw's parameters: white balance, gamma, exposure, noise, black level, size, turn
    Corrections, // brightness and contrast, hue and saturation
    Levels,      // the levels, after the corrections
    Crop,        // the crop frame, last
};

// The tabs of the editor's parameter panel, left to right.
enum class EditorTab : uint8_t { Main, Noise, PostProcessing };

// A captioned group of controls on the parameter panel.
enum class EditorGroup : uint8_t {
    None,          // not on the panel
    WhiteBalance,  // below the three white-balance modes
    GammaExposure,
    NoiseFilter,
    ImpulseNoise,
    BlackLevel,
    Corrections,
};

struct EditorGroupEntry {
    EditorGroup Group;
    EditorTab Tab;
    std::string_view Caption; // UTF-8, the group's heading
};

// The groups in the panel's order; a tab shows its groups in this order, and a group its rows in
// the order of kEditorParams.
inline constexpr EditorGroupEntry kEditorGroups[] = {
    {EditorGroup::WhiteBalance, EditorTab::Main, "Баланс белого:"},
    {EditorGroup::GammaExposure, EditorTab::Main, "Гамма-коррекция и экспозиция:"},
    {EditorGroup::NoiseFilter, EditorTab::Noise, "Подавление шумов:"},
    {EditorGroup::ImpulseNoise, EditorTab::Noise, "Подавление импульсных шумов:"},
    {EditorGroup::BlackLevel, EditorTab::Noise, "Контраст:"},
    {EditorGroup::Corrections, EditorTab::PostProcessing, "Яркость, контраст, насыщенность:"},
};

// How the panel shows a parameter: a track bar with its number field, captioned by a label above
// it or by a coloured swatch beside it; or, when the row has choices, a list of them.
struct EditorPanelRow {
    EditorGroup Group = EditorGroup::None;
    std::string_view Label;   // object name of the caption label or swatch; empty for none
    std::string_view Caption; // UTF-8; empty for a swatch or a label whose text the page sets
    uint32_t Swatch = 0;      // 0xRRGGBB of the swatch; 0 for a caption label
    std::span<const std::string_view> Choices = {}; // UTF-8, one per value from Min
};

inline constexpr std::string_view kNoiseReductionFBDDChoices[] = {
    "Не использовать", "Легкое подавление шумов", "Полное подавление шумов"};

// One integer parameter of the editor: the field of TEditorParamState it fills, the element it is
// stored under, the controls that show it and where the panel puts them, its range and where it
// acts. This table is the one place a parameter is declared: copying, comparing, storing,
// clamping, the editor's panel, the number fields, the command line's option checks and what a
// change recomputes all read it.
struct EditorParam {
    EditorValue Value;
    std::string_view Field;    // field of TEditorParamState
    std::string_view XmlName;  // element of a stored state
    std::string_view Control;  // track bar (or list) object name
    std::string_view SpinEdit; // number field object name; empty when there is none
    EditorPanelRow Panel;
    int32_t Min;
    int32_t Max;
    int32_t Default; // position of the control before anything is loaded
    int32_t Tick;    // tick step of the track bar
    EditorStage Stage;
    // A stored state lacking the element reads it as kUnsetParam, which stands for the file's own
    // value (FileOwn) or for 0; without it the element reads as 0.
    bool MayBeUnset;
    bool FileOwn;
    int32_t& (*Ref)(TEditorParamState&);
    // The decoder's parameter of a development row (null for the others).
    int32_t (*FromRaw)(const raw::TRAWParameters&);
    void (*ToRaw)(raw::TRAWParameters&, int32_t);
};

namespace detail {
using S = TEditorParamState;
using R = raw::TRAWParameters;
} // namespace detail

// clang-format off
inline constexpr EditorParam kEditorParams[] = {
    {EditorValue::WBRed, "WhiteBalanceManualMul.R", "WhiteBalanceManualMul_R", "TrackBarWBRed", "SpinEditRed",
     {EditorGroup::WhiteBalance, "ShapeWBRed", "", 0xE04040},
     -100, 100, 0, 10, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.WhiteBalanceManualMul.R; },
     [](const detail::R& p) { return p.WhiteBalanceManualMul.R; },
     [](detail::R& p, int32_t v) { p.WhiteBalanceManualMul.R = v; }},
    {EditorValue::WBGreen, "WhiteBalanceManualMul.G", "WhiteBalanceManualMul_G", "TrackBarWBGreen", "SpinEditGreen",
     {EditorGroup::WhiteBalance, "ShapeWBGreen", "", 0x40C040},
     -100, 100, 0, 10, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.WhiteBalanceManualMul.G; },
     [](const detail::R& p) { return p.WhiteBalanceManualMul.G; },
     [](detail::R& p, int32_t v) { p.WhiteBalanceManualMul.G = v; }},
    {EditorValue::WBBlue, "WhiteBalanceManualMul.B", "WhiteBalanceManualMul_B", "TrackBarWBBlue", "SpinEditBlue",
     {EditorGroup::WhiteBalance, "ShapeWBBlue", "", 0x4070E0},
     -100, 100, 0, 10, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.WhiteBalanceManualMul.B; },
     [](const detail::R& p) { return p.WhiteBalanceManualMul.B; },
     [](detail::R& p, int32_t v) { p.WhiteBalanceManualMul.B = v; }},
    {EditorValue::Gamma, "Gamma", "Gamma", "TrackBarGamma", "SpinEditGamma",
     {EditorGroup::GammaExposure, "LabelGamma", "Гамма:"},
     0, 100, 0, 5, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.Gamma; },
     [](const detail::R& p) { return p.Gamma; },
     [](detail::R& p, int32_t v) { p.Gamma = v; }},
    {EditorValue::ExposureShift, "ExposureShift", "ExposureShift", "TrackBarExpShift", "SpinEditExpShift",
     {EditorGroup::GammaExposure, "LabelExpCorr", ""},
     -100, 100, 0, 10, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.ExposureShift; },
     [](const detail::R& p) { return p.ExposureShift; },
     [](detail::R& p, int32_t v) { p.ExposureShift = v; }},
    {EditorValue::ExposurePreserveHls, "ExposurePreserveHls", "ExposurePreserveHls", "TrackBarExpPreserveHl",
     "SpinEditExpPreserveHl",
     {EditorGroup::GammaExposure, "LabelExpPreserveHl", "Сохранение деталей в светлых областях:"},
     0, 100, 0, 5, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.ExposurePreserveHls; },
     [](const detail::R& p) { return int32_t(p.ExposurePreserveHls); },
     [](detail::R& p, int32_t v) { p.ExposurePreserveHls = uint8_t(v); }},
    {EditorValue::NoiseReductionFBDD, "NoiseReductionFBDD", "NoiseReductionFBDD", "CB_NoiseReductionFBDD", "",
     {EditorGroup::NoiseFilter, "", "", 0, kNoiseReductionFBDDChoices},
     0, 2, 0, 1, EditorStage::Development, false, false,
     [](detail::S& s) -> int32_t& { return s.NoiseReductionFBDD; },
     [](const detail::R& p) { return int32_t(p.NoiseReductionFBDD); },
     [](detail::R& p, int32_t v) { p.NoiseReductionFBDD = raw::TNoiseReductionFBDD(v); }},
    {EditorValue::NoiseReductionLuminance, "NoiseReductionLuminance", "NoiseReductionLuminance",
     "TrackBarNoiceReductionL", "SpinEditNoiceReductionL",
     {EditorGroup::ImpulseNoise, "LabelNoiceReductionL", "Световой шум:"},
     0, 100, 0, 5, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.NoiseReductionLuminance; },
     [](const detail::R& p) { return int32_t(p.NoiseReductionLuminance); },
     [](detail::R& p, int32_t v) { p.NoiseReductionLuminance = uint8_t(v); }},
    {EditorValue::NoiseReductionColor, "NoiseReductionColor", "NoiseReductionColor", "TrackBarNoiceReductionC",
     "SpinEditNoiceReductionC",
     {EditorGroup::ImpulseNoise, "LabelNoiceReductionC", "Цветовой шум:"},
     0, 100, 0, 5, EditorStage::Development, true, true,
     [](detail::S& s) -> int32_t& { return s.NoiseReductionColor; },
     [](const detail::R& p) { return int32_t(p.NoiseReductionColor); },
     [](detail::R& p, int32_t v) { p.NoiseReductionColor = uint8_t(v); }},
    // An offset to the file's own black level: unset means no offset. The lower end is narrowed
    // to 0 for a file whose own black level is below 100.
    {EditorValue::BlackLevel, "BlackLevel", "BlackLevel", "TrackBarBlackLevel", "SpinEditBlackLevel",
     {EditorGroup::BlackLevel, "LabelBlackLevel", "Уровень черного и контраст:"},
     -100, 100, 0, 10, EditorStage::Development, true, false,
     [](detail::S& s) -> int32_t& { return s.BlackLevel; },
     [](const detail::R&) { return int32_t(0); },
     [](detail::R& p, int32_t v) { p.BlackLevel = v; }},
    {EditorValue::Brightness, "Brightness", "Brightness", "TrackBarBrightness", "SpinEditBrightness",
     {EditorGroup::Corrections, "LabelBrightness", "Яркость:"},
     -100, 100, 0, 10, EditorStage::Corrections, false, false,
     [](detail::S& s) -> int32_t& { return s.Brightness; }, nullptr, nullptr},
    {EditorValue::Contrast, "Contrast", "Contrast", "TrackBarContrast", "SpinEditContrast",
     {EditorGroup::Corrections, "LabelContrast", "Контраст:"},
     -100, 100, 0, 10, EditorStage::Corrections, false, false,
     [](detail::S& s) -> int32_t& { return s.Contrast; }, nullptr, nullptr},
    {EditorValue::Saturation, "Saturation", "Saturation", "TrackBarSaturation", "SpinEditSaturation",
     {EditorGroup::Corrections, "LabelSaturation", "Насыщенность:"},
     -100, 100, 0, 10, EditorStage::Corrections, false, false,
     [](detail::S& s) -> int32_t& { return s.Saturation; }, nullptr, nullptr},
    {EditorValue::Hue, "Hue", "Hue", "TrackBarHue", "SpinEditHue",
     {EditorGroup::Corrections, "LabelHue", "Цветовой тон:"},
     -180, 180, 0, 18, EditorStage::Corrections, false, false,
     [](detail::S& s) -> int32_t& { return s.Hue; }, nullptr, nullptr},
};
// clang-format on

// The entry of one parameter (the table is in EditorValue order).
constexpr const EditorParam& EditorParamOf(EditorValue Value) { return kEditorParams[int(Value)]; }

constexpr std::span<const EditorParam> EditorParams() { return kEditorParams; }

// The entry whose number field or control has this object name; null when none has.
constexpr const EditorParam* FindEditorParam(std::string_view ObjectName)
{
    for (const EditorParam& p : kEditorParams)
        if (p.SpinEdit == ObjectName || p.Control == ObjectName)
            return &p;
    return nullptr;
}

// Value held to the parameter's range.
constexpr int32_t ClampEditorValue(EditorValue Value, int32_t v)
{
    const EditorParam& p = EditorParamOf(Value);
    return v < p.Min ? p.Min : v > p.Max ? p.Max : v;
}

// The field of a state a row fills.
inline int32_t& FieldOf(const EditorParam& p, TEditorParamState& s) { return p.Ref(s); }
inline int32_t FieldOf(const EditorParam& p, const TEditorParamState& s)
{
    return p.Ref(const_cast<TEditorParamState&>(s));
}

// A field as the picture takes it: an unset field stands for the file's own value (base) or 0,
// anything else is held to the row's range.
int32_t EffectiveValue(const EditorParam& p, const TEditorParamState& s, const raw::TRAWParameters& base);

constexpr EditorStage StageOf(EditorValue Value) { return EditorParamOf(Value).Stage; }

// The first stage of the pipeline whose fields differ between two states (None when only fields
// that change no pixel differ, or nothing does). The one place that knows which field acts where,
// the table's rows and the fields outside it alike.
EditorStage ChangedStage(const TEditorParamState& A, const TEditorParamState& B);

// What a change at a stage costs: the stages from it to the end run again.
struct RecomputeWork {
    bool Develop = false; // LibRaw develops the RAW data again
    bool Correct = false; // corrections and levels on the developed picture
    bool Crop = false;    // the crop of the corrected picture

    bool operator==(const RecomputeWork&) const = default;
};
RecomputeWork RecomputeFor(EditorStage Stage);

static_assert([] {
    for (int i = 0; i < int(std::size(kEditorParams)); ++i)
        if (int(kEditorParams[i].Value) != i)
            return false;
    return true;
}(), "kEditorParams must list the parameters in EditorValue order");

static_assert([] {
    for (const EditorParam& p : kEditorParams)
        if (!p.Panel.Choices.empty() && int(p.Panel.Choices.size()) != p.Max - p.Min + 1)
            return false;
    return true;
}(), "a list on the panel offers one choice per value of its range");

} // namespace dravik::state
