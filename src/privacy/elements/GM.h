#pragma once
// Colour helpers of the popups: the tint of pictures and button backgrounds.
//
// A tint multiplies the red, green and blue channels of everything the object draws by the
// channels of a colour (each as a multiplier of two decimals, halves up); offsets and alpha
// stay. White art takes the colour; black stays black.
#include <string_view>

#include "runtime/Display.h"

namespace privacy {

class GM {
public:
    struct RGB {
        unsigned r = 0, g = 0, b = 0;
        bool operator==(const RGB&) const = default;
    };
    // Bits 16-23, 8-15 and 0-7 of a colour number.
    static RGB HEXtoRGB(unsigned color);
    // One channel (0-255) as a multiplier: round(channel x 100 / 255) / 100.
    static double colorHex(unsigned channel);
    static void setColor(rt::DisplayObject& obj, unsigned r, unsigned g, unsigned b);
    static void setColorHex(rt::DisplayObject& obj, unsigned color);

    // A tint text of popup data as a colour number: "#" before the digits reads as "0x";
    // the text is then read as an unsigned number (decimal, or hexadecimal after "0x"), and
    // a text that is no number gives 0 (black).
    static unsigned tintColor(std::string_view text);
};

}  // namespace privacy
