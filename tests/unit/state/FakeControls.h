/*
 * Implements SavePageControls with plain fields, so a test can set the page's state and then read
 * it back along with the order of setter calls in log. Getters only read fields. Each setter
 * stores its value and logs its name, and setValue logs "Value" followed by the numeric SaveValue.
 */
#pragma once

#include <map>
#include <string>
#include <vector>

#include "state/SavePageControls.h"

namespace dravik::state::test {

// The save page as plain values; every setter appends its name to `log`.
class FakeSavePage : public SavePageControls {
public:
    bool isFormatChecked(TImgFormat f) const override { return format == f; }
    void checkFormat(TImgFormat f) override
    {
        format = f;
        log.push_back("Format");
    }
    bool sizeInPixels() const override { return pixels; }
    void setSizeInPixels(bool p) override
    {
        pixels = p;
        log.push_back("SizeMode");
    }
    bool jpegManual() const override { return manual; }
    void setJpegManual(bool m) override
    {
        manual = m;
        log.push_back("JpegMode");
    }
    // Only logs and changes no field, so a test can tell that the click ran apart from any change
    // to manual.
    void jpegManualClick() override { log.push_back("JpegClick"); }
    int32_t value(SaveValue c) const override
    {
        auto it = values.find(c);
        // A value never set reads as 0.
        return it == values.end() ? 0 : it->second;
    }
    void setValue(SaveValue c, int32_t v) override
    {
        values[c] = v;
        log.push_back("Value" + std::to_string(int(c)));
    }
    bool shownImagePortrait() const override { return portrait; }

    // The page starts as JPEG in manual mode, sized otherwise than in pixels, with a landscape
    // image.
    TImgFormat format = ifJPEG;
    bool pixels = false, manual = true, portrait = false;
    std::map<SaveValue, int32_t> values;
    std::vector<std::string> log;
};

} // namespace dravik::state::test
