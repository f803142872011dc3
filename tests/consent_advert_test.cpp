// The ad-network consent step: every road ends with exactly one COMPLETED, inside the call or
// later; the desktop's unsupported road; the simulated phone's consent dialog.
#include "extensions_fixture.h"

#include <memory>
#include <stdexcept>

#include "app/HeadlessDriver.h"
#include "consent/AdvertConsent.h"
#include "consent/BootUpGetters.h"
#include "extensions/AdNetworkConsentDialog.h"
#include "runtime/Log.h"

using consent::AdvertConsent;
using namespace extensions;

namespace {

// The listener and the value writer work as a pair: the writer keeps the latest int_agree in
// agree, and the listener copies it to agreeAtCompletion at the moment COMPLETED arrives. A value
// written after the event would show in agree but not in the copy, which is how the order of the
// two is tested.
class AdvertConsentTest : public ExtensionTest {
protected:
    void SetUp() override {
        ExtensionTest::SetUp();
        AdvertConsent::resetForTests();
        AdvertConsent::addEventListener(AdvertConsent::COMPLETED, rt::ListenerKey::unique(), [this](rt::Event&) {
            ++completed;
            agreeAtCompletion = agree;
        });
        // Other consent keys written through this function are ignored.
        consent::setConsentValueWriter([this](const std::string& key, const std::string& value) {
            if (key == "int_agree") agree = value;
        });
    }
    // The writer holds a pointer to this fixture, so it is replaced before the fixture goes away;
    // otherwise a later write would reach a destroyed object.
    void TearDown() override {
        AdvertConsent::resetForTests();
        consent::setBootUpGetters({});
        consent::setConsentValueWriter({});
        ExtensionTest::TearDown();
    }
    // The getters are built afresh at each call from copies of r and child. Calling region again
    // in mid-test therefore changes what later steps read without touching what was read before;
    // UnderAgeTagReadsTheRegionAtEachStep relies on this.
    void region(std::optional<std::string> r, bool child = false) {
        consent::setBootUpGetters([r, child] {
            consent::BootUpGetters g;
            g.exists = true;
            g.approximativeRegion = r;
            g.isCoppa = child;
            g.country = "DE";
            return g;
        });
    }

    int completed = 0;
    std::string agree, agreeAtCompletion;
};


TEST_F(AdvertConsentTest, InstanceOnlyThroughInit) {
    try {
        AdvertConsent::instance();
        FAIL();
    } catch (const std::logic_error& e) {
        EXPECT_STREQ("Call init method first", e.what());
    }
    AdvertConsent::init();
    EXPECT_NO_THROW(AdvertConsent::instance());
}

TEST_F(AdvertConsentTest, EveryConsentRoadEndsWithOneCompleted) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing;
        // each changes the default script of the network it is given.
        void (*script)(TestAdNetwork&);
        // The form is shown only when the platform's status equals this number. REQUIRED is logged
        // as 2, so asking for 3 ends the step without a form and asking for 2 shows it; OBTAINED
        // is logged as 3 and needs 3.
        int showStatus;
        bool formShown;     // the form was shown (and dismissed by the player)
        bool tcfReread;     // the TCF strings were read again at the end
        const char* logLine;
    };
    const std::vector<Case> cases = {
        {"update fails", [](TestAdNetwork& n) { n.script.consent.update.outcome = Outcome::Error; }, 2, false, false,
         "ERROR: [2] Error making request."},
        {"no form available", [](TestAdNetwork& n) { n.script.consent.formAvailable = false; }, 2, false, true,
         "FAILED: consent NOT Available"},
        {"form load fails", [](TestAdNetwork& n) { n.script.consent.formLoad.outcome = Outcome::Error; }, 2, false, false,
         "SUCCESS: consent Available"},
        {"status other than asked", [](TestAdNetwork& n) { n.script.consent.status = ConsentStatus::REQUIRED; }, 3, false, true,
         "consentLoadFormSuccessHandler() consent status returned : 2"},
        {"form shown and dismissed", [](TestAdNetwork& n) { n.script.consent.status = ConsentStatus::REQUIRED; }, 2, true, true,
         "consentLoadFormSuccessHandler() consent status returned : 2"},
        {"privacy change from the menu", [](TestAdNetwork& n) { n.script.consent.status = ConsentStatus::OBTAINED; }, 3, true, true,
         "consentLoadFormSuccessHandler() consent status returned : 3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset also drops the listener added in SetUp, so one is registered again for each
        // row. Its key is new every time, and without the reset one COMPLETED would be counted
        // several times.
        AdvertConsent::resetForTests();
        AdvertConsent::addEventListener(AdvertConsent::COMPLETED, rt::ListenerKey::unique(), [this](rt::Event&) {
            ++completed;
            agreeAtCompletion = agree;
        });
        completed = 0;
        agree.clear();
        agreeAtCompletion.clear();
        region("EU");
        auto prefs = std::make_shared<TestAppServices>();
        auto net = std::make_shared<TestAdNetwork>();
        net->preferences = prefs;
        c.script(*net);
        // Both fakes share the prefs object, so what the form writes through the network can be
        // read back through the app services. They are installed before init, which already looks
        // at whether the network is supported.
        installAdNetwork(net);
        installAppServices(prefs);
        AdvertConsent::init();
        EXPECT_EQ(0, completed) << "a supported network sends nothing at construction";
        // What the earlier consent left; the form writes its own keys over them.
        prefs->preferences[AdvertConsent::PUBLISHER_CONSENT_KEY] = std::string("1");
        rt::LogCapture logs;
        // No frame runs between this call and the next check, so a COMPLETED sent inside the call
        // would be caught there.
        AdvertConsent::instance().loadConsent(c.showStatus);
        EXPECT_EQ(0, completed) << "the platform answers later";
        frames(6);
        EXPECT_EQ(1, completed);
        EXPECT_TRUE(logs.contains(c.logLine)) << c.logLine;
        EXPECT_EQ(c.formShown, std::find(net->calls.begin(), net->calls.end(), "consent showForm") != net->calls.end());
        // Rows without a form expect an empty string, so int_agree must not be written on those
        // roads before the event.
        EXPECT_EQ(c.formShown ? "1" : "", agreeAtCompletion) << "int_agree is written before COMPLETED";
        // The stored "1" was put in after init, so the first slot turns true only if the step read
        // the strings again. When the update or the form load fails the strings are not reread and
        // the slot stays false; the roads ending at "not available" or at a different status do
        // reread them.
        EXPECT_EQ(c.tcfReread, AdvertConsent::instance().publisherConsent()[0]);
        // Later answers of the platform to other callers do not end the step again.
        net->ump().requestConsentInfoUpdate({});
        // A listener left on the platform after the step would turn these answers into a second
        // COMPLETED.
        net->ump().loadConsentForm();
        frames(3);
        EXPECT_EQ(1, completed);
    }
}

// The tag needs both a child and the EU at the time of loadConsent. A child with "US" at init and
// "EU" at the step gets 1, the reverse gets 0, and an adult in the EU gets 0.
TEST_F(AdvertConsentTest, UnderAgeTagReadsTheRegionAtEachStep) {
    struct Case {
        std::optional<std::string> regionAtInit, regionAtStep;
        bool child;
        const char* call;
    };
    const Case cases[] = {
        {"EU", "EU", true, "consent update underAgeOfConsent=1"},
        {"EU", "EU", false, "consent update underAgeOfConsent=0"},
        {"US", "EU", true, "consent update underAgeOfConsent=1"},
        {"EU", "US", true, "consent update underAgeOfConsent=0"},
    };
    for (const auto& c : cases) {
        AdvertConsent::resetForTests();
        auto net = std::make_shared<TestAdNetwork>();
        net->script.consent.formAvailable = false;
        installAdNetwork(net);
        installAppServices(std::make_shared<TestAppServices>());
        region(c.regionAtInit, c.child);
        AdvertConsent::init();
        // The region is swapped between init and loadConsent so that the two readings can be told
        // apart: the tag follows the second, gdprSupported() keeps the first.
        region(c.regionAtStep, c.child);
        rt::LogCapture logs;
        AdvertConsent::instance().loadConsent();
        // No frame has run since loadConsent, so the platform has not answered and the update
        // request is still the last call recorded.
        EXPECT_EQ(c.call, net->calls.back());
        // The last character of the expected call doubles as the flag: rows ending in 1 must log
        // this line, rows ending in 0 must not.
        EXPECT_EQ(std::string(c.call).back() == '1', logs.contains("[AdvertConsent] setTagForUnderAgeOfConsent() : true"));
        EXPECT_EQ(c.regionAtInit == "EU", AdvertConsent::instance().gdprSupported()) << "the flags stay as made";
    }
}

TEST_F(AdvertConsentTest, DesktopTakesTheUnsupportedRoadInsideEachCall) {
    useDevice("desktop");
    AdvertConsent::resetForTests();
    // The listener has to be in place before init, because on an unsupported device init itself
    // sends the first COMPLETED. The count then runs on through the test: 1 after init, still 1
    // after the second init, 2 after loadConsent.
    AdvertConsent::addEventListener(AdvertConsent::COMPLETED, rt::ListenerKey::unique(), [this](rt::Event&) { ++completed; });
    region("EU");
    rt::LogCapture logs;
    AdvertConsent::init();
    EXPECT_FALSE(AdvertConsent::isSupported());
    EXPECT_EQ(1, completed) << "inside init";
    EXPECT_TRUE(logs.contains(std::string(78, '=') + " [AdvertConsent] country code : DE"));
    AdvertConsent::init();
    EXPECT_EQ(1, completed) << "a second init does nothing";
    AdvertConsent::instance().loadConsent(3);
    EXPECT_EQ(2, completed) << "inside loadConsent";
    // Frames are run to show that no answer is still on its way after the immediate ones.
    frames(3);
    EXPECT_EQ(2, completed);
    EXPECT_FALSE(logs.contains("Adverts is supported"));
    EXPECT_EQ(-1, AdvertConsent::instance().consentStatus());
    // Desktop preferences hold nothing: in the EU only unique-id analytics could allow measuring.
    EXPECT_FALSE(AdvertConsent::instance().storageSupported());
    EXPECT_FALSE(AdvertConsent::instance().measureAdPerformanceSupported());
}

TEST_F(AdvertConsentTest, BusKeepsOneRegistrationAndWorksBeforeInit) {
    AdvertConsent::resetForTests();
    // SetUp had registered a listener, so false here also shows that the reset clears the bus.
    EXPECT_FALSE(AdvertConsent::hasEventListener(AdvertConsent::COMPLETED));
    int calls = 0;
    auto key = rt::ListenerKey::unique();
    AdvertConsent::addEventListener(AdvertConsent::COMPLETED, key, [&](rt::Event&) { ++calls; });
    // The key is the same as in the line above, so this must not add a second registration. Both
    // lambdas raise the same counter: one dispatch gives 1 if a single one is held and 2 if both
    // are.
    AdvertConsent::addEventListener(AdvertConsent::COMPLETED, key, [&](rt::Event&) { ++calls; });
    EXPECT_TRUE(AdvertConsent::hasEventListener(AdvertConsent::COMPLETED));
    EXPECT_TRUE(AdvertConsent::willTrigger(AdvertConsent::COMPLETED));
    rt::Event e(AdvertConsent::COMPLETED);
    AdvertConsent::dispatchEvent(e);
    EXPECT_EQ(1, calls);
    AdvertConsent::removeEventListener(AdvertConsent::COMPLETED, key);
    EXPECT_FALSE(AdvertConsent::hasEventListener(AdvertConsent::COMPLETED));
}

TEST_F(AdvertConsentTest, PublisherStringSettersAndTrackingId) {
    installAppServices(std::make_shared<TestAppServices>());
    installAdNetwork(std::make_shared<TestAdNetwork>());
    region("EU");
    AdvertConsent::init();
    AdvertConsent& ac = AdvertConsent::instance();
    EXPECT_TRUE(ac.gdprSupported());
    EXPECT_TRUE(ac.ageToConsent());
    EXPECT_FALSE(ac.allEnabled());
    // Consent covers the first slot only, while legitimate interest covers ten, so the
    // personalised-ad purposes cannot draw on consent slots of their own and need the second
    // string.
    ac.setPublisherConsent("1");
    ac.setPublisherLegitimateInterest("1111111111");
    EXPECT_TRUE(ac.storageSupported() && ac.createPersonalisedAdsSupported() && ac.selectPersonalisedAdsSupported() &&
                ac.measureAdPerformanceSupported());
    // The setters replace the slots and do not merge them. A single "0" also switches off the
    // purposes beyond its length, which the ten ones had turned on.
    ac.setPublisherConsent("0");
    ac.setPublisherLegitimateInterest("0");
    EXPECT_FALSE(ac.storageSupported() || ac.createPersonalisedAdsSupported() || ac.measureAdPerformanceSupported());
    // One character stands for one slot, so "101" gives exactly three: true, false, true.
    ac.setAdvertSpecialFeatures("101");
    EXPECT_EQ((AdvertConsent::Slots{true, false, true}), ac.advertSpecialFeatures());
    EXPECT_FALSE(ac.getTrackingId().has_value());
    ac.setTrackingId("DEVICE-1");
    EXPECT_EQ("DEVICE-1", ac.getTrackingId());
}

TEST_F(AdvertConsentTest, SimulatedPhoneDialogTappedThroughToTheKeysAndCompleted) {
    struct Case {
        const char* name;
        // Taps are made in order: the purpose toggle and the confirm button come after the manage
        // button has been tapped.
        std::vector<std::string> taps;
        bool storage;
    };
    const std::vector<Case> cases = {
        {"consent", {"ump_consent_btn"}, true},
        {"manage, nothing allowed", {"ump_manage_btn", "ump_confirm_btn"}, false},
        {"manage, storage only", {"ump_manage_btn", "ump_purpose1_toggle", "ump_confirm_btn"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        extensions::resetForTests();
        rt::LocalStore::open(SimulatedAppServices::DEFAULT_PREFERENCES_STORE)->clear();
        // The simulated network and the preferences keep their answers in these stores. Without
        // clearing them the next row would start with consent already obtained, and loadConsent
        // would show no form to tap.
        rt::LocalStore::open("extensions.adNetwork")->clear();
        useDevice("android");
        AdvertConsent::resetForTests();
        completed = 0;
        agree.clear();
        AdvertConsent::addEventListener(AdvertConsent::COMPLETED, rt::ListenerKey::unique(), [this](rt::Event&) { ++completed; });
        region("EU");
        // The preferences store is chosen before init, so the strings AdvertConsent reads come
        // from the store cleared above.
        appServices()->useDefaultSharedPreferences();
        AdvertConsent::init();
        ASSERT_TRUE(AdvertConsent::isSupported());
        EXPECT_FALSE(AdvertConsent::instance().storageSupported()) << "no TCF strings yet";
        AdvertConsent::instance().loadConsent();
        // The wait is tied to LOAD_FRAMES, with ten frames to spare, so it follows a change in the
        // simulated loading time. Even after it COMPLETED must not have come, since only a tap can
        // close the dialog.
        frames(SimulatedAdNetwork::LOAD_FRAMES + 10);
        EXPECT_EQ(0, completed) << "the form waits for the player";
        ASSERT_NE(nullptr, app::findByPath(AdNetworkConsentDialog::NAME));
        for (const auto& t : c.taps) tap(t);
        frames(2);
        EXPECT_EQ(1, completed);
        // The value is "1" even on the row where nothing was allowed: it says that the form was
        // answered, not what the player agreed to.
        EXPECT_EQ("1", agree);
        EXPECT_TRUE(appServices()->getString(AdvertConsent::PUBLISHER_CONSENT_KEY).has_value());
        EXPECT_EQ(c.storage, AdvertConsent::instance().storageSupported());
        EXPECT_FALSE(AdvertConsent::instance().createPersonalisedAdsSupported()) << "no legitimate interest in purpose 3";
        // Legitimate interest alone is not enough for measuring: on the row with nothing allowed
        // it stays off together with storage, and it comes on as soon as storage is granted.
        EXPECT_EQ(c.storage, AdvertConsent::instance().measureAdPerformanceSupported()) << "legitimate interest in purpose 7";
        // The menu's change of consent: the platform now says obtained, a step asking for 2 shows nothing.
        AdvertConsent::instance().loadConsent(2);
        frames(SimulatedAdNetwork::LOAD_FRAMES + 10);
        // The count is not cleared between the two steps, so 2 means the second one ended once by
        // itself, with no dialog and no tap.
        EXPECT_EQ(2, completed);
        EXPECT_EQ(nullptr, app::findByPath(AdNetworkConsentDialog::NAME));
    }
}

}  // namespace
