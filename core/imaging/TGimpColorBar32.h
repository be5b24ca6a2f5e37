#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "imaging/Bitmap32.h"

namespace dravik::imaging {

enum TGtkOrientation {
    GTK_ORIENTATION_HORIZONTAL,
    GTK_ORIENTATION_VERTICAL,
};

// Paints a 256-entry colour ramp, the bars under the levels sliders.
class TGimpColorBar32 {
public:
    TGimpColorBar32();

    // Set after every horizontal paint: the next horizontal paint then covers only the upper half.
    bool prty_Half_Process() const { return f_Half_Process; }
    void prty_Half_Process(bool v) { f_Half_Process = v; }
    int prty_Channel() const { return f_Channel; }
    // Sets the plain ramp of the channel: 1 red, 2 green, 3 blue, anything else grey.
    void prty_Channel(int channel);
    TGtkOrientation prty_orientation() const { return f_orientation; }
    void prty_orientation(TGtkOrientation o) { f_orientation = o; }

    // Entry i := (red[i], green[i], blue[i]). Nothing happens unless all three have 256 entries.
    void gimp_color_bar_set_buffers(
        std::span<const uint8_t> red, std::span<const uint8_t> green, std::span<const uint8_t> blue);
    // Paints the ramp into a_dest, keeping its alpha; nothing happens for an empty bitmap.
    void gimp_color_bar_expose(Bitmap32& a_dest);

    // Ramp entry i (0..255) as an opaque colour.
    uint32_t entryColor(int i) const;

private:
    bool f_Half_Process = false;
    int f_Channel = 0;
    TGtkOrientation f_orientation = GTK_ORIENTATION_HORIZONTAL;
    std::array<std::array<uint8_t, 3>, 256> f_buf {}; // blue, green, red
};

} // namespace dravik::imaging
