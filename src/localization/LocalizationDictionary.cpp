/*
 * Turns a text table into a key-to-text map and answers lookups from it, then from a second
 * dictionary. readTableAsset and decodeTable yield valid UTF-8 without a byte-order mark, which
 * parseAndFillDic splits into entries. Problems are logged and never thrown by this code.
 */
#include "localization/LocalizationDictionary.h"

#include <glib.h>

#include <fstream>
#include <iterator>
#include <set>

#include "library/Library.h"
#include "runtime/GlibPtr.h"
#include "runtime/Log.h"

namespace localization {

namespace {

std::size_t codePoints(const std::string& s) { return std::size_t(g_utf8_strlen(s.data(), gssize(s.size()))); }

// `s` without its last code point.
std::string dropLastCodePoint(const std::string& s) {
    if (s.empty()) return s;
    const char* end = s.data() + s.size();
    const char* prev = g_utf8_find_prev_char(s.data(), end);
    return prev ? std::string(s.data(), prev) : std::string();
}

void logError(const std::string& what) { rt::log(std::string(LocalizationDictionary::LOG_PREFIX) + what); }

}  // namespace

LocalizationDictionary::LocalizationDictionary() = default;
LocalizationDictionary::~LocalizationDictionary() = default;

std::string LocalizationDictionary::decodeTable(std::string bytes) {
    // Repair comes first because the code point functions used later need valid UTF-8.
    if (!g_utf8_validate(bytes.data(), gssize(bytes.size()), nullptr)) {
        bytes = rt::takeGString(g_utf8_make_valid(bytes.data(), gssize(bytes.size())));
    }
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) bytes.erase(0, 3);
    return bytes;
}

std::string LocalizationDictionary::readTableAsset(const std::string& name) {
    std::ifstream in(library::assetPath("text/" + name + ".txt"), std::ios::binary);
    if (!in) {
        logError("table asset absent: " + name);
        return "";
    }
    return decodeTable(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void LocalizationDictionary::parseAndFillDic(const std::string& text) {
    dic_.clear();
    std::size_t start = 0;
    int lineNo = 0;
    // The bound is inclusive so that a last line without a line feed is still read; start then
    // becomes size + 1 and ends the loop.
    while (start <= text.size()) {
        std::size_t lf = text.find('\n', start);
        std::string line = text.substr(start, lf == std::string::npos ? std::string::npos : lf - start);
        start = lf == std::string::npos ? text.size() + 1 : lf + 1;
        ++lineNo;
        // The count includes the carriage return: "a=b" plus CR has 4 and is skipped, "a=bc" plus
        // CR has 5 and is kept. It also guarantees that line[0] exists.
        if (codePoints(line) <= 4) continue;
        if (line[0] == '/' || line[0] == ' ') continue;
        std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            logError("sign '=' not exist in line:" + std::to_string(lineNo));
            continue;
        }
        // The code point dropped is the carriage return, so table lines, the last one included,
        // must end in CR LF. Splitting at the first '=' lets a text contain more of them.
        std::string value = dropLastCodePoint(line.substr(eq + 1));
        for (char& c : value)
            if (c == '\\') c = '\n';
        // A key that occurs twice keeps its later text.
        dic_[line.substr(0, eq)] = std::move(value);
    }
}

std::optional<std::string> LocalizationDictionary::getTxt(const std::string& key) const {
    auto it = dic_.find(key);
    if (it != dic_.end() && !it->second.empty()) return it->second;
    logError("::getTxt text is absent: " + key);
    // The fallback has no fallback of its own, so this goes one level deep. Its answer is final,
    // even where the key exists here with an empty text.
    if (reserve_) return reserve_->getTxt(key);
    if (it != dic_.end()) return it->second;
    return std::nullopt;
}

void LocalizationDictionary::reserveDictionary(const std::string& assetName) {
    if (!reserve_) reserve_ = std::make_unique<LocalizationDictionary>();
    reserve_->parseAndFillDic(readTableAsset(assetName));
}

void LocalizationDictionary::checkForError(const std::vector<std::string>& keys) const {
    // Each later copy is reported once, against its first occurrence: for a, b, a only index 2
    // logs.
    for (std::size_t i = keys.size(); i-- > 0;) {
        for (std::size_t j = 0; j < i; ++j) {
            if (keys[j] == keys[i]) {
                logError("same constant value: " + keys[j] + " " + keys[i]);
                break;
            }
        }
    }
    for (std::size_t i = keys.size(); i-- > 0;) {
        auto it = dic_.find(keys[i]);
        if (it == dic_.end() || it->second.empty()) logError("text absent for constant: " + keys[i]);
    }
    std::set<std::string> listed(keys.begin(), keys.end());
    for (const auto& [key, text] : dic_)
        if (!listed.count(key)) logError("useless text: " + key);
}

}  // namespace localization
