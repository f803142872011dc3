#pragma once
// What the engine `Localization` needs of its language selector. The selector is made by
// the factory set with Localization::setSelectorFactory; without a factory there is none.
#include <functional>

#include "localization/LocLanguage.h"
#include "runtime/Display.h"

namespace localization {

class LanguageSelector {
public:
    // The engine's language change, called with one of the engine's languages.
    using ChangeLang = std::function<void(const LocLanguage&)>;

    virtual ~LanguageSelector() = default;
    // Adds the button of a language (called for each language in list order).
    virtual void addLang(const LocLanguage& lang) = 0;
    // Shows a language as the chosen one (called after every language change).
    virtual void redrawChosenLang(const LocLanguage& lang) = 0;
    // The selector's display object, placed by the title screen.
    virtual rt::DisplayObjectPtr view() = 0;
    // The engine that made the selector is going away: the selector, which may live on in
    // the display list, calls it no more.
    virtual void engineGone() {}
};

}  // namespace localization
