#pragma once

#include <map>
#include <string>
#include <vector>

#include "state/EditorControls.h"
#include "state/SavePageControls.h"

namespace dravik::state::test {

// The editor page as plain values; every setter appends its name to `log`.
class FakeEditorControls : public EditorControls {
public:
    bool quickPreview() const override { return quick; }
    void setQuickPreview(bool on) override
    {
        quick = on;
        log.push_back("QuickPreview");
    }
    bool isWhiteBalanceChecked(raw::TWhiteBalance mode) const override { return wbChecked[mode]; }
    void checkWhiteBalance(raw::TWhiteBalance mode) override
    {
        wbChecked[0] = wbChecked[1] = wbChecked[2] = false;
        wbChecked[mode] = true;
        log.push_back("WBRadio");
    }
    int32_t value(EditorValue c) const override
    {
        auto it = values.find(c);
        return it == values.end() ? 0 : it->second;
    }
    void setValue(EditorValue c, int32_t v) override
    {
        values[c] = v;
        log.push_back("Value" + std::to_string(int(c)));
    }
    imaging::TLevelsParams levelsParams() const override { return levels; }
    void setLevelsParams(const imaging::TLevelsParams& p) override
    {
        levels = p;
        log.push_back("Levels");
    }
    EditorCropFields cropFields() const override { return crop; }
    void setCropFields(const EditorCropFields& f) override
    {
        crop = f;
        log.push_back("Crop");
    }

    bool quick = true;
    bool wbChecked[3] = {true, false, false};
    std::map<EditorValue, int32_t> values;
    imaging::TLevelsParams levels;
    EditorCropFields crop;
    std::vector<std::string> log;
};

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
    void jpegManualClick() override { log.push_back("JpegClick"); }
    int32_t value(SaveValue c) const override
    {
        auto it = values.find(c);
        return it == values.end() ? 0 : it->second;
    }
    void setValue(SaveValue c, int32_t v) override
    {
        values[c] = v;
        log.push_back("Value" + std::to_string(int(c)));
    }
    bool shownImagePortrait() const override { return portrait; }

    TImgFormat format = ifJPEG;
    bool pixels = false, manual = true, portrait = false;
    std::map<SaveValue, int32_t> values;
    std::vector<std::string> log;
};

} // namespace dravik::state::test
