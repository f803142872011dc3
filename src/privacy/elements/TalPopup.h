#pragma once
// The popup container: the current popup's elements are its children. The engine enters
// it in its element table under the name "this"; its attributes are the display
// properties (x, y, scaleX, ...).
#include "privacy/elements/TalEf.h"
#include "runtime/MovieClip.h"

namespace privacy {

class TalPopup : public rt::MovieClip, public IPopupElement {
public:
    TalPopup();
    // Removes every child, topmost first (over a copy of the child list, so a child's own
    // removal handling cannot disturb the loop). The children are not disposed here: the
    // engine disposes the elements of its table first.
    void dispose() override;
    static const rt::PropertyTable& properties();
};

}  // namespace privacy
