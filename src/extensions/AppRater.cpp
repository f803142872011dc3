/*
 * Keeps the rater's launch counts and the player's answers, and raises the rating dialog and the
 * review sheet, in a simulated phone form and a scripted test form. In the simulated form
 * applicationLaunched and userDidSignificantEvent add to stored counts, and areRatingConditionsMet
 * weighs these against the limits held in members. showRatingDialog then draws the dialog on a
 * later turn, and choose stores the answer and sends its event. What must outlast a run goes
 * through FormState under one name, while limits, texts and the showing flag live in the object.
 * The test form only logs calls and sends scripted events.
 */
#include "extensions/AppRater.h"

#include <chrono>

#include "extensions/AppRaterSheets.h"
#include "extensions/FormState.h"
#include "runtime/Log.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[AppRater] ";
constexpr const char* kState = "appRater";

const char* choiceEvent(RaterChoice c) {
    switch (c) {
        case RaterChoice::Rate: return IAppRater::RATE_SELECTED;
        case RaterChoice::Later: return IAppRater::LATER_SELECTED;
        case RaterChoice::Never: return IAppRater::DECLINE_SELECTED;
    }
    // Reached only by a value outside the enumerators; it counts as Later, the answer that settles
    // nothing for good.
    return IAppRater::LATER_SELECTED;
}

// A key that was never stored reads as 0, so a first run needs no setup.
int count(const char* key) { return FormState(kState).whole(key).value_or(0); }

// Stops at INT32_MAX, since adding one more would overflow a signed int.
void bump(const char* key) {
    const int n = count(key);
    if (n < INT32_MAX) FormState(kState).set(key, n + 1);
}

}  // namespace

const char* installerStoreName(InstallerStore s) {
    switch (s) {
        case InstallerStore::Amazon: return "amazon";
        case InstallerStore::GooglePlay: return "googlePlay";
        case InstallerStore::AppStore: return "appStore";
        case InstallerStore::Unknown: return "unknown";
    }
    return "unknown";
}

// Searches through installerStoreName, so both directions share one set of spellings. The match is
// exact and case-sensitive: "amazon" is found, "Amazon" gives none. The name "unknown" gives the
// value Unknown, which differs from none.
std::optional<InstallerStore> installerStoreFromName(std::string_view name) {
    for (InstallerStore s : {InstallerStore::Amazon, InstallerStore::GooglePlay, InstallerStore::AppStore, InstallerStore::Unknown})
        if (name == installerStoreName(s)) return s;
    return std::nullopt;
}

const char* raterChoiceName(RaterChoice c) {
    switch (c) {
        case RaterChoice::Rate: return "rate";
        case RaterChoice::Later: return "later";
        case RaterChoice::Never: return "never";
    }
    return "later";
}

// Inverse of raterChoiceName by the same kind of search; a new choice must also join this list, or
// its name will not be found.
std::optional<RaterChoice> raterChoiceFromName(std::string_view name) {
    for (RaterChoice c : {RaterChoice::Rate, RaterChoice::Later, RaterChoice::Never})
        if (name == raterChoiceName(c)) return c;
    return std::nullopt;
}

// ---------------------------------------------------------------- simulated phone

SimulatedAppRater::SimulatedAppRater(bool ios) : store(ios ? InstallerStore::AppStore : InstallerStore::GooglePlay) {}

// Day number used by the date rules. Without a `today` function, whole hours since 1970 are
// divided by 24 and rounded down, so 49 hours give day 2 and the day changes at midnight UTC, not
// local midnight.
long long SimulatedAppRater::day() const {
    if (today) return today();
    using namespace std::chrono;
    return duration_cast<hours>(system_clock::now().time_since_epoch()).count() / 24;
}

void SimulatedAppRater::setApplicationId(const std::string& appId, RaterImplementation implementation) {
    rt::log(std::string(kLog) + "application id \"" + appId + "\" (" +
            (implementation == RaterImplementation::IOS ? "iOS" : "Android") + ")");
}

void SimulatedAppRater::setDialogLabels(const std::string& rate, const std::string& later, const std::string& never) {
    labels_ = {rate, later, never};
}

int SimulatedAppRater::launches() const { return count("launches"); }
int SimulatedAppRater::significantEvents() const { return count("significantEvents"); }
int SimulatedAppRater::inAppReviewRequests() const { return count("inAppReviews"); }

// Tests run from final to temporary: a stored Rate or Never ends the matter until reset(), then
// come the days since the first launch, the reminder day and last the counts.
bool SimulatedAppRater::areRatingConditionsMet() const {
    FormState state(kState);
    if (state.truth("rated").value_or(false) || state.truth("declined").value_or(false)) return false;
    const long long now = day();
    // Before any recorded launch the first day is taken as today, so zero days have passed.
    const long long first = state.whole("firstLaunchDay").value_or(int(now));
    // With a first launch on day 100 and daysUntil_ at 3, day 102 fails and day 103 passes. A
    // negative daysUntil_ skips the test.
    if (daysUntil_ >= 0 && now - first < daysUntil_) return false;
    if (now < state.whole("remindFromDay").value_or(0)) return false;
    // Both limits must be reached. With the initial 3 and 0, the third launch is enough and no
    // significant event is needed.
    return launches() >= launchesUntil_ && significantEvents() >= eventsUntil_;
}

void SimulatedAppRater::userDidSignificantEvent() { bump("significantEvents"); }

void SimulatedAppRater::applicationLaunched() {
    FormState state(kState);
    // Written only when absent, so later launches do not move the start of the waiting time.
    if (!state.whole("firstLaunchDay")) state.set("firstLaunchDay", day());
    bump("launches");
}

void SimulatedAppRater::showRatingDialog() {
    rt::log(std::string(kLog) + "rating dialog \"" + title_ + "\"");
    // Set at once, before the sheet exists, so a choose() made before the next turn is accepted.
    // The callback then finds the flag cleared and draws nothing.
    dialogShowing_ = true;
    runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) {
        auto& r = static_cast<SimulatedAppRater&>(self);
        if (r.dialogShowing()) AppRaterSheets::showDialog(r, r.dialogTitle(), r.dialogMessage(), r.dialogLabels());
        r.dispatchEvent(rt::Event(DIALOG_DISPLAYED));
        // Read after DIALOG_DISPLAYED was sent, so a listener of that event can still set the
        // choice.
        if (r.dialogChoice) {
            // The choice is copied now; changing dialogChoice during the wait does not alter the
            // answer on its way.
            const RaterChoice c = *r.dialogChoice;
            runFor(r, When::AfterFrames, r.choiceFrames, [c](rt::EventDispatcher& s) { static_cast<SimulatedAppRater&>(s).choose(c); });
        }
    });
}

// Takes one answer per dialog. Button taps and the scripted choice both end here, and whichever
// comes second finds the flag cleared and is dropped. The answer is stored before the event goes
// out, so a listener can already ask areRatingConditionsMet or open another dialog.
void SimulatedAppRater::choose(RaterChoice choice) {
    if (!dialogShowing_) return;
    dialogShowing_ = false;
    AppRaterSheets::hideDialog();
    FormState state(kState);
    // Rate and Never are lasting marks, while Later only moves a date: on day 100 with remindDays_
    // at 1 it stores 101, and the conditions fail until that day. A negative delay counts as 0.
    if (choice == RaterChoice::Rate) state.set("rated", true);
    else if (choice == RaterChoice::Never) state.set("declined", true);
    else state.set("remindFromDay", day() + std::max(0, remindDays_));
    rt::log(std::string(kLog) + "the player chose " + raterChoiceName(choice));
    dispatchEvent(rt::Event(choiceEvent(choice)));
}

// Marks the player as having rated without sending an event, so the conditions are not met from
// then on.
void SimulatedAppRater::rate() {
    FormState(kState).set("rated", true);
    rt::log(std::string(kLog) + "store rating page opened");
}

// Clears everything stored: counts, first launch day, reminder day, both final answers and the
// review total. The limits and dialog texts are members and stay as set.
void SimulatedAppRater::reset() {
    FormState(kState).clear();
    rt::log(std::string(kLog) + "counts reset");
}

void SimulatedAppRater::requestInAppReview() {
    // Counted before logging, so the logged total includes this request.
    bump("inAppReviews");
    rt::log(std::string(kLog) + "in-app review requested (" + std::to_string(inAppReviewRequests()) + " so far)");
    AppRaterSheets::showReview(store == InstallerStore::AppStore);
    // The sheet goes before REVIEW_COMPLETE is sent, so listeners run with it already off the
    // stage. The event carries no word on whether a rating was given.
    runFor(*this, When::AfterFrames, reviewFrames, [](rt::EventDispatcher& self) {
        AppRaterSheets::hideReview();
        self.dispatchEvent(rt::Event(REVIEW_COMPLETE));
    });
}

// ---------------------------------------------------------------- test form

InstallerStore TestAppRater::installerStore() const {
    // Queries are logged as well; `calls` is mutable so that const methods can add to it.
    calls.push_back("installerStore");
    return store;
}
void TestAppRater::setApplicationId(const std::string& appId, RaterImplementation implementation) {
    calls.push_back("setApplicationId " + appId + " " + (implementation == RaterImplementation::IOS ? "ios" : "android"));
}
void TestAppRater::retrieveApplicationId() { calls.push_back("retrieveApplicationId"); }
void TestAppRater::setAutoPrompt(bool autoPrompt) { calls.push_back(std::string("setAutoPrompt ") + (autoPrompt ? "true" : "false")); }
void TestAppRater::setLaunchesUntilPrompt(int n) { calls.push_back("setLaunchesUntilPrompt " + std::to_string(n)); }
void TestAppRater::setDaysUntilPrompt(int days) { calls.push_back("setDaysUntilPrompt " + std::to_string(days)); }
void TestAppRater::setTimeBeforeReminding(int days) { calls.push_back("setTimeBeforeReminding " + std::to_string(days)); }
void TestAppRater::setSignificantEventsUntilPrompt(int n) { calls.push_back("setSignificantEventsUntilPrompt " + std::to_string(n)); }
void TestAppRater::setDialogTitle(const std::string& title) { calls.push_back("setDialogTitle " + title); }
void TestAppRater::setDialogMessage(const std::string& message) { calls.push_back("setDialogMessage " + message); }
void TestAppRater::setDialogLabels(const std::string& rate, const std::string& later, const std::string& never) {
    // The three labels form one entry, split by bars, as in "setDialogLabels Yes|Later|No".
    calls.push_back("setDialogLabels " + rate + "|" + later + "|" + never);
}
bool TestAppRater::areRatingConditionsMet() const {
    calls.push_back("areRatingConditionsMet");
    // The scripted answer alone decides; launches, events and limits that were logged have no
    // effect on it.
    return conditionsMet;
}
void TestAppRater::userDidSignificantEvent() { calls.push_back("userDidSignificantEvent"); }
void TestAppRater::applicationLaunched() { calls.push_back("applicationLaunched"); }
void TestAppRater::showRatingDialog() {
    calls.push_back("showRatingDialog");
    // dialogReply sets the timing. The choice follows DIALOG_DISPLAYED in the same callback, and
    // without one the test calls choose() itself.
    runFor(*this, dialogReply, [](rt::EventDispatcher& self) {
        auto& r = static_cast<TestAppRater&>(self);
        r.dispatchEvent(rt::Event(DIALOG_DISPLAYED));
        if (r.dialogChoice) r.choose(*r.dialogChoice);
    });
}
void TestAppRater::rate() { calls.push_back("rate"); }
void TestAppRater::reset() { calls.push_back("reset"); }
bool TestAppRater::isInAppReviewSupported() const {
    calls.push_back("isInAppReviewSupported");
    return inAppReviewSupported;
}
void TestAppRater::requestInAppReview() {
    calls.push_back("requestInAppReview");
    runFor(*this, reviewReply, [](rt::EventDispatcher& self) { self.dispatchEvent(rt::Event(REVIEW_COMPLETE)); });
}
// Needs no showing dialog and leaves no log entry, unlike the simulated form, which ignores a
// choice when no dialog is up.
void TestAppRater::choose(RaterChoice choice) { dispatchEvent(rt::Event(choiceEvent(choice))); }

}  // namespace extensions
