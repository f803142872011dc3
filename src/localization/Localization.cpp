/*
 * Ties the shared engine to a language selector built by a replaceable factory. The constructor
 * hands the selector a callback into changeLang, and the two hooks pass added and chosen languages
 * back to it. With no factory, or one that returns null, the hooks do nothing.
 */
#include "localization/Localization.h"

#include "runtime/Events.h"

namespace localization {

namespace {

// The function-local static is built on first call, so setting a factory during static
// initialization works in any order.
Localization::SelectorFactory& selectorFactory() {
    static Localization::SelectorFactory factory;
    return factory;
}

}  // namespace

void Localization::setSelectorFactory(SelectorFactory factory) { selectorFactory() = std::move(factory); }

Localization::Localization(int flagColumnNum, const std::string& alignment)
    : LocalizationEngine("[Localization v1.73]", flagColumnNum, alignment) {
    if (!selectorFactory()) return;
    selector_ = selectorFactory()(*this, [this](const LocLanguage& lang) { changeLang(lang); }, flagColumnNum, alignment);
    if (!selector_) return;
    if (auto view = selector_->view()) {
        // Area fields are fitted again with the transform they have on the screen.
        view->addEventListener(rt::Event::ADDED_TO_STAGE, rt::ListenerKey{this, "Localization.redrawAreas"},
                               [this](rt::Event&) { redrawAreas(); });
    }
}

// The change callback and the stage listener both capture this, and the view may outlive the
// engine, so both ties are cut here.
Localization::~Localization() {
    if (selector_) selector_->engineGone();
    if (selector_)
        if (auto view = selector_->view())
            view->removeEventListener(rt::Event::ADDED_TO_STAGE, rt::ListenerKey{this, "Localization.redrawAreas"});
}

rt::DisplayObjectPtr Localization::mcComboBox() {
    redrawTextFieldsText();
    return selector_ ? selector_->view() : nullptr;
}

void Localization::languageAdded(const LocLanguage& lang) {
    if (selector_) selector_->addLang(lang);
}

void Localization::languageChanged(const LocLanguage& lang) {
    if (selector_) selector_->redrawChosenLang(lang);
}

}  // namespace localization
