/*
 * Gives a popup container the attributes of a plain clip and empties it on disposal, last child
 * first.
 */
#include "privacy/elements/TalPopup.h"

#include <vector>

namespace privacy {

const rt::PropertyTable& TalPopup::properties() {
    return rt::PropertyTable::define<TalPopup>("TalPopup", TalEf::clipTable(), nullptr);
}

TalPopup::TalPopup() { properties(); }

void TalPopup::dispose() {
    // A copy is walked, because each removal changes the child list.
    std::vector<rt::DisplayObjectPtr> kids = children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if ((*it)->parent() == this) removeChild(it->get());
}

}  // namespace privacy
