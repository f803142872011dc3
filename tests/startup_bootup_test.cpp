// The start-up orchestrator: the guarded singleton, its constants and its getters over the
// consent value store, and what it tells the consent services.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "consent/BootUpGetters.h"
#include "extensions/AppServices.h"
#include "extensions/Extensions.h"
#include "privacy/PrivacyPolicy.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/net/HttpClient.h"
#include "runtime/net/TestTransport.h"
#include "startup/BootUp.h"
#include "temp_dir.h"

namespace {

using startup::BootUp;
namespace fs = std::filesystem;

// Exercises the BootUp singleton: how it comes into being, what its getters return from the
// consent store, and the snapshot that consent::bootUp() gives the consent services. The fixture
// gives each test an empty directory as data root, reset runtime and stores, and a TestTransport
// in the HTTP client, and TearDown undoes this. Tests make the orchestrator with init(); those
// that need stored values then call facade(), write with setGlobalValue() and read the result back
// through a getter or the snapshot.
class BootUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = makeTempDir("tardimo-bootup-");
        // The root moves to the new directory before the stores are reset, so the reset happens
        // against this test's directory and not the previous root.
        rt::setDataRoot(dir_);
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
        rt::HttpClient::get().setTransport(std::make_shared<rt::TestTransport>());
    }
    // The singletons outlive a test, so they are dropped here; otherwise a test expecting no
    // orchestrator would find the last one. The root is cleared before its directory goes, and the
    // error_code overload keeps a failed removal from throwing.
    void TearDown() override {
        BootUp::resetForTests();
        privacy::PrivacyPolicy::resetForTests();
        rt::HttpClient::get().setTransport(nullptr);
        rt::Runtime::get().reset();
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The facade started with an empty store.
    privacy::PrivacyPolicy& facade() {
        // This is the process-wide facade, not a copy. The store is cleared after init(), so
        // nothing init() leaves there counts, but a second call in the same test would also wipe
        // values already written.
        auto& p = privacy::PrivacyPolicy::INS();
        p.init(rt::Runtime::get().stageShared(), BootUp::STAGE_WIDTH, BootUp::STAGE_HEIGHT);
        p.engine()->dicVal.clear();
        return p;
    }
    fs::path dir_;
};

TEST_F(BootUpTest, OnlyInitMakesTheOrchestrator) {
    EXPECT_STREQ("CONSENT_ACQUIRE", BootUp::CONSENT_ACQUIRE);
    EXPECT_EQ(1280, BootUp::STAGE_WIDTH);
    EXPECT_EQ(768, BootUp::STAGE_HEIGHT);
    // Both failing attempts must come before the first init(), while no instance exists.
    // ADD_FAILURE() reports a call that returns instead of throwing.
    try {
        BootUp::instance();
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Call init method first", e.what());
    }
    try {
        BootUp b(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Instantiate with init() first", e.what());
    }
    // Capture starts after the failed attempts, so their output cannot enter the exact list
    // compared below.
    rt::LogCapture log;
    auto a = BootUp::init();
    auto b = BootUp::init();
    EXPECT_EQ(a, b);
    EXPECT_EQ(&BootUp::instance(), a.get());
    // By now two init() calls and one instance() call have run, and the whole log is compared, so
    // another BootUp call above can change the expected lines.
    EXPECT_EQ((std::vector<std::string>{"BootUp class", "BootUp instance already created", "BootUp instance already created"}),
              log.lines());
    BootUp::log_trace("hello");
    EXPECT_EQ("[BootUp] hello", log.lines().back());
}

TEST_F(BootUpTest, MakingItSwitchesAppServicesToTheSharedDefaults) {
    // The previous services go back before the expectation, so a failed check does not leave the
    // double installed. Two init() calls yield one recorded call: the switch belongs to creation.
    auto previous = extensions::appServices();
    auto test = std::make_shared<extensions::TestAppServices>();
    extensions::installAppServices(test);
    BootUp::init();
    BootUp::init();
    extensions::installAppServices(previous);
    EXPECT_EQ(std::vector<std::string>{"useDefaultSharedPreferences"}, test->calls);
}

TEST_F(BootUpTest, LogTraceCarriesItsPrefix) {
    rt::LogCapture log;
    BootUp::log_trace("hello");
    EXPECT_EQ("[BootUp] hello", log.lines().back());
}

TEST_F(BootUpTest, BeforeTheFinalStepTheStartUpValuesHold) {
    auto b = BootUp::init();
    EXPECT_FALSE(b->isInit());
    EXPECT_TRUE(b->isIBA());
    // The two ids differ before the final step: the tracking id is present but empty, the
    // advertiser id is an optional without a value.
    EXPECT_EQ(std::optional<std::string>(""), b->trackingId());
    EXPECT_FALSE(b->advertiserId());
}

TEST_F(BootUpTest, TheGettersReadTheStoreAtEachCall) {
    using V = rt::Value;
    auto b = BootUp::init();
    auto& p = facade();
    struct Flag {
        const char* name;
        bool (BootUp::*get)() const;
    } flags[] = {
        {"int_coppa", &BootUp::isCoppa},
        {"int_coppa_eu", &BootUp::isCoppaEU},
        {"int_coppa_wr", &BootUp::isCoppaWR},
        {"int_fundingchoice", &BootUp::isFundingChoice},
        {"int_skip_fundingchoice", &BootUp::isSkipFundingChoice},
        {"int_unique_id_analytics_allowed", &BootUp::isUniqueIdAnalyticsAllowed},
    };
    // A flag is true for any non-zero number here, while agree() keeps the number: a stored 2
    // gives true and 2. Unset, null and the text "null" all give false and 0.
    struct Value {
        V stored;
        bool flag;
        int agree;
    } values[] = {{V(), false, 0}, {V::null(), false, 0}, {V(0), false, 0}, {V(1), true, 1}, {V(2), true, 2}, {V("null"), false, 0}};
    // The same orchestrator is read after every overwrite, so a getter that cached its first
    // answer, false, would fail at the stored 1.
    for (auto& f : flags) {
        for (auto& v : values) {
            p.setGlobalValue(f.name, v.stored);
            EXPECT_EQ(v.flag, (b.get()->*f.get)()) << f.name << " " << v.stored.toString();
        }
    }
    for (auto& v : values) {
        p.setGlobalValue("int_agree", v.stored);
        EXPECT_EQ(v.agree, b->agree()) << v.stored.toString();
    }

    // Region and os tell an unset value (nullopt) from a stored empty string; the rating is a
    // plain string, so both give "".
    struct Text {
        V stored;
        std::optional<std::string> region, os;
        std::string rating;
    } texts[] = {
        {V(), std::nullopt, std::nullopt, ""},
        {V(""), "", "", ""},
        {V("str_EU"), "str_EU", "str_EU", "str_EU"},
    };
    for (auto& t : texts) {
        for (const char* name : {"str_country", "str_os", "str_content_rating"}) p.setGlobalValue(name, t.stored);
        EXPECT_EQ(t.region, b->approximativeRegion());
        EXPECT_EQ(t.os, b->os());
        EXPECT_EQ(t.rating, b->getContentRating());
    }
}

TEST_F(BootUpTest, TheConsentServicesSeeTheGettersOnceTheOrchestratorExists) {
    EXPECT_FALSE(consent::bootUp().exists);
    auto b = BootUp::init();
    auto& p = facade();
    p.setGlobalValue("int_coppa", rt::Value(1));
    p.setGlobalValue("str_country", rt::Value("str_US"));
    p.setGlobalValue("str_content_rating", rt::Value("G"));
    // These two are set on the orchestrator itself rather than in the store, and the snapshot has
    // to pick them up from there.
    b->_advertiserId = "ad-id";
    b->_IBA = false;
    auto g = consent::bootUp();
    EXPECT_TRUE(g.exists);
    EXPECT_TRUE(g.isCoppa);
    EXPECT_FALSE(g.isCoppaEU);
    EXPECT_EQ(std::optional<std::string>("str_US"), g.approximativeRegion);
    // Region and country both come from the one key str_country.
    EXPECT_EQ(std::optional<std::string>("str_US"), g.country);
    EXPECT_EQ("G", g.contentRating);
    EXPECT_EQ(std::optional<std::string>("ad-id"), g.advertiserId);
    EXPECT_FALSE(g.isIBA);
    // With str_os unset the snapshot has "", where the os() getter returns nullopt.
    EXPECT_EQ("", g.os);
    EXPECT_FALSE(g.askIdfa);
    p.setGlobalValue("str_os", rt::Value("IOS"));
    p.setGlobalValue("int_ask_idfa", rt::Value(1));
    // A 2 counts as true, and this key leaves skipFundingChoice, checked below, false.
    p.setGlobalValue("int_skip_fundingchoice_idfa_form", rt::Value(2));
    g = consent::bootUp();
    EXPECT_EQ("IOS", g.os);
    EXPECT_TRUE(g.askIdfa);
    EXPECT_TRUE(g.skipFundingChoiceIdfaForm);
    EXPECT_FALSE(g.skipFundingChoice);
    // The consent services write through the facade.
    consent::writeConsentValue("int_iba", "1");
    EXPECT_EQ(1, p.getGlobalValue("int_iba").toInt32());
    // The snapshot reports no orchestrator after the reset even though b still holds its pointer.
    BootUp::resetForTests();
    EXPECT_FALSE(consent::bootUp().exists);
}

}  // namespace
