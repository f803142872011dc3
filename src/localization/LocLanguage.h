#pragma once
// One language of a catalogue: its whole table text and how the selector shows it.
// `short` and `long` are C++ keywords, so those two fields carry a trailing underscore.
#include <string>

namespace localization {

class LocLanguage {
public:
    LocLanguage(std::string strFile, std::string iconLabel, std::string shortCode, std::string longName)
        : strFile(std::move(strFile)), iconLabel(std::move(iconLabel)), short_(std::move(shortCode)), long_(std::move(longName)) {}

    const std::string strFile;    // the table text, byte-order mark dropped
    const std::string iconLabel;  // frame label of the flag picture
    const std::string short_;     // two-letter upper-case code ("EN", "AR", ...)
    const std::string long_;      // display name in the selector
};

}  // namespace localization
