// Checks the text tables in assets/text/ against the format the table reader
// expects: BOM, CR LF line ends, KEY=text entries, the end marker as the last
// line, valid UTF-8, and the keys each catalogue needs (from its key list,
// for every language of the language list).

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "localization/LanguageList.h"
#include "localization/LocalizationGAMETITLE.h"
#include "talvorn/localization/LocTALVORN.h"

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kEndMarker = "// end of document DO NOT REMOVE THAT LINE";

// The keys of a catalogue with the given need, from its key list.
template <std::size_t N>
std::vector<std::string> keysWith(const std::array<localization::TextKey, N>& keys,
                                  localization::KeyNeed need) {
    std::vector<std::string> out;
    for (const auto& key : keys)
        if (key.need == need) out.emplace_back(key.name);
    return out;
}

template <std::size_t N>
std::set<std::string> allNames(const std::array<localization::TextKey, N>& keys) {
    std::set<std::string> out;
    for (const auto& key : keys) out.emplace(key.name);
    return out;
}

// Every key the game catalogue declares; a table key outside this set is a typo.
const std::set<std::string> kGameKeys = allNames(localization::LocalizationGAMETITLE::KEYS);

// Keys read by the game or shown in its messages: each game table needs a text.
const std::vector<std::string> kRequiredGameKeys =
    keysWith(localization::LocalizationGAMETITLE::KEYS, localization::KeyNeed::required);

const std::set<std::string> kPublisherKeys = allNames(localization::LocTALVORN::KEYS);
const std::vector<std::string> kRequiredPublisherKeys =
    keysWith(localization::LocTALVORN::KEYS, localization::KeyNeed::required);

struct TableCase {
    std::string catalogue;  // "LocalizationGAMETITLE" or "LocTALVORN"
    std::string suffix;
    bool isGame() const { return catalogue == "LocalizationGAMETITLE"; }
    std::string fileName() const { return catalogue + "_" + suffix + ".txt"; }
};

void PrintTo(const TableCase& table, std::ostream* os) { *os << table.fileName(); }

std::vector<TableCase> allTables() {
    std::vector<TableCase> cases;
    for (const char* catalogue : {"LocalizationGAMETITLE", "LocTALVORN"})
        for (const auto& row : localization::LANGUAGE_LIST) cases.push_back({catalogue, row.suffix});
    return cases;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
// Answers the byte offset of the first bad sequence, or npos.
std::size_t firstInvalidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b0 = static_cast<unsigned char>(s[i]);
        std::size_t len = 0;
        char32_t cp = 0;
        if (b0 < 0x80) {
            ++i;
            continue;
        } else if ((b0 & 0xE0) == 0xC0) {
            len = 2;
            cp = b0 & 0x1F;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3;
            cp = b0 & 0x0F;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4;
            cp = b0 & 0x07;
        } else {
            return i;
        }
        if (i + len > s.size()) return i;
        for (std::size_t k = 1; k < len; ++k) {
            const auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (b & 0x3F);
        }
        const char32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::string_view::npos;
}

class TextTableTest : public ::testing::TestWithParam<TableCase> {
protected:
    void SetUp() override { read(GetParam(), bytes_); }

    static void read(const TableCase& table, std::string& bytes) {
        const std::string path = std::string(TARDIMO_SOURCE_ASSETS) + "/text/" + table.fileName();
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "cannot open " << path;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes.empty()) << path << " is empty";
    }

    std::vector<std::string> lines() const { return linesOf(bytes_); }
    std::map<std::string, std::string> entries() const { return entriesOf(bytes_); }

    // Lines of the text after the BOM, split at CR LF, without the empty
    // piece after a final CR LF.
    static std::vector<std::string> linesOf(std::string_view bytes) {
        std::string_view body(bytes);
        if (body.starts_with(kBom)) body.remove_prefix(kBom.size());
        std::vector<std::string> out;
        std::size_t pos = 0;
        while (pos <= body.size()) {
            const std::size_t end = body.find("\r\n", pos);
            if (end == std::string_view::npos) {
                if (pos < body.size()) out.emplace_back(body.substr(pos));
                break;
            }
            out.emplace_back(body.substr(pos, end - pos));
            pos = end + 2;
        }
        return out;
    }

    static bool isComment(const std::string& line) {
        return !line.empty() && (line[0] == '/' || line[0] == ' ');
    }

    // Entries as the reader sees them; duplicates are reported as failures.
    static std::map<std::string, std::string> entriesOf(std::string_view bytes) {
        std::map<std::string, std::string> out;
        for (const auto& line : linesOf(bytes)) {
            if (line == kEndMarker || isComment(line)) continue;
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string key = line.substr(0, eq);
            EXPECT_TRUE(out.emplace(key, line.substr(eq + 1)).second)
                << "key " << key << " occurs twice";
        }
        return out;
    }

    std::string bytes_;
};

TEST_P(TextTableTest, IsValidUtf8WithByteOrderMark) {
    EXPECT_TRUE(std::string_view(bytes_).starts_with(kBom)) << "no UTF-8 byte-order mark";
    const auto bad = firstInvalidUtf8(bytes_);
    EXPECT_EQ(bad, std::string_view::npos) << "invalid UTF-8 at byte " << bad;
    // A second BOM would end up inside the first key or a text.
    EXPECT_EQ(bytes_.find(kBom, kBom.size()), std::string::npos) << "stray byte-order mark";
}

TEST_P(TextTableTest, EveryLineEndsWithCrLf) {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        if (bytes_[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes_[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (bytes_[i] == '\r') {
            EXPECT_TRUE(i + 1 < bytes_.size() && bytes_[i + 1] == '\n')
                << "bare CR at byte " << i;
        }
    }
}

TEST_P(TextTableTest, EndsWithEndMarkerAfterCrLf) {
    const auto all = lines();
    ASSERT_GE(all.size(), 2u);
    EXPECT_EQ(all.back(), kEndMarker);
    // The marker must follow a CR LF so that the last entry keeps its text.
    std::string_view body(bytes_);
    const auto at = body.rfind(kEndMarker);
    ASSERT_NE(at, std::string_view::npos);
    ASSERT_GE(at, 2u);
    EXPECT_EQ(body.substr(at - 2, 2), "\r\n");
    EXPECT_TRUE(body.ends_with(kEndMarker) || body.ends_with(std::string(kEndMarker) + "\r\n"));
}

TEST_P(TextTableTest, EntryLinesAreReadable) {
    const auto all = lines();
    for (std::size_t n = 0; n < all.size(); ++n) {
        const auto& line = all[n];
        if (line == kEndMarker || isComment(line)) continue;
        const auto eq = line.find('=');
        EXPECT_NE(eq, std::string::npos) << "line " << n + 1 << " has no '=': " << line;
        // The reader counts the CR and skips lines of four characters or fewer.
        EXPECT_GT(line.size() + 1, 4u) << "line " << n + 1 << " is too short: " << line;
        if (eq == std::string::npos) continue;
        EXPECT_GT(eq, 0u) << "line " << n + 1 << " has an empty key";
        const std::string text = line.substr(eq + 1);
        // Spaces at the ends belong to the text; in these tables they are slips.
        if (!text.empty()) {
            EXPECT_NE(text.front(), ' ') << "line " << n + 1 << " text starts with a space";
            EXPECT_NE(text.back(), ' ') << "line " << n + 1 << " text ends with a space";
        }
    }
}

TEST_P(TextTableTest, CarriesItsCataloguesKeys) {
    const auto map = entries();
    const auto& table = GetParam();
    const std::set<std::string>& declared = table.isGame() ? kGameKeys : kPublisherKeys;
    for (const auto& [key, text] : map)
        EXPECT_TRUE(declared.count(key)) << "key " << key << " is not declared";

    const std::vector<std::string>& required =
        table.isGame() ? kRequiredGameKeys : kRequiredPublisherKeys;
    for (const auto& key : required) {
        const auto it = map.find(key);
        if (it == map.end()) {
            ADD_FAILURE() << "missing " << key;
            continue;
        }
        EXPECT_FALSE(it->second.empty()) << key << " has an empty text";
    }
}

// A key the English table carries and another table lacks shows the fallback's
// English in that language; a key only another table carries is never shown
// in English. Every table of a catalogue carries the English table's keys.
TEST_P(TextTableTest, CarriesTheSameKeysAsItsEnglishTable) {
    const auto& table = GetParam();
    std::string english;
    read({table.catalogue, localization::LANGUAGE_LIST[0].suffix}, english);
    std::set<std::string> expected, carried;
    for (const auto& [key, text] : entriesOf(english)) expected.insert(key);
    for (const auto& [key, text] : entries()) carried.insert(key);
    for (const auto& key : expected)
        EXPECT_TRUE(carried.count(key)) << "missing " << key;
    for (const auto& key : carried)
        EXPECT_TRUE(expected.count(key)) << key << " is not in the English table";
}

INSTANTIATE_TEST_SUITE_P(AllTables, TextTableTest, ::testing::ValuesIn(allTables()),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             return info.param.catalogue + "_" + info.param.suffix;
                         });

}  // namespace
