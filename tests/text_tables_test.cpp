// Checks the text tables in assets/text/ against the format the table reader
// expects: BOM, CR LF line ends, KEY=text entries, the end marker as the last
// line, valid UTF-8, and the keys each catalogue needs.

#include <gtest/gtest.h>

#include <algorithm>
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

namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kEndMarker = "// end of document DO NOT REMOVE THAT LINE";

const std::vector<std::string> kSuffixes = {
    "EN", "UK", "RU", "FR", "AR", "MX", "BR", "PT", "NL", "ZH", "DE", "ES", "IT", "JA",
    "PL", "SV", "TR", "KO", "ARA", "MS", "TH", "DA", "FI", "HU", "NB", "HI", "CS"};

// Every key the game catalogue declares; a table key outside this set is a typo.
const std::set<std::string> kGameKeys = {
    "IDS_TR_GAMENAME", "IDS_TR_BONUS", "IDS_TR_PLAY", "IDS_TR_MORE_GAMES", "IDS_TR_NEXT",
    "IDS_TR_SKIP", "IDS_TR_PLAY_MORE", "IDS_TR_SHOW", "IDS_TR_RESET", "IDS_TR_REPLAY",
    "IDS_TR_PRINT", "IDS_TR_SAVE", "IDS_TR_MORE_GIRL_GAMES", "IDS_TR_HELP", "IDS_TR_MENU",
    "IDS_TR_START", "IDS_TR_TIME", "IDS_TR_SCORE", "IDS_TR_HINT", "IDS_TR_HINTS",
    "IDS_TR_COOKING_GAMES", "IDS_TR_DRESS_UP_GAMES", "IDS_TR_TIMES_UP", "IDS_TR_WELL_DONE",
    "IDS_TR_BACK", "IDS_TR_TRY_AGAIN", "IDS_TR_ON", "IDS_TR_OFF", "IDS_TR_DONE",
    "IDS_TR_PLAY_AGAIN", "IDS_TR_HAPPINESS_BAR", "IDS_TR_RANDOM", "IDS_TR_RATE_US",
    "IDS_TR_RATE_AND_COMMENT", "IDS_TR_RATE_NOW", "IDS_TR_NOT_NOW", "IDS_TR_DO_NOT_ASK_AGAIN",
    "IDS_TR_WALLPAPER_SUCCESS", "IDS_TR_WALLPAPER_SAVED", "IDS_TR_LOADING",
    "IDS_TR_PLEASE_WAIT", "IDS_TR_EXIT_THE_GAME", "IDS_TR_YES", "IDS_TR_NO",
    "IDS_TR_RESUME_THE_GAME", "IDS_TR_LEAVE_THE_GAME", "IDS_TR_TAP_HERE_TO_RESUME",
    "IDS_TR_TAP", "IDS_TR_LEVEL", "IDS_TR_RATE_DO_YOU_LIKE_THIS_GAME", "IDS_TR_RATE_SORRY_TEXT",
    "IDS_TR_RATE_LEAVE_YOUR_MESSAGE", "IDS_TR_CANCEL", "IDS_TR_SEND", "IDS_TR_THANK_YOU",
    "IDS_TR_RATE_US_IF_YOU_LIKE_THIS_GAME", "IDS_TR_RATE_SEND_COMMENT",
    "IDS_TR_RATE_TYPE_YOUR_MESSAGE", "IDS_TR_HISTORY", "IDS_TR_LOAD", "IDS_TR_WALLPAPER",
    "IDS_TR_PHOTO_ALBUM", "IDS_TR_OK", "IDS_TR_CLOSE", "IDS_TR_EASY", "IDS_TR_HARD",
    "IDS_TR_MEDIUM", "IDS_TR_CHOOSE_A_SLOT", "IDS_TR_CONTINUE", "IDS_TR_STORE",
    "IDS_TR_MARKET", "IDS_TR_CHOOSE_AN_IMAGE", "IDS_TR_BACKGROUND", "IDS_TR_FANTASTIC",
    "IDS_TR_FABULOUS", "IDS_TR_GREAT_JOB", "IDS_TR_VERY_GOOD", "IDS_TR_NICE",
    "IDS_TR_AMAZING", "IDS_TR_AWESOME", "IDS_TR_EXCELLENT", "IDS_TR_GREAT_WORK",
    "IDS_TR_VERY_NICE", "IDS_TR_OVERWRITE", "IDS_TR_BEST_SCORE", "IDS_TR_WORLD_RANKING",
    "IDS_TR_RANK", "IDS_TR_NEWBIE", "IDS_TR_ROCKY", "IDS_TR_VETERAN", "IDS_TR_MASTER",
    "IDS_TR_GOD", "IDS_TR_SUPER_GOD", "IDS_TR_AVAILABLE_MINIGAMES", "IDS_TR_CONGRATULATIONS",
    "IDS_TR_GAME_OVER", "IDS_TR_TRASH", "IDS_TR_PAUSE", "IDS_TR_GOAL", "IDS_TR_TARGET",
    "IDS_TR_CHOOSE_MODE", "IDS_TR_CHOOSE_LEVEL", "IDS_TR_CHOOSE_RECIPE", "IDS_TR_TAP_TO_EAT",
    "IDS_TR_VOSKARA_1", "IDS_TR_VOSKARA_2", "IDS_TR_VOSKARA_3", "IDS_TR_VOSKARA_4",
    "IDS_TR_VOSKARA_5", "IDS_TR_VOSKARA_6", "IDS_TR_VOSKARA_7", "IDS_TR_VOSKARA_8",
    "IDS_TR_VOSKARA_9", "IDS_TR_VOSKARA_10", "IDS_TR_VOSKARA_11", "IDS_TR_VOSKARA_12",
    "IDS_TR_VOSKARA_13", "IDS_TR_VOSKARA_14", "IDS_TR_VOSKARA_15", "IDS_TR_VOSKARA_16",
    "IDS_TR_ARCADE_MODE", "IDS_TR_STEP", "IDS_TR_BUY", "IDS_TR_TOTAL_EARNINGS", "IDS_TR_COINS",
    "IDS_TR_SECONDS", "IDS_TR_EARNINGS", "IDS_TR_BUY_TIME", "IDS_TR_DAY", "IDS_TR_NEW_ITEM",
    "IDS_TR_ARE_YOU_SURE", "IDS_TR_GOAL_OF_THE_DAY", "IDS_TR_INSTRUCTIONS", "IDS_TR_WRONG",
    "IDS_TR_COMPLETED", "IDS_TR_COOKING", "IDS_TR_FACTORY", "IDS_TR_DECORATING", "IDS_TR_SHOP",
    "IDS_TR_FREE", "IDS_TR_ARCADE", "IDS_TR_STATS", "IDS_TR_INSTALL", "IDS_TR_PLAY_MODE",
    "IDS_TR_PARTY_MODE", "IDS_TR_LEADERBOARD", "IDS_TR_FAILED", "IDS_TR_BEST_TIME",
    "IDS_TR_CURRENT_TIME", "IDS_TR_NEXT_LEVEL", "IDS_TR_SAVED_SUCCESSFULLY",
    "IDS_TR_WALLPAPER_SUCESSFULLY_SET", "IDS_TR_NOT_ENOUGH_FREE_SPACE_ON_DISK",
    "IDS_TR_COMING_SOON", "IDS_TR_NEW_RECORD", "IDS_TR_GIVE_UP", "IDS_TR_MOVES", "IDS_TR_BEST",
    "IDS_TR_NEW"};

// Keys read by the game or shown in its messages: each game table needs a text.
const std::vector<std::string> kRequiredGameKeys = {
    "IDS_TR_GAMENAME", "IDS_TR_PLAY", "IDS_TR_MORE_GAMES", "IDS_TR_NEXT", "IDS_TR_SHOW",
    "IDS_TR_RESET", "IDS_TR_REPLAY", "IDS_TR_LOADING", "IDS_TR_PLEASE_WAIT", "IDS_TR_RATE_US",
    "IDS_TR_RATE_AND_COMMENT", "IDS_TR_RATE_NOW", "IDS_TR_NOT_NOW", "IDS_TR_DO_NOT_ASK_AGAIN",
    "IDS_TR_SAVED_SUCCESSFULLY", "IDS_TR_WALLPAPER_SUCESSFULLY_SET",
    "IDS_TR_NOT_ENOUGH_FREE_SPACE_ON_DISK", "IDS_TR_WALLPAPER_SAVED", "IDS_TR_PHOTO_ALBUM",
    "IDS_TR_WALLPAPER", "IDS_TR_SAVE", "IDS_TR_LOAD", "IDS_TR_OK", "IDS_TR_YES", "IDS_TR_NO",
    "IDS_TR_EXIT_THE_GAME", "IDS_TR_RESUME_THE_GAME", "IDS_TR_LEAVE_THE_GAME",
    "IDS_TR_TAP_HERE_TO_RESUME", "IDS_TR_CLOSE", "IDS_TR_CANCEL", "IDS_TR_THANK_YOU",
    "IDS_TR_INSTALL", "IDS_TR_NEW"};

const std::set<std::string> kPublisherKeys = {"IDS_TR_NEW", "IDS_TR_INSTALL",
                                              "IDS_TR_MORE_GAMES"};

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
        for (const auto& suffix : kSuffixes) cases.push_back({catalogue, suffix});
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
    void SetUp() override {
        const std::string path = std::string(TARDIMO_SOURCE_ASSETS) + "/text/" +
                                 GetParam().fileName();
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << "cannot open " << path;
        bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(bytes_.empty()) << path << " is empty";
    }

    // Lines of the text after the BOM, split at CR LF, without the empty
    // piece after a final CR LF.
    std::vector<std::string> lines() const {
        std::string_view body(bytes_);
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
    std::map<std::string, std::string> entries() const {
        std::map<std::string, std::string> out;
        for (const auto& line : lines()) {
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

    const std::vector<std::string> required =
        table.isGame() ? kRequiredGameKeys
                       : std::vector<std::string>(kPublisherKeys.begin(), kPublisherKeys.end());
    for (const auto& key : required) {
        const auto it = map.find(key);
        if (it == map.end()) {
            ADD_FAILURE() << "missing " << key;
            continue;
        }
        EXPECT_FALSE(it->second.empty()) << key << " has an empty text";
    }
}

INSTANTIATE_TEST_SUITE_P(AllTables, TextTableTest, ::testing::ValuesIn(allTables()),
                         [](const ::testing::TestParamInfo<TableCase>& info) {
                             return info.param.catalogue + "_" + info.param.suffix;
                         });

}  // namespace
