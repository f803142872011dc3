#include "localization/TextMeasure.h"

#include <algorithm>
#include <cstdio>

#include "runtime/TextField.h"

namespace localization {

namespace {

constexpr std::size_t MEMO_LIMIT = 50000;

void appendReal(std::string& out, double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%a|", v);
    out += buf;
}

// Separators after which Pango starts a new paragraph or line, other than LF.
bool hasOtherBreaks(std::string_view s) {
    return s.find('\r') != std::string_view::npos || s.find("\xE2\x80\xA8") != std::string_view::npos ||
           s.find("\xE2\x80\xA9") != std::string_view::npos || s.find("\xC2\x85") != std::string_view::npos;
}

}  // namespace

TextMeasure::TextMeasure() : scratch_(std::make_unique<rt::TextField>()) {}
TextMeasure::~TextMeasure() = default;

// Fields that do not wrap never break their lines, so their alignment moves lines but
// changes no width or height: they are measured as left-aligned, in one layout pass.
rt::TextFormat TextMeasure::measuredFormat(const rt::TextField& tf) {
    rt::TextFormat f = tf.getTextFormat();
    if (!tf.wordWrap) f.align = "left";
    return f;
}

std::string TextMeasure::configKey(const rt::TextField& tf) const {
    rt::TextFormat f = measuredFormat(tf);
    std::string k = f.font.value_or(rt::DEFAULT_FONT);
    k += '|';
    appendReal(k, f.size.value_or(12));
    k += f.bold.value_or(false) ? 'B' : 'n';
    k += f.underline.value_or(false) ? 'U' : 'n';
    k += f.align.value_or("left");
    k += '|';
    if (tf.wordWrap) appendReal(k, tf.boxWidth());  // the wrapping width
    k += '\x1f';
    return k;
}

TextMeasure::Extent TextMeasure::measureWhole(const rt::TextField& tf, const std::string& config, std::string_view text) {
    if (config != scratchConfig_) {
        scratch_->setTextFormat(measuredFormat(tf));
        scratch_->wordWrap = tf.wordWrap;
        scratch_->setBoxSize(tf.boxWidth(), tf.boxHeight());
        scratchConfig_ = config;
    }
    scratch_->setText(std::string(text));
    return {scratch_->textWidth(), scratch_->textHeight()};
}

TextMeasure::Extent TextMeasure::measureMemo(const rt::TextField& tf, const std::string& config, std::string_view text) {
    key_.assign(config);
    key_.append(text);
    auto it = memo_.find(key_);
    if (it != memo_.end()) return it->second;
    Extent e = measureWhole(tf, config, text);
    if (memo_.size() >= MEMO_LIMIT) memo_.clear();
    memo_.emplace(key_, e);
    return e;
}

// A text's lines are laid out independently: its width is the widest line's and its height
// the sum of the lines' heights. An empty line has no width; its height is found by
// measuring the whole text.
TextMeasure::Extent TextMeasure::measure(const rt::TextField& tf, const std::string& config, std::string_view text,
                                         bool needHeight) {
    if (text.empty()) return {};
    if (hasOtherBreaks(text)) return measureMemo(tf, config, text);
    Extent total;
    bool emptyLine = false;
    std::size_t start = 0;
    while (true) {
        std::size_t lf = text.find('\n', start);
        std::string_view line = text.substr(start, lf == std::string_view::npos ? std::string_view::npos : lf - start);
        if (line.empty()) {
            emptyLine = true;
        } else {
            Extent e = measureMemo(tf, config, line);
            total.width = std::max(total.width, e.width);
            total.height += e.height;
        }
        if (lf == std::string_view::npos) break;
        start = lf + 1;
    }
    if (emptyLine && needHeight) total.height = measureMemo(tf, config, text).height;
    return total;
}

TextMeasure::Extent TextMeasure::measure(const rt::TextField& tf, std::string_view text) {
    return measure(tf, configKey(tf), text, true);
}

double TextMeasure::width(const rt::TextField& tf, std::string_view text) {
    return measure(tf, configKey(tf), text, false).width;
}

}  // namespace localization
