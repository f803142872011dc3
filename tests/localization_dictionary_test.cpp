// Text tables: parsing with its quirks, lookup with the US-English fallback and its log
// lines, the consistency check, and the game catalogue's single instance.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include <glib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "localization/LocalizationDictionary.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Storage.h"
#include "talvorn/localization/LocTALVORN.h"

namespace fs = std::filesystem;
using localization::LocalizationDictionary;

namespace {

// The using-declarations re-export base members as public, so the tests can feed the parser a
// string and compare the whole map. Nothing is overridden.
class Probe : public LocalizationDictionary {
public:
    using LocalizationDictionary::checkForError;
    using LocalizationDictionary::entries;
    using LocalizationDictionary::parseAndFillDic;
    using LocalizationDictionary::reserveDictionary;
};

const std::string kBom = "\xEF\xBB\xBF";

TEST(LocalizationTables, ParsingFollowsTheTableFormatAndItsQuirks) {
    struct Case {
        const char* name;
        std::string table;  // as read from the asset (byte-order mark already dropped)
        std::map<std::string, std::string> entries;
        std::vector<std::string> logs;
    };
    const std::vector<Case> cases = {
        {"CR LF lines", "IDS_A=Play\r\nIDS_B=More games\r\n// end of document DO NOT REMOVE THAT LINE",
         {{"IDS_A", "Play"}, {"IDS_B", "More games"}}, {}},
        {"LF-only lines and a last line without an end lose their last character",
         "IDS_A=Play\nIDS_B=café", {{"IDS_A", "Pla"}, {"IDS_B", "caf"}}, {}},
        {"4 characters with the CR are skipped, 5 are not", "A=b\r\nAB=c\r\nA=é\r\n", {{"AB", "c"}}, {}},
        {"the key ends at the first =", "IDS_EQ=a=b = c\r\n", {{"IDS_EQ", "a=b = c"}}, {}},
        {"a backslash is a line break", "IDS_BR=one\\two\\\\three\r\n", {{"IDS_BR", "one\ntwo\n\nthree"}}, {}},
        {"comments start with / or a space", "/IDS_C=x\r\n IDS_D=y\r\n// note\r\nIDS_E=z\r\n", {{"IDS_E", "z"}}, {}},
        {"later lines win", "IDS_A=first\r\nIDS_A=second\r\n", {{"IDS_A", "second"}}, {}},
        {"spaces belong to keys and texts", "IDS_A = padded \r\n", {{"IDS_A ", " padded "}}, {}},
        {"an empty text is stored", "IDS_EMPTY=\r\n", {{"IDS_EMPTY", ""}}, {}},
        {"lines without = are logged with their number", "IDS_A=x\r\nno sign here\r\n\r\nIDS_B=y\r\nstill none\r\n",
         {{"IDS_A", "x"}, {"IDS_B", "y"}},
         {"[!!!LOCALISATION ERROR!!!] sign '=' not exist in line:2",
          "[!!!LOCALISATION ERROR!!!] sign '=' not exist in line:5"}},
        {"non-Latin texts keep every code point but the last", "IDS_RU=Играть\r\nIDS_JA=もっとゲーム\n",
         {{"IDS_RU", "Играть"}, {"IDS_JA", "もっとゲー"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe dic;
        rt::LogCapture log;
        dic.parseAndFillDic(c.table);
        EXPECT_EQ(c.entries, dic.entries());
        EXPECT_EQ(c.logs, log.lines());
    }
}

TEST(LocalizationTables, ReparsingReplacesEveryEntry) {
    Probe dic;
    dic.parseAndFillDic("IDS_A=one\r\nIDS_B=two\r\n");
    // The second parse starts from an empty map: IDS_A and IDS_B must be gone, not merged with
    // IDS_C.
    dic.parseAndFillDic("IDS_C=three\r\n");
    EXPECT_EQ((std::map<std::string, std::string>{{"IDS_C", "three"}}), dic.entries());
}

TEST(LocalizationTables, ReadingATableDropsTheByteOrderMark) {
    Probe dic;
    dic.parseAndFillDic(LocalizationDictionary::decodeTable(kBom + "IDS_FIRST=first\r\nIDS_B=b\r\n"));
    // Had the mark stayed, it would have become part of the first key and this lookup would miss.
    EXPECT_EQ("first", dic.getTxt("IDS_FIRST"));
    // Invalid bytes do not reach the map as broken UTF-8.
    std::string decoded = LocalizationDictionary::decodeTable("IDS_X=a\xFF" "b\r\n");
    // The literal above is split after \xFF because the hex escape would otherwise swallow the
    // following b as another digit. The length -1 makes GLib check up to the terminating zero.
    EXPECT_TRUE(g_utf8_validate(decoded.c_str(), -1, nullptr));
}

class LocalizationLookup : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = makeTempDir("loc_dic_");
        fs::create_directories(base_ / "text");
        // Binary mode keeps the CR LF pairs as written, since the parser depends on them. The
        // stream is a temporary, so the file is closed at the end of this statement.
        std::ofstream(base_ / "text" / "Fallback_EN.txt", std::ios::binary)
            << kBom << "IDS_BOTH=us both\r\nIDS_US=us only\r\nIDS_EMPTY_HERE=us text\r\nIDS_EMPTY_BOTH=\r\n";
        // The value is copied because the pointer from getenv may not survive the setenv that
        // follows. The optional tells an unset variable from an empty one.
        if (const char* prev = std::getenv("TARDIMO_ASSETS")) previous_ = prev;
        ::setenv("TARDIMO_ASSETS", base_.c_str(), 1);
    }
    void TearDown() override {
        if (previous_) ::setenv("TARDIMO_ASSETS", previous_->c_str(), 1);
        else ::unsetenv("TARDIMO_ASSETS");
        std::error_code ec;
        fs::remove_all(base_, ec);
    }
    fs::path base_;
    std::optional<std::string> previous_;
};

TEST_F(LocalizationLookup, MissingTextsFallBackToTheFirstTableWithLogLines) {
    const std::string absent = "[!!!LOCALISATION ERROR!!!] ::getTxt text is absent: ";
    struct Case {
        const char* key;
        bool withFallback;
        std::optional<std::string> answer;
        int logLines;
    };
    // One line is logged when the dictionary's own table has no text or an empty one, and a second
    // when the same holds for the fallback. IDS_EMPTY_BOTH is absent here and empty in the
    // fallback, so it logs twice but still answers with the empty text; IDS_NOWHERE, in neither
    // table, gives no value.
    const Case cases[] = {
        {"IDS_BOTH", true, "de both", 0},
        {"IDS_US", true, "us only", 1},
        {"IDS_EMPTY_HERE", true, "us text", 1},
        {"IDS_EMPTY_BOTH", true, "", 2},
        {"IDS_NOWHERE", true, std::nullopt, 2},
        {"IDS_BOTH", false, "de both", 0},
        {"IDS_EMPTY_HERE", false, "", 1},
        {"IDS_US", false, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.withFallback ? " with fallback" : " alone"));
        Probe dic;
        dic.parseAndFillDic("IDS_BOTH=de both\r\nIDS_EMPTY_HERE=\r\n");
        // The fallback is loaded before the capture starts, so the count below covers the lookup
        // alone.
        if (c.withFallback) dic.reserveDictionary("Fallback_EN");
        rt::LogCapture log;
        EXPECT_EQ(c.answer, dic.getTxt(c.key));
        // Parentheses pick the constructor that takes a count and a value: logLines copies of one
        // message, as both lookups name the same key.
        EXPECT_EQ(std::vector<std::string>(std::size_t(c.logLines), absent + c.key), log.lines());
    }
}

TEST_F(LocalizationLookup, AnAbsentTableIsLoggedAndReadAsEmpty) {
    rt::LogCapture log;
    EXPECT_EQ("", LocalizationDictionary::readTableAsset("Nothing_EN"));
    EXPECT_TRUE(log.contains("[!!!LOCALISATION ERROR!!!] "));
    // Sixteen characters are exactly "IDS_BOTH=us both", so this also shows that the mark is gone
    // from the start of what was read.
    EXPECT_EQ("IDS_BOTH=us both", LocalizationDictionary::readTableAsset("Fallback_EN").substr(0, 16));
}

TEST(LocalizationTables, TheConsistencyCheckReportsDuplicatesGapsAndUselessTexts) {
    Probe dic;
    dic.parseAndFillDic("IDS_A=a\r\nIDS_EMPTY=\r\nIDS_EXTRA=x\r\n");
    rt::LogCapture log;
    // Three uses of IDS_A give two lines, one for each repeat after the first. An empty text
    // counts as absent, so IDS_EMPTY is reported like the missing IDS_B. The order is part of the
    // check: duplicates, then gaps, with IDS_EMPTY ahead of IDS_B although the list names it
    // later, then texts no constant uses.
    dic.checkForError({"IDS_A", "IDS_B", "IDS_A", "IDS_EMPTY", "IDS_A"});
    const std::string p = "[!!!LOCALISATION ERROR!!!] ";
    EXPECT_EQ((std::vector<std::string>{
                  p + "same constant value: IDS_A IDS_A",
                  p + "same constant value: IDS_A IDS_A",
                  p + "text absent for constant: IDS_EMPTY",
                  p + "text absent for constant: IDS_B",
                  p + "useless text: IDS_EXTRA",
              }),
              log.lines());
}

// ---- the catalogues with the game's own tables ----

class LocalizationCatalogues : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = makeTempDir("loc_cat_");
        rt::setDataRoot(root_);
        rt::LocalStore::resetAllForTests();
        // The catalogues are process-wide objects, so they are dropped before a test and again
        // after it; one left over would carry an earlier language choice along.
        localization::LocalizationGAMETITLE::resetForTests();
        localization::LocTALVORN::resetForTests();
    }
    void TearDown() override {
        localization::LocalizationGAMETITLE::resetForTests();
        localization::LocTALVORN::resetForTests();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path root_;
};

TEST_F(LocalizationCatalogues, TheGameCatalogueIsOneObjectByEveryRoad) {
    using localization::LocalizationGAMETITLE;
    // Opened before the first request, because the version line is written while the catalogue is
    // built.
    rt::LogCapture log;
    auto viaInstance = LocalizationGAMETITLE::instance();
    auto viaIns = LocalizationGAMETITLE::INS();
    auto byName = rt::ServiceRegistry::get<LocalizationGAMETITLE>("LocalizationGAMETITLE");
    EXPECT_EQ(viaInstance, viaIns);
    EXPECT_EQ(viaIns, byName);
    EXPECT_TRUE(log.contains("[Localization v1.73]"));
    EXPECT_STREQ("IDS_TR_PLAY", LocalizationGAMETITLE::IDS_TR_PLAY);
    EXPECT_STREQ("IDS_TR_VOSKARA_16", LocalizationGAMETITLE::IDS_TR_VOSKARA_16);
    // rfind with position 0 can match only at the start, so a result of 0 means the key has the
    // prefix.
    for (const char* key : LocalizationGAMETITLE::allKeys()) EXPECT_EQ(0, std::string(key).rfind("IDS_TR_", 0)) << key;
}

TEST_F(LocalizationCatalogues, ThePublisherCatalogueFollowsTheGamesChoice) {
    using localization::LocalizationGAMETITLE;
    using localization::LocTALVORN;
    // The code must be stored before INS builds the game catalogue, and that one is built before
    // the publisher's, which has to arrive at the same language.
    rt::LocalStore::open("localization")->set("loc", "FR");
    auto game = LocalizationGAMETITLE::INS();
    rt::LogCapture log;
    auto pub = LocTALVORN::INS();
    EXPECT_EQ(pub, LocTALVORN::instance());
    EXPECT_TRUE(log.contains("[LocalizationTal v1.73]"));
    ASSERT_NE(nullptr, pub->currentLanguage());
    EXPECT_EQ("fr", pub->currentLanguage()->iconLabel);
    EXPECT_EQ("fr", game->currentLanguage()->iconLabel);
    EXPECT_EQ(nullptr, pub->mcComboBox());
    for (const auto& [key, need] : LocTALVORN::KEYS) {
        auto text = pub->getTxt(key);
        ASSERT_TRUE(text.has_value()) << key;
        EXPECT_FALSE(text->empty()) << key;
    }
}

}  // namespace
