// The cross-promotion client's start and guards on the virtual clock: the 6-second
// authorisation guard (with late and overlapping answers), the 1.5-second more-games list
// guard (with answers that are not lists), the panel's opening and the Back and Menu keys.
#include "talvorn_fixture.h"

#include "runtime/Log.h"

using talvorn::TalVorn;

namespace {
// Goes through the application's dispatcher like a real change; the tests count requests straight
// afterwards, without stepping a frame.
void networkChange() { rt::NativeApplication::instance().dispatchEvent(rt::Event(rt::Event::NETWORK_CHANGE)); }
void advance(double ms) { rt::Runtime::get().advanceMs(ms); }
}  // namespace

TEST_F(TalvornTest, InitAloneSendsNothingAndTheFirstInitByEventStartsOnce) {
    grant({});
    TalVorn::init(nullptr, KEY);
    // A network change before initByEvent() must not start the client by itself.
    TalVorn::hndNewWork();
    EXPECT_EQ(0u, transport->calls().size());
    TalVorn::initByEvent();
    TalVorn::initByEvent();
    // Passes the 6-second window, so the third initByEvent() sending nothing is due to the
    // start-once rule and not to a guard that is still closed.
    advance(7000);
    TalVorn::initByEvent();
    EXPECT_EQ(1u, count("getAuth"));
    EXPECT_TRUE(TalVorn::inited());
}

TEST_F(TalvornTest, NetworkChangesAskAgainOnlyAfterTheWindow) {
    grant({});
    // The request stays in flight for the whole test, so only the guard's own tick can reopen it.
    transport->route("*", std::string(URL) + "getAuth", rt::TestTransport::Reply::text(authAnswer()).never());
    start();
    advance(3000);
    networkChange();
    EXPECT_EQ(1u, count("getAuth"));
    // 3000 + 3100 = 6100 ms since the start, but only 3100 ms since the first network change. The
    // second request therefore also shows that a refused change does not begin a new window.
    advance(3100);
    networkChange();
    EXPECT_EQ(2u, count("getAuth"));
    // The new request replaced the one still in flight.
    EXPECT_TRUE(transport->calls().at(0).cancelled);
}

TEST_F(TalvornTest, AnAnswerInItsWindowHoldsTheGuardUntilTheTick) {
    grant({});
    answer("getAuth", authAnswer(), 3);
    start();
    frames(4);
    // The value 1 stands for an answer received within the window. The guard keeps it until the
    // tick, so a network change now asks nothing although no request is pending.
    EXPECT_EQ(1, TalVorn::authGuard());
    networkChange();
    EXPECT_EQ(1u, count("getAuth"));
    advance(6000);
    EXPECT_EQ(0, TalVorn::authGuard());
    networkChange();
    EXPECT_EQ(2u, count("getAuth"));
}

TEST_F(TalvornTest, ALateAnswerDoesNotLockTheClient) {
    grant({});
    answer("getAuth", authAnswer(91), 210);  // 7 seconds at 30 frames a second
    start();
    frames(215);
    EXPECT_EQ(91, TalVorn::masterId());
    // The tick comes at 6 seconds, which is frame 180, and the answer at frame 210. Its data is
    // still taken, but the guard must stay at 0: setting it to 1 after its tick would leave it
    // closed.
    EXPECT_EQ(0, TalVorn::authGuard());
    networkChange();
    EXPECT_EQ(2u, count("getAuth"));
}

TEST_F(TalvornTest, AFailedAuthorisationReopensOnTheTick) {
    grant({});
    transport->route("*", std::string(URL) + "getAuth", rt::TestTransport::Reply::withStatus(503, "busy"));
    rt::LogCapture log;
    start();
    frames(3);
    // A failed request leaves the guard at -1, neither answered nor open; it is the tick that
    // allows the next attempt.
    EXPECT_EQ(-1, TalVorn::authGuard());
    EXPECT_TRUE(log.contains("[TALVORN] [TalVorn] getAuth failed"));
    advance(6000);
    networkChange();
    EXPECT_EQ(2u, count("getAuth"));
}

TEST_F(TalvornTest, TheListGuardAsksOnceItsWindowIsOverAndStopsOnceAListCame) {
    grant({});
    // With the authorisation never answered, a list can only come from the more-games request.
    transport->route("*", std::string(URL) + "getAuth", rt::TestTransport::Reply::text("{}").never());
    answer("campaign/viewMoreapps", "{\"total\":1,\"games\":[{\"campaign_id\":1,\"id_game\":2}]}");
    start();
    TalVorn::showMoreGamesApp(nullptr);
    EXPECT_EQ(0u, count("campaign/viewMoreapps"));
    // Just over the 1500 ms window. Of the two calls that follow only the first sends, since it
    // closes the guard again.
    advance(1510);
    TalVorn::showMoreGamesApp(nullptr);
    TalVorn::showMoreGamesApp(nullptr);
    EXPECT_EQ(1u, count("campaign/viewMoreapps"));
    frames(2);
    EXPECT_EQ(1, TalVorn::listGuard());
    // Each entry is written as campaign id, underscore, game id: campaign 1 and game 2 give "1_2".
    EXPECT_EQ("1_2", TalVorn::moreGamesAppList());
    EXPECT_FALSE(TalVorn::moreGamesEnable());  // a list answer leaves it
    // Far beyond another window, so the unchanged count shows that a received list stops the
    // asking and not merely delays it.
    advance(5000);
    TalVorn::showMoreGamesApp(nullptr);
    EXPECT_EQ(1u, count("campaign/viewMoreapps"));
}

TEST_F(TalvornTest, AnAnswerThatIsNotAListLeavesTheListGuardOpen) {
    grant({});
    transport->route("*", std::string(URL) + "getAuth", rt::TestTransport::Reply::text("{}").never());
    // In turn: no JSON at all, an object without the list, a list member of the wrong type, and
    // JSON whose top level is no object.
    for (const char* body : {"<html>oops</html>", "{\"total\":2}", "{\"games\":\"many\"}", "[1,2]"}) {
        SCOPED_TRACE(body);
        // The body of the previous pass would otherwise still be routed; clearing takes the
        // authorisation route with it, so that one is added again.
        transport->clearRoutes();
        transport->route("*", std::string(URL) + "getAuth", rt::TestTransport::Reply::text("{}").never());
        answer("campaign/viewMoreapps", body);
        // Only the first pass starts the client. The later ones go on with it, so each new request
        // proves that the bad answer before it left the guard open.
        if (!TalVorn::inited()) start();
        std::size_t before = count("campaign/viewMoreapps");
        advance(1600);
        TalVorn::showMoreGamesApp(nullptr);
        frames(2);
        EXPECT_EQ(before + 1, count("campaign/viewMoreapps"));
        EXPECT_NE(1, TalVorn::listGuard());
    }
}

TEST_F(TalvornTest, ThePanelOpensFromItsListAndBackAndMenuCloseIt) {
    grant({});
    answer("getAuth", authAnswer(5, 2));
    start();
    frames(2);
    EXPECT_TRUE(TalVorn::moreGamesEnable());
    EventLog events;
    events.listen(TalVorn::DISPACHER(), {TalVorn::MOREAPPS_DISMISSED});
    int othersGotIt = 0;
    // Counts the keys that the client lets through to other listeners.
    rt::NativeApplication::instance().addEventListener(rt::KeyboardEvent::KEY_DOWN, rt::ListenerKey::unique(),
                                                        [&](rt::Event&) { ++othersGotIt; });
    auto& app = rt::NativeApplication::instance();
    // Closed panel: Back's own action is suppressed and the key goes on.
    EXPECT_TRUE(app.deliverKey(rt::Keyboard::BACK));
    EXPECT_EQ(1, othersGotIt);
    TalVorn::showMoreGamesApp(nullptr);
    ASSERT_TRUE(TalVorn::panel()->shown());
    EXPECT_TRUE(app.deliverKey(rt::Keyboard::BACK));
    EXPECT_EQ(1, othersGotIt);
    EXPECT_FALSE(TalVorn::panel()->shown());
    TalVorn::showMoreGamesApp(nullptr);
    // Menu closes the panel and is kept from other listeners, but unlike Back its own action is
    // not suppressed, hence false. With the panel closed the next press reaches the listener.
    EXPECT_FALSE(app.deliverKey(rt::Keyboard::MENU));
    EXPECT_EQ(1, othersGotIt);
    EXPECT_FALSE(app.deliverKey(rt::Keyboard::MENU));
    EXPECT_EQ(2, othersGotIt);
    // One dismissal for Back and one for Menu; the key presses on a closed panel add none.
    EXPECT_EQ((std::vector<std::string>{TalVorn::MOREAPPS_DISMISSED, TalVorn::MOREAPPS_DISMISSED}), events.types);
    EXPECT_EQ(2u, count("sendData/moreappsImpression"));
}

TEST_F(TalvornTest, BeforeStartNothingShowsAndActivationIsTracked) {
    grant({});
    rt::LogCapture log;
    // All three calls arrive before init(): they may log, but must neither crash nor send.
    TalVorn::hndNewWork();
    TalVorn::showMoreGamesApp(nullptr);
    TalVorn::showInterstitialAds(nullptr);
    EXPECT_TRUE(log.contains("[TALVORN] [TalVorn] [NTWORK EVENT]:"));
    EXPECT_EQ(0u, transport->calls().size());
    start();
    rt::NativeApplication::instance().setActive(false);
    EXPECT_TRUE(TalVorn::appDeactivatedNow());
    rt::NativeApplication::instance().setActive(true);
    EXPECT_FALSE(TalVorn::appDeactivatedNow());
}
