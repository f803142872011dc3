#pragma once
// Popup elements by the prefix of their name: the text before the first "_" of the element
// name (the whole name when it has none) chooses the class.
//
//   ctrl TalEf, pic TalPicture, vec TalVector, txt TalText, btn TalButton, scroll TalScroll,
//   prtask TalParentsTask, agebtns9 TalAge9Btn, agebtns20 TalAge20Btn
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "privacy/elements/TalEf.h"

namespace privacy {

class ElementFactory {
public:
    static std::string_view prefixOf(std::string_view elementName);
    // A new element of the name's class, carrying the full name as its instance name;
    // nullptr (nothing made) for a prefix that is not in the table.
    static std::shared_ptr<TalEf> make(std::string_view elementName);
    // The class name of a prefix ("" when none), and every prefix in the table.
    static std::string_view classOf(std::string_view prefix);
    static std::vector<std::string_view> prefixes();
};

}  // namespace privacy
