#pragma once
// The privacy text as the consent server sends it and as the panel keeps it: the clean-up of
// the server's page, the cut to its body, the safe subset of HTML the panel shows, and the
// length-prefixed cache file.
//
// The page is hostile: every step here is one linear pass (or a bounded number of them) with
// no recursion the text can drive, and the shown subset holds no pictures, no scripts, no
// styles and links only to http, https and "event:" addresses.
#include <optional>
#include <string>
#include <string_view>

namespace privacy {

class PolicyText {
public:
    static constexpr int MIN_LENGTH = 3000;  // UTF-16 units of a usable text
    static constexpr int CLEAN_UP_PASSES = 500;
    static constexpr const char* PLEASE_CONNECT = "Please connect to Internet to read our Privacy Rules";
    static constexpr const char* CACHE_FOLDER = "privacyPolicyMarvost";
    static constexpr const char* CACHE_FILE = "privacypolicy.ptx";
    static constexpr const char* AGREE_FILE = "agree.ptx";
    static constexpr const char* PAGE_PATH = "privacy.mobile.html";
    static constexpr std::size_t MAX_PAGE_BYTES = 1u << 20;  // a privacy page is some tens of KiB

    // The clean-up passes: each removes the first two blanks in a row, the first tab, turns
    // the first "<br /><br />" into "<br />" and removes the first "<br />", in that order,
    // each on the text as the step before left it.
    static std::string cleanUp(std::string text, int passes = CLEAN_UP_PASSES);
    // From the first "<body>" (the start when there is none) up to and including the first
    // "</body>" after it (to the end when there is none).
    static std::string cutBody(std::string_view text);
    // The safe subset of the text-field HTML: <b>, <i>, <u>, <font color size>, <br>, <p> and
    // <a href> to http, https and "event:" addresses; headings and list items become bold
    // lines and bullets, whitespace collapses as HTML's does, the contents of scripts, styles,
    // the head and embedded objects are dropped, every other tag is dropped with its text kept.
    static std::string safeSubset(std::string_view html);
    // Whether a link address may be kept.
    static bool allowedLink(std::string_view address);

    // The cache files in the private folder: "privacyPolicyMarvost/" + name.
    static std::string cachePath(const char* file = CACHE_FILE);
    // The empty text when the file does not exist; none when it cannot be read as a
    // length-prefixed text.
    static std::optional<std::string> readCache(const char* file = CACHE_FILE);
    // Replaces the file atomically; false, the earlier file kept, when the text's UTF-8 form is
    // longer than the 16-bit count holds or the write failed.
    static bool writeCache(std::string_view text, const char* file = CACHE_FILE);
};

}  // namespace privacy
