/*
 * Starts the shared localization engine under its own label and lets a text field leave the area
 * list, with null ignored.
 */
#include "talvorn/localization/LocalizationTal.h"

#include "runtime/TextField.h"

namespace localization {

LocalizationTal::LocalizationTal(int flagColumnNum, const std::string& alignment)
    : LocalizationEngine("[LocalizationTal v1.73]", flagColumnNum, alignment) {}

LocalizationTal::~LocalizationTal() = default;

void LocalizationTal::removeTextFieldFromRedrawList(const std::shared_ptr<rt::TextField>& tf) {
    if (tf) removeFromAreaList(tf.get());
}

}  // namespace localization
