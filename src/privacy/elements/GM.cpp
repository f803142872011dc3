/*
 * Turns a colour number or a colour text into the channel multipliers of a display object's colour
 * transform. A text becomes a number in tintColor, setColorHex splits a number into channels, and
 * setColor writes them.
 */
#include "privacy/elements/GM.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "runtime/Value.h"

namespace privacy {

GM::RGB GM::HEXtoRGB(unsigned color) { return {(color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF}; }

// Channel 128 gives (25600 + 255) / 510 = 50, so 0.5; a channel above 255 counts as 255 and gives
// 1.
double GM::colorHex(unsigned channel) {
    // Whole hundredths, halves up, taken in integers so that no binary fraction tips them.
    unsigned hundredths = (std::min(channel, 255u) * 200 + 255) / 510;
    return hundredths / 100.0;
}

void GM::setColor(rt::DisplayObject& obj, unsigned r, unsigned g, unsigned b) {
    // Only the three multipliers are overwritten, so a second tint replaces the first instead of
    // compounding with it.
    rt::ColorTransform ct = obj.colorTransform();
    ct.redMultiplier = colorHex(r);
    ct.greenMultiplier = colorHex(g);
    ct.blueMultiplier = colorHex(b);
    obj.setColorTransform(ct);
}

void GM::setColorHex(rt::DisplayObject& obj, unsigned color) {
    RGB c = HEXtoRGB(color);
    setColor(obj, c.r, c.g, c.b);
}

unsigned GM::tintColor(std::string_view text) {
    std::string t(text);
    if (!t.empty() && t[0] == '#') t = "0x" + t.substr(1);
    return rt::doubleToUint32(rt::stringToNumber(t));
}

}  // namespace privacy
