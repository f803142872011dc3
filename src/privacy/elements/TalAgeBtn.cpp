/*
 * Carries an age picker from its first arrival on the stage to its disposal. setUp makes the clip
 * and lets the derived wire attach the buttons, whose handlers change entered_ and then call
 * update. That method derives the age, its validity and the shown text from entered_, so it must
 * follow each change of the text.
 */
#include "privacy/elements/TalAgeBtn.h"

#include <algorithm>

#include "library/PopupElementSymbols.h"
#include "privacy/elements/TalScroll.h"
#include "runtime/Registry.h"
#include "runtime/TextField.h"
#include "runtime/Value.h"

namespace privacy {

TalAgeBtn::TalAgeBtn(const char* symbol) : symbol_(symbol) {
    on(rt::Event::ADDED_TO_STAGE, this, &TalAgeBtn::setUp);
}

void TalAgeBtn::setUp(rt::Event&) {
    // Without the flag, a second arrival on the stage would build a second clip.
    if (setUp_ || disposed()) return;
    setUp_ = true;
    library::definePopupElementSymbols();
    mc = rt::ClassRegistry::createAs<rt::MovieClip>(symbol_);
    // An empty clip stands in for a missing symbol, so wire can look up buttons without meeting a
    // null mc.
    if (!mc) mc = rt::create<rt::MovieClip>();
    mc->name = "mc";
    addChild(mc);
    latestYear_ = TalScroll::currentYear();
    if (!wire()) return;
    yearUser = latestYear_ - adultAge_;
    update();
}

rt::DisplayObjectContainer* TalAgeBtn::labelled(const std::string& name, const std::string& label) {
    auto* b = dynamic_cast<rt::DisplayObjectContainer*>(mc->getChildByName(name));
    if (!b) return nullptr;
    if (auto* txt = b->child<rt::TextField>("txt")) txt->setText(label);
    return b;
}

void TalAgeBtn::update() {
    yearUser = rt::doubleToInt32(rt::stringToNumber(entered_));  // the empty text gives 0
    correctValue = 0;
    // setAgeAdult can lead here before set-up, while mc is still null.
    auto* txt = mc ? mc->child<rt::TextField>("txt_age") : nullptr;
    if (txt) {
        txt->setText(shownAge());
        txt->setTextColor(GREY);
    }
    // Empty text stays grey with correctValue 0; a typed "0" gives the same age but turns red.
    if (entered_.empty()) return;
    if (yearUser < 1 || yearUser > 99) {
        if (txt) txt->setTextColor(RED);
        return;
    }
    correctValue = 1;
}

void TalAgeBtn::setAgeAdult(int age) {
    if (disposed()) return;
    adultAge_ = std::clamp(age, 0, MAX_ADULT_AGE);
    update();
}

void TalAgeBtn::dispose() {
    if (disposed()) return;
    off(rt::Event::ADDED_TO_STAGE, this, &TalAgeBtn::setUp);
    if (mc && mc->parent() == this) removeChild(mc.get());
    mc.reset();
    TalEf::dispose();
}

}  // namespace privacy
