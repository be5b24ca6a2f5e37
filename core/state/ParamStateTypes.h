#pragma once

#include <cstdint>

namespace dravik::state {

// Which of the two parameter records a preset or a preset list carries.
enum TParamsType : uint8_t { ptEditor = 0, ptSave = 1 };

// Output file format of the save settings.
enum TImgFormat : uint8_t { ifJPEG = 0, ifPNG = 1, ifBMP = 2, ifTIFF = 3 };

// Resampling method of the save settings (list items "Линейный", "Бикубический").
enum TInterpAlg : uint8_t { iaLinear = 0, iaBicubic = 1 };

// An integer field holding this value is not set: the camera's own value (the decoder's base
// parameters) is used instead. It only comes from stored states that lack an element.
constexpr int32_t kUnsetParam = -2147483647; // 0x80000001

} // namespace dravik::state
