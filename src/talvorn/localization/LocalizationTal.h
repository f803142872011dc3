#pragma once
// The publisher components' localization engine: the shared engine without a selector.
#include "localization/LocalizationEngine.h"

namespace localization {

class LocalizationTal : public LocalizationEngine {
public:
    ~LocalizationTal() override;

    // No selector: fills nothing and gives none.
    rt::DisplayObjectPtr mcComboBox() override { return nullptr; }
    // Takes a field out of the area list when it is there (its record stays).
    void removeTextFieldFromRedrawList(const std::shared_ptr<rt::TextField>& tf);

protected:
    explicit LocalizationTal(int flagColumnNum = 3, const std::string& alignment = MENU_ALIGNMENT_CENTER);
};

}  // namespace localization
