// The language choice (stored code, device code, the search from the last row), the stored
// code at every change, the order of a change, and the seam of the language selector.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "localization/LanguageList.h"
#include "localization/Localization.h"
#include "runtime/Device.h"
#include "runtime/Display.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"

namespace fs = std::filesystem;
using localization::LanguageSelector;
using localization::LocLanguage;
using localization::Localization;

namespace {

// The language is chosen inside the constructor, so the stored code, the device language and the
// selector factory must be set before one is created. The name given to buildCatalogue is the
// prefix of the table files that SetUp writes.
class ChoiceCatalogue : public Localization {
public:
    ChoiceCatalogue() : Localization(2, MENU_ALIGNMENT_LEFT) { buildCatalogue("ChoiceCat"); }
};

// Gives each test its own text tables and data directory, and puts back the process-wide state it
// changes: the device, the data root, the assets variable and the selector factory.
class LocalizationChoice : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = makeTempDir("loc_choice_");
        fs::create_directories(base_ / "assets" / "text");
        // Each row's table names its own suffix; only US English has IDS_TR_US.
        for (const auto& row : localization::LANGUAGE_LIST) {
            // Binary mode keeps the written line ends as they are on every platform. Since the
            // value of IDS_TR_ROW is the file's own suffix, reading that one key tells which row's
            // table was loaded.
            std::ofstream out(base_ / "assets" / "text" / (std::string("ChoiceCat_") + row.suffix + ".txt"), std::ios::binary);
            out << "\xEF\xBB\xBF" << "IDS_TR_ROW=" << row.suffix << "\r\n";
            if (std::string(row.suffix) == "EN") out << "IDS_TR_US=from us\r\n";
            out << "// end of document DO NOT REMOVE THAT LINE\r\n";
        }
        // Copied into a string because the pointer from getenv may not survive the setenv below.
        // An empty optional means the variable was not set, and TearDown then removes it instead
        // of setting it to an empty text.
        if (const char* prev = std::getenv("TARDIMO_ASSETS")) previousAssets_ = prev;
        ::setenv("TARDIMO_ASSETS", (base_ / "assets").c_str(), 1);
        previousDevice_ = rt::device();
        rt::setDataRoot(base_ / "data");
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
    }
    void TearDown() override {
        // The factory is static and the tests' lambdas capture their locals by reference, so one
        // left in place would write to dead variables when a later test creates a catalogue.
        Localization::setSelectorFactory({});
        rt::setDevice(previousDevice_);
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        if (previousAssets_) ::setenv("TARDIMO_ASSETS", previousAssets_->c_str(), 1);
        else ::unsetenv("TARDIMO_ASSETS");
        rt::Runtime::get().reset();
        std::error_code ec;
        // The overload with an error code does not throw for file system errors, so a directory
        // that cannot be removed does not fail the test.
        fs::remove_all(base_, ec);
    }
    static void setDeviceLanguage(const std::string& code) {
        // Starts from a copy of the current device so that only the language changes.
        rt::DeviceInfo d = rt::device();
        d.language = code;
        rt::setDevice(d);
    }
    // The code as a restarted app reads it from disk.
    static std::optional<nlohmann::json> storedOnDisk() {
        rt::LocalStore::resetAllForTests();
        return rt::LocalStore::open("localization")->get("loc");
    }

    fs::path base_;
    std::optional<std::string> previousAssets_;
    rt::DeviceInfo previousDevice_;
};

// Codes are compared without regard to case and after a cut to two letters: device "eng" becomes
// EN. Both English rows answer to EN, and the search from the last row meets UK first. In the same
// way AR finds Arabic before Spanish (Argentina). The row and the stored code are listed apart
// because a table suffix such as UK or ARA need not be the code that is saved.
TEST_F(LocalizationChoice, TheStoredCodeElseTheDeviceCodeChoosesFromTheLastRow) {
    struct Case {
        const char* name;
        std::optional<nlohmann::json> stored;
        const char* device;
        const char* row;       // table suffix of the chosen row
        const char* nowStored;
    };
    const std::vector<Case> cases = {
        {"stored code", "DE", "fr", "DE", "DE"},
        {"device code", std::nullopt, "de", "DE", "DE"},
        {"device en: UK English", std::nullopt, "en", "UK", "EN"},
        {"stored EN: UK English", "EN", "de", "UK", "EN"},
        {"device code longer than two letters", std::nullopt, "eng", "UK", "EN"},
        {"stored AR: Arabic", "AR", "en", "ARA", "AR"},
        {"unknown device code: row 1", std::nullopt, "xx", "EN", "EN"},
        {"empty device code: row 1", std::nullopt, "", "EN", "EN"},
        {"empty stored code: the device's", "", "it", "IT", "IT"},
        {"stored code in lower case", "sv", "en", "SV", "SV"},
        {"stored code cut to two letters", "JAP", "en", "JA", "JA"},
        {"stored value that is no text: the device's", 42, "ko", "KO", "KO"},
        {"device MX", std::nullopt, "mx", "MX", "MX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::LocalStore::resetAllForTests();
        auto store = rt::LocalStore::open("localization");
        // Each catalogue stores the code it chose, so without this the cases with no stored code
        // would find the one left by the case before.
        store->clear();
        // No value leaves the key absent, while an empty string or the number 42 is really
        // written. All three must lead to the device's language, but by different ways.
        if (c.stored) store->set("loc", *c.stored);
        setDeviceLanguage(c.device);
        ChoiceCatalogue cat;
        EXPECT_EQ(c.row, cat.getTxt("IDS_TR_ROW"));
        EXPECT_EQ(nlohmann::json(c.nowStored), storedOnDisk());
    }
}

TEST_F(LocalizationChoice, TheFallbackIsSetOnlyAfterTheFirstChoice) {
    setDeviceLanguage("de");
    struct Watching : Localization {
        Watching() : Localization() {
            // Set before buildCatalogue, because the first change happens inside that call and a
            // hook set later would miss it.
            changeLangEvent = [this] { seen.push_back(getTxt("IDS_TR_US")); };
            buildCatalogue("ChoiceCat");
        }
        std::vector<std::optional<std::string>> seen;
    } cat;
    // During the construction's change the fallback was not there yet.
    ASSERT_EQ(1u, cat.seen.size());
    // The German table has no IDS_TR_US, so the lookup fails while there is no fallback. The same
    // lookup after construction finds the text of the US English table.
    EXPECT_EQ(std::nullopt, cat.seen[0]);
    EXPECT_EQ("from us", cat.getTxt("IDS_TR_US"));
}

// A selector standing in for the real one: it records what the engine tells it.
class FakeSelector : public LanguageSelector {
public:
    // The view can be used in this body although it is declared last, since all members are
    // initialized before the body runs.
    explicit FakeSelector(LanguageSelector::ChangeLang change) : change_(std::move(change)) {
        name = std::make_shared<rt::TextField>();
        name->setBoxSize(120, 30);
        view_->addChild(name);
    }
    // Keeps addresses, not copies, so that a test can compare an entry with currentLanguage() and
    // hand the very same object back through click.
    void addLang(const LocLanguage& lang) override { added.push_back(&lang); }
    void redrawChosenLang(const LocLanguage& lang) override { chosen.push_back(lang.iconLabel); }
    rt::DisplayObjectPtr view() override { return view_; }
    void click(const LocLanguage& lang) { change_(lang); }

    std::vector<const LocLanguage*> added;
    std::vector<std::string> chosen;
    std::shared_ptr<rt::TextField> name;

private:
    LanguageSelector::ChangeLang change_;
    std::shared_ptr<rt::Sprite> view_ = std::make_shared<rt::Sprite>();
};

TEST_F(LocalizationChoice, TheSelectorGetsEveryLanguageEveryChangeAndChangesLanguage) {
    FakeSelector* made = nullptr;
    int columns = 0;
    std::string alignment;
    Localization::setSelectorFactory([&](Localization&, LanguageSelector::ChangeLang change, int cols, const std::string& al) {
        auto s = std::make_shared<FakeSelector>(std::move(change));
        // A plain pointer for looking in; the returned shared pointer is what hands the selector
        // to the catalogue. It may be used only while that catalogue lives.
        made = s.get();
        columns = cols;
        alignment = al;
        return s;
    });
    setDeviceLanguage("de");
    ChoiceCatalogue cat;
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(2, columns);
    EXPECT_EQ(Localization::MENU_ALIGNMENT_LEFT, alignment);
    std::vector<std::string> labels;
    for (const LocLanguage* l : made->added) labels.push_back(l->iconLabel);
    std::vector<std::string> expected;
    for (const auto& row : localization::LANGUAGE_LIST) expected.push_back(row.iconLabel);
    EXPECT_EQ(expected, labels);
    // One entry, because the change made during construction has already been reported to the
    // selector.
    EXPECT_EQ(std::vector<std::string>{"de"}, made->chosen);

    // A click on Spanish (Argentina) shows it at once and stores "AR", which the next
    // start reads as Arabic.
    const LocLanguage* argentina = made->added[4];
    auto tf = std::make_shared<rt::TextField>();
    tf->setBoxSize(300, 60);
    // Ties the field to the key, so the click below has to refill it with no further call from the
    // test.
    cat.locText(tf, "IDS_TR_ROW", 1);
    made->click(*argentina);
    EXPECT_EQ(argentina, cat.currentLanguage());
    EXPECT_EQ("AR", tf->text());
    EXPECT_EQ((std::vector<std::string>{"de", "es_ar"}), made->chosen);
    EXPECT_EQ(nlohmann::json("AR"), storedOnDisk());
    rt::LocalStore::resetAllForTests();
    // This construction calls the factory again and moves made to the new selector, so the checks
    // on the first one must stay above this line.
    ChoiceCatalogue restarted;
    EXPECT_EQ("ARA", restarted.getTxt("IDS_TR_ROW"));
}

TEST_F(LocalizationChoice, TheSelectorsAreaFieldsAreFittedAgainWhenItReachesTheStage) {
    FakeSelector* made = nullptr;
    Localization::setSelectorFactory([&](Localization&, LanguageSelector::ChangeLang change, int, const std::string&) {
        auto s = std::make_shared<FakeSelector>(std::move(change));
        made = s.get();
        return s;
    });
    setDeviceLanguage("de");
    ChoiceCatalogue cat;
    ASSERT_NE(nullptr, made);
    // A name that fits at its first size, in a box too narrow for 1.1 times its width.
    made->name->setBoxSize(400, 40);
    cat.writeInArea(made->name, "DEUTSCH", 1, 20);
    const double offStage = made->name->getTextFormat().size.value_or(0);
    ASSERT_EQ(20, offStage);
    // Leaves room for the text at its plain width but not at 1.1 times it: a text 100 wide gets a
    // box of 107, which holds 100 and not 110.
    made->name->setBoxSize(std::floor(made->name->textWidth() + 5) + 2, 40);
    // Refits while still off the stage and must keep size 20, which shows that the narrower box
    // alone does not shrink the name.
    cat.redrawAreas();
    ASSERT_EQ(offStage, made->name->getTextFormat().size.value_or(0));

    // On a 1024 x 768 screen the widths count 1.1 times: the name shrinks once on the stage.
    rt::Runtime::get().reset(1024, 768);
    // No redrawAreas call follows: being added to the stage must itself cause the refit, and the
    // screen has to be reset first because its size decides whether the 1.1 applies.
    rt::Runtime::get().stage().addChild(cat.mcComboBox());
    EXPECT_GT(offStage, made->name->getTextFormat().size.value_or(0));
}

TEST_F(LocalizationChoice, AChangeStoresParsesRefitsThenCallsTheHook) {
    setDeviceLanguage("de");
    ChoiceCatalogue cat;
    auto tf = std::make_shared<rt::TextField>();
    tf->setBoxSize(300, 60);
    cat.locText(tf, "IDS_TR_ROW", 1);
    std::vector<std::string> atHook;
    // Set after construction, so the first change to German is not recorded and the two entries
    // come from the two calls below.
    cat.changeLangEvent = [&] {
        // Records what can be seen at the moment of the call. The field showed DE before, so PL
        // here means the new table was read and the field refilled before the hook ran.
        atHook.push_back(tf->text() + "/" + rt::LocalStore::open("localization")->get("loc")->get<std::string>());
    };
    // Writes the choice straight into the store; the next call must prefer it to the device's
    // German.
    rt::LocalStore::open("localization")->set("loc", "PL");
    cat.loadCookiesOrUseOSlangOrSetDefault();
    // The current language again is a full change too.
    cat.loadCookiesOrUseOSlangOrSetDefault();
    EXPECT_EQ((std::vector<std::string>{"PL/PL", "PL/PL"}), atHook);
    EXPECT_EQ(nlohmann::json("PL"), storedOnDisk());
}

}  // namespace
