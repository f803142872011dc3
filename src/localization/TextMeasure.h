#pragma once
// Measures texts exactly as a given text field would lay them out (its font, size,
// weight, alignment, wrapping and box), line by line and with a memo: the character-by-
// character wrapping of a fit measures each distinct line once per font size, and a refit
// after a language change measures nothing it has measured before.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rt {
class TextField;
struct TextFormat;
}

namespace localization {

class TextMeasure {
public:
    struct Extent {
        double width = 0;   // widest line
        double height = 0;  // all lines
    };

    TextMeasure();
    ~TextMeasure();

    // The extent `tf` would report for `text` with its current format and box.
    Extent measure(const rt::TextField& tf, std::string_view text);
    // Only the width (cheaper: no height of texts with empty lines).
    double width(const rt::TextField& tf, std::string_view text);
    // The same with the field's layout settings taken once (configKey) for many texts.
    std::string configKey(const rt::TextField& tf) const;
    Extent measure(const rt::TextField& tf, const std::string& config, std::string_view text, bool needHeight = true);

    void clear() { memo_.clear(); }
    std::size_t memoSize() const { return memo_.size(); }

private:
    static rt::TextFormat measuredFormat(const rt::TextField& tf);
    Extent measureWhole(const rt::TextField& tf, const std::string& config, std::string_view text);
    Extent measureMemo(const rt::TextField& tf, const std::string& config, std::string_view text);

    std::unordered_map<std::string, Extent> memo_;
    std::unique_ptr<rt::TextField> scratch_;
    std::string scratchConfig_;
    std::string key_;  // reused buffer
};

}  // namespace localization
