/*
 * Turns an element's name into a new object through one constant table that pairs a prefix with a
 * class name and a maker function. Creation, class lookup and the prefix list all read that table,
 * so a new kind of element needs a row there and its header.
 */
#include "privacy/elements/ElementFactory.h"

#include <array>

#include "privacy/elements/TalAge20Btn.h"
#include "privacy/elements/TalAge9Btn.h"
#include "privacy/elements/TalButton.h"
#include "privacy/elements/TalParentsTask.h"
#include "privacy/elements/TalPicture.h"
#include "privacy/elements/TalScroll.h"
#include "privacy/elements/TalText.h"
#include "privacy/elements/TalVector.h"

namespace privacy {

namespace {

struct Kind {
    std::string_view prefix, className;
    std::shared_ptr<TalEf> (*make)();
};

// Gives each class a maker of the same signature, so that a plain function pointer fits in the
// table.
template <class T> std::shared_ptr<TalEf> makeOf() { return TalEf::create<T>(); }

// The size must match the rows: a larger number would add blank rows whose empty prefix matches
// names such as "_x" and whose maker is null.
constexpr std::array<Kind, 9> KINDS = {{
    {"ctrl", "TalEf", makeOf<TalEf>},
    {"pic", "TalPicture", makeOf<TalPicture>},
    {"vec", "TalVector", makeOf<TalVector>},
    {"txt", "TalText", makeOf<TalText>},
    {"btn", "TalButton", makeOf<TalButton>},
    {"scroll", "TalScroll", makeOf<TalScroll>},
    {"prtask", "TalParentsTask", makeOf<TalParentsTask>},
    {"agebtns9", "TalAge9Btn", makeOf<TalAge9Btn>},
    {"agebtns20", "TalAge20Btn", makeOf<TalAge20Btn>},
}};

// Compares whole prefixes, so "btns" does not find "btn".
const Kind* kindOf(std::string_view prefix) {
    for (const Kind& k : KINDS)
        if (k.prefix == prefix) return &k;
    return nullptr;
}

}  // namespace

std::string_view ElementFactory::prefixOf(std::string_view elementName) {
    // Without an underscore find gives npos, and substr then returns the whole name. The view is
    // valid as long as the caller's text.
    return elementName.substr(0, elementName.find('_'));
}

std::shared_ptr<TalEf> ElementFactory::make(std::string_view elementName) {
    const Kind* k = kindOf(prefixOf(elementName));
    if (!k) return nullptr;
    std::shared_ptr<TalEf> element = k->make();
    element->name = std::string(elementName);
    element->setSymbolName(std::string(k->className));
    return element;
}

std::string_view ElementFactory::classOf(std::string_view prefix) {
    const Kind* k = kindOf(prefix);
    return k ? k->className : std::string_view();
}

std::vector<std::string_view> ElementFactory::prefixes() {
    std::vector<std::string_view> out;
    for (const Kind& k : KINDS) out.push_back(k.prefix);
    return out;
}

}  // namespace privacy
