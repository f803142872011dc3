#pragma once
// The game's localization engine: the shared engine plus the language selector.
#include <functional>
#include <memory>
#include <string>

#include "localization/LanguageSelector.h"
#include "localization/LocalizationEngine.h"

namespace localization {

class Localization : public LocalizationEngine {
public:
    using SelectorFactory = std::function<std::shared_ptr<LanguageSelector>(
        Localization& engine, LanguageSelector::ChangeLang changeLang, int flagColumnNum, const std::string& alignment)>;
    // The maker of the selector for engines made from now on; an empty function: none.
    static void setSelectorFactory(SelectorFactory factory);

    ~Localization() override;

    // Fills every field again, then gives the selector's view (none without a selector).
    rt::DisplayObjectPtr mcComboBox() override;
    LanguageSelector* selector() const { return selector_.get(); }

protected:
    explicit Localization(int flagColumnNum = 3, const std::string& alignment = MENU_ALIGNMENT_CENTER);

    void languageAdded(const LocLanguage& lang) override;
    void languageChanged(const LocLanguage& lang) override;

private:
    std::shared_ptr<LanguageSelector> selector_;
};

}  // namespace localization
