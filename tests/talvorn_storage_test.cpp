// What the cross-promotion client keeps on the device: the install flag and its "UDID" entry
// across runs, the installed-games list in its four places (and the app group), the scan of
// sibling apps' folders, atomic cache writes; the TCF permission checks it obeys; and the
// native plug-in bridge in both forms.
#include "talvorn_fixture.h"

#include <fstream>

#include "runtime/Log.h"
#include "runtime/Storage.h"
#include "talvorn/Data.h"
#include "talvorn/InterstitialDataCache.h"
#include "talvorn/MoreGamesListCache.h"
#include "talvorn/extension/PackageManagerEvent.h"
#include "talvorn/utils/StorageInstalledGames.h"

using talvorn::StorageInstalledGames;
using talvorn::TalVorn;

namespace {
// The same relative path serves the private, documents and user folders; the caller chooses the
// folder.
std::string listFile() { return StorageInstalledGames::DIRECTORY + "/" + StorageInstalledGames::FILE_NAME; }
std::string sharedRecord() {
    auto v = rt::LocalStore::open(StorageInstalledGames::DIRECTORY)->get("list");
    return v && v->is_string() ? v->get<std::string>() : "<none>";
}
}  // namespace

// The recorded requests are not cleared on restart, so the indices 0, 1 and 2 run through both
// program runs: first start, repeat in the same run, start after the restart.
TEST_F(TalvornTest, TheInstallFlagIsTrueOnceAcrossRuns) {
    grant({});
    start();
    EXPECT_NE(std::string::npos, addresses("getAuth").at(0).find("&install=true&"));
    EXPECT_EQ(nlohmann::json("AB:CD-1234"), talvorn::Data::load(talvorn::Data::UDID));
    // The clock moves on 6.1 seconds before hndNewWork brings the second authorisation.
    rt::Runtime::get().advanceMs(6100);
    TalVorn::hndNewWork();
    EXPECT_NE(std::string::npos, addresses("getAuth").at(1).find("&install=false&"));

    restartProgram();
    // A changed tracking id does not count as a new installation: the flag stays false, and the
    // stored entry is replaced by the new id.
    grant({}, std::string("NEW-ID"));
    start();
    EXPECT_NE(std::string::npos, addresses("getAuth").at(2).find("&install=false&"));
    EXPECT_EQ(nlohmann::json("NEW-ID"), talvorn::Data::load(talvorn::Data::UDID));
    EXPECT_EQ(std::optional<std::string>("NEW-ID"), TalVorn::udid());
}

// The UDID entry doubles as the mark that the installation was registered, so it has to be written
// even when there is no id to put in it.
TEST_F(TalvornTest, WithoutATrackingIdTheFirstRequestStillRegisters) {
    grant({}, std::nullopt);
    start();
    // With instantiate directly behind the install flag, the udid part must be left out
    // altogether, not sent with an empty value.
    EXPECT_NE(std::string::npos, addresses("getAuth").at(0).find("&install=true&instantiate"));
    auto entry = talvorn::Data::load(talvorn::Data::UDID);
    // A stored JSON null and a missing entry are different results: the first still yields a value
    // from load(), the second yields none.
    ASSERT_TRUE(entry);
    EXPECT_TRUE(entry->is_null());
}

TEST_F(TalvornTest, WithoutTheStorageRightNothingIsWrittenAndTheFlagIsFalse) {
    // In the EU without TCF strings there is no storage right, but allowed analytics still grants
    // the measure right. The request therefore carries the id while nothing is kept on the device.
    grant({true, false, std::nullopt, std::nullopt, true});
    start();
    EXPECT_NE(std::string::npos, addresses("getAuth").at(0).find("&install=false&udid="));
    EXPECT_FALSE(talvorn::Data::load(talvorn::Data::UDID));
    EXPECT_FALSE(rt::files::exists(rt::Folder::Private, listFile()));
}

TEST_F(TalvornTest, TheInstalledListMergesItsPlacesAndDropsWhatIsNotAKey) {
    grant({});
    // Each place holds part of the list, with duplicates, short items and hostile ones.
    rt::writeUTFFile(rt::Folder::Private, listFile(), "k1,bbb,ccc");
    rt::writeUTFFile(rt::Folder::Documents, listFile(), "ccc,ddd,../../etc");
    rt::writeUTFFile(rt::Folder::User, listFile(), "eee&x=1,fff");
    auto shared = rt::LocalStore::open(StorageInstalledGames::DIRECTORY);
    shared->set("list", "fff,ggg");
    shared->flush();
    // The constructor does all the work: it reads the places, merges them, adds the own key and
    // writes the result back. The places must be filled before this line.
    StorageInstalledGames list(KEY);
    // Each place contributes from its end, so "k1,bbb,ccc" gives ccc, bbb. The documents add ddd,
    // the user folder adds fff, the store adds ggg, and the own key comes last. Repeats keep their
    // first position, and the items with dots or & are gone.
    EXPECT_EQ(std::string("ccc,bbb,ddd,fff,ggg,") + KEY, list.istalledGames());
    EXPECT_TRUE(list.externalWrite());
    // Every place now holds the whole list.
    for (auto f : {rt::Folder::Private, rt::Folder::Documents, rt::Folder::User})
        EXPECT_EQ(list.istalledGames(), rt::readUTFFile(f, listFile()).value_or(""));
    EXPECT_EQ(list.istalledGames(), sharedRecord());
    // A removal is saved at once; the record is checked without a further call.
    list.installedGamesRemoveThis("ddd");
    EXPECT_EQ(std::string("ccc,bbb,fff,ggg,") + KEY, sharedRecord());
}

TEST_F(TalvornTest, TheInstalledListFollowsTheRightsAndTheDevice) {
    // This file is the starting content for the first two blocks: one reads it, the other must
    // ignore it.
    rt::writeUTFFile(rt::Folder::Private, listFile(), "aaa");
    {
        SCOPED_TRACE("no write right: nothing saved, no documents folder, no own key");
        grant({true, false, "1", "0001", false});  // storage and select, not create
        StorageInstalledGames list(KEY);
        EXPECT_EQ("aaa", list.istalledGames());
        EXPECT_FALSE(list.externalWrite());
        EXPECT_FALSE(std::filesystem::exists(rt::folderPath(rt::Folder::Documents) / StorageInstalledGames::DIRECTORY));
        // Without the write right a removal is refused in memory too, so the list in use and the
        // saved one stay equal.
        list.installedGamesRemoveThis("aaa");
        EXPECT_EQ("aaa", list.istalledGames());
        EXPECT_EQ("aaa", rt::readUTFFile(rt::Folder::Private, listFile()).value_or(""));
    }
    {
        SCOPED_TRACE("no read right: starts empty, still adds and saves its own key");
        grant({true, false, "1", "0010", false});  // storage and create, not select
        StorageInstalledGames list(KEY);
        // The old aaa is neither read nor kept: the saved list is replaced by the own key alone.
        EXPECT_EQ(KEY, list.istalledGames());
        EXPECT_EQ(KEY, rt::readUTFFile(rt::Folder::Private, listFile()).value_or(""));
        SCOPED_TRACE("the write right withdrawn: no more saves");
        grant({true, false, "1", "0001", false});
        // The list object is kept while the rights change, so it is told to load them again before
        // the removal is tried.
        list.loadStorageRights();
        list.installedGamesRemoveThis(KEY);
        EXPECT_EQ(KEY, list.istalledGames());
        EXPECT_EQ(KEY, rt::readUTFFile(rt::Folder::Private, listFile()).value_or(""));
    }
    {
        SCOPED_TRACE("iOS with the app group: only the group key");
        useDevice("ios");
        auto group = std::make_shared<extensions::TestAppGroup>();
        group->values["installedGames"] = "x1x,y2y";
        extensions::installAppGroup(group);
        // The group is installed before init(), and two frames pass before it is asked whether it
        // is enabled.
        talvorn::AppGroup::init();
        frames(2);
        ASSERT_TRUE(talvorn::AppGroup::instance().isEnabled());
        grant({});
        StorageInstalledGames list(KEY);
        EXPECT_FALSE(list.externalWrite());
        // The group's value is merged like the other places: "x1x,y2y" is taken from its end and
        // the own key is added last.
        EXPECT_EQ(std::string("y2y,x1x,") + KEY, group->values["installedGames"]);
    }
}

TEST_F(TalvornTest, TheScanAddsTheSiblingsWhoseFoldersExist) {
    grant({});
    auto root = base_ / "external" / "Android" / "data";
    // Folders exist for own and two but not for three, which decides what the scan may add.
    for (const char* pkg : {"com.maker.own", "com.maker.two"}) std::filesystem::create_directories(root / pkg / "files");
    services->externalFiles = (root / "com.maker.own" / "files").string();
    TalVorn::init(nullptr, KEY);
    // Packages and keys are paired by position. The folder of com.maker.two exists, so key2222 is
    // added; com.maker.three has none, so key3333 is not, and the entry with parent steps does not
    // bring in key4444.
    TalVorn::scanInstalledGames(std::string("com.maker.own,com.maker.two,com.maker.three,../../x"),
                                std::string(KEY) + ",key2222,key3333,key4444");
    EXPECT_EQ(std::string(KEY) + ",key2222", TalVorn::storageInstalledGames()->istalledGames());

    // The own key missing from the list, or its package not in the path: nothing more.
    StorageInstalledGames* list = TalVorn::storageInstalledGames();
    // The own key nokey00 does not occur in the key list, so key5555 is not added although the
    // folder of com.maker.two exists.
    list->retrieveInstalledGamesFromExternalFilesDir("nokey00", "com.maker.two", "key5555");
    services->externalFiles = "/elsewhere/files";
    // Here the own key is listed, but the path /elsewhere/files does not contain its package, so
    // there is no place to look for siblings.
    list->retrieveInstalledGamesFromExternalFilesDir(KEY, "com.maker.own,com.maker.two", std::string(KEY) + ",key6666");
    EXPECT_EQ(std::string(KEY) + ",key2222", list->istalledGames());
    // The capture starts after the earlier scans, so the check that "length fine" is absent
    // concerns the next call alone.
    rt::LogCapture log;
    TalVorn::scanInstalledGames(std::string(""), std::nullopt);
    EXPECT_TRUE(log.contains("scanInstalledGames appKeys : null"));
    EXPECT_FALSE(log.contains("length fine"));
}

TEST_F(TalvornTest, CacheFilesAreWrittenAtomically) {
    grant({});
    answer("getAuth", authAnswer(1, 2));
    start();
    frames(2);
    std::string listName = talvorn::MoreGamesListCache::DIRECTORY + "/list_" + KEY + ".jsn";
    // The list may be cached in either folder, so the test finds out which one is used and keeps
    // to it for both reads.
    rt::Folder where = rt::files::exists(rt::Folder::Documents, listName) ? rt::Folder::Documents : rt::Folder::Private;
    ASSERT_EQ("11_1,12_2", rt::readUTFFile(where, listName).value_or(""));
    // A write that dies before its rename leaves the cached list as it was.
    rt::files::interruptNextWrites(10);
    // Had this answer been saved, the file would read 99_1. The interrupted writes must leave the
    // complete old list, not a shortened or empty file.
    TalVorn::onMoreAppsAnswer("{\"total\":1,\"games\":[{\"campaign_id\":99,\"id_game\":1}]}");
    // The hooks are removed before the second run so that its own writes work normally.
    rt::files::resetWriteHooks();
    EXPECT_EQ("11_1,12_2", rt::readUTFFile(where, listName).value_or(""));

    // A second run without the service reads both caches.
    restartProgram();
    // With no routes left the authorisation brings no data, so the list and the interstitial can
    // come from the caches alone.
    transport->clearRoutes();
    grant({});
    start();
    frames(2);
    EXPECT_TRUE(TalVorn::moreGamesEnable());
    ASSERT_TRUE(TalVorn::interstitial()->data());
    EXPECT_EQ(3, (*TalVorn::interstitial()->data())["games"][0]["campaign_id"]);
}

TEST_F(TalvornTest, PermissionChecksByCase) {
    // The four flags are the expected answers for the rights in r. Outside the EU the strings are
    // ignored, so "0" and "0" still give everything. In the EU the consent string alone yields
    // storage but not create, select or measure. A child flag in the EU overrides both strings,
    // and allowed analytics grants measure even where nothing else holds.
    struct Case {
        const char* name;
        Rights r;
        bool storage, create, select, measure;
    } cases[] = {
        {"not EU, no child flag", {false, false, "0", "0", false}, true, true, true, true},
        {"not EU, child flag", {false, true, std::nullopt, std::nullopt, false}, true, true, true, false},
        {"not EU, child flag, analytics", {false, true, std::nullopt, std::nullopt, true}, true, true, true, true},
        {"EU, nothing stored", {true, false, std::nullopt, std::nullopt, false}, false, false, false, false},
        {"EU, nothing stored, analytics", {true, false, std::nullopt, std::nullopt, true}, false, false, false, true},
        {"EU, 1 and 1111111111", {true, false, "1", "1111111111", false}, true, true, true, true},
        {"EU, 0 and 0", {true, false, "0", "0", false}, false, false, false, false},
        {"EU, consent without interests", {true, false, "1111111111", "", false}, true, false, false, false},
        {"EU, child flag", {true, true, "1", "1111111111", false}, false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grant(c.r);
        auto& a = consent::AdvertConsent::instance();
        EXPECT_EQ(c.storage, a.storageSupported());
        EXPECT_EQ(c.create, a.createPersonalisedAdsSupported());
        EXPECT_EQ(c.select, a.selectPersonalisedAdsSupported());
        EXPECT_EQ(c.measure, a.measureAdPerformanceSupported());
        // Basic ads stay allowed in every row, including those without any other right.
        EXPECT_TRUE(a.basicAdsSupported());
    }
    using consent::AdvertConsent;
    // Each character fills the slot at its own position, and slots beyond the end of the text stay
    // off.
    auto slots = AdvertConsent::slotsFromText("10");
    EXPECT_TRUE(slots[0]);
    EXPECT_FALSE(slots[1]);
    slots = AdvertConsent::slotsFromText("1x1");
    // A character other than 1 switches its slot off but still takes up a position, so the second
    // 1 lands in slot 2.
    EXPECT_TRUE(slots[0] && !slots[1] && slots[2] && !slots[3]);
    // The text has twelve characters and the ones stand at 10 and 11. The last slot, 9, must hold
    // its own 0 and not what follows.
    EXPECT_TRUE(AdvertConsent::slotsFromText("000000000011")[9] == false);
    // The flags are fixed when the component is made.
    grant({});
    // These getters describe a child in the EU, which by the table gives no storage, create,
    // select or measure. The existing component must not notice them.
    consent::setBootUpGetters([] {
        consent::BootUpGetters g;
        g.isCoppa = true;
        g.approximativeRegion = "EU";
        return g;
    });
    EXPECT_TRUE(AdvertConsent::instance().allEnabled());
    AdvertConsent::resetForTests();
    // After the reset there is no fallback to default rights: asking for the component throws.
    EXPECT_THROW(AdvertConsent::instance(), std::logic_error);
}

TEST_F(TalvornTest, ThePlugInBridgeInBothForms) {
    using talvorn::extension::Talvorn;
    Talvorn::useForm(Talvorn::Form::Default);
    // The default form takes its id from a network interface. The first two have no hardware
    // address, so the third one's is used; with none at all the id is an empty text.
    reachability->interfaces = {{"lo", "", true, {}}, {"eth0", "", true, {}}, {"wlan0", "02:AA:BB:CC:DD:EE", true, {}}};
    EXPECT_TRUE(Talvorn::isSupported());
    EXPECT_FALSE(Talvorn::exists());
    EXPECT_EQ("1", std::string(Talvorn::VERSION()));
    EXPECT_EQ("default", Talvorn::service().implementation());
    EXPECT_EQ("0", Talvorn::service().nativeVersion());
    EXPECT_EQ("02:AA:BB:CC:DD:EE", Talvorn::service().uniqueId());
    reachability->interfaces = {{"lo", "", true, {}}};
    EXPECT_EQ("", Talvorn::service().uniqueId());

    // The bridge exists once per program, so the old one has to go before the other form can be
    // chosen and created.
    Talvorn::resetForTests();
    Talvorn::useForm(Talvorn::Form::Native);
    EXPECT_EQ("PLUGIN-DEVICE-ID", Talvorn::service().uniqueId());
    EXPECT_EQ("unknown", Talvorn::service().implementation());  // the plug-in has no answer for it
    try {
        // The first bridge was made by service() above, so a direct construction has to throw.
        // Reaching the next line means it did not.
        Talvorn second;
        ADD_FAILURE() << "a second bridge was made";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string("The singleton has already been created. Use Talvorn.service to access the functionality"), e.what());
    }
    std::vector<std::string> removed;
    Talvorn::service().addEventListener(talvorn::extension::PackageManagerEvent::PACKAGE_REMOVED, rt::ListenerKey::unique(),
                                        [&](rt::Event& e) {
                                            auto& p = dynamic_cast<talvorn::extension::PackageManagerEvent&>(e);
                                            // A missing package name would be recorded as the text
                                            // null, so such an event would show up in the
                                            // comparison below.
                                            removed.push_back(p.packageName.value_or("null"));
                                        });
    // Adding a listener on the bridge is passed on to the plug-in under the event's name.
    EXPECT_EQ("addEventListener packagemanager:packageremoved", plugin->calls.back());
    // A notice that cannot be parsed raises no event and does not disturb the listener: the next,
    // well-formed one is the single entry recorded.
    plugin->notify("packagemanager:packageremoved", "not json");
    plugin->notify("packagemanager:packageremoved", "{\"packageName\":\"com.maker.two\"}");
    EXPECT_EQ(std::vector<std::string>{"com.maker.two"}, removed);

    // No native part: every first use fails, and the facade's start goes on.
    Talvorn::resetForTests();
    Talvorn::useForm(Talvorn::Form::Native);
    // With no context to create, each call of service() throws. The start catches this, logs it
    // and still sends its one authorisation, without a device id line.
    extensions::installExtensionContexts({});
    EXPECT_THROW(Talvorn::service(), std::runtime_error);
    grant({});
    rt::LogCapture log;
    start();
    EXPECT_TRUE(log.contains("[TALVORN] [TalVorn] ERROR::The native extension context could not be created"));
    EXPECT_EQ(1u, count("getAuth"));
    EXPECT_FALSE(log.contains("Device Id : "));
}
