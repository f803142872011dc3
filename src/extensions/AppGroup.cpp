/*
 * Keeps key-value pairs for a group of apps, in a persistent form and an in-memory test form. In
 * the simulated form, setup chooses the group at once but sets started_ a turn later, and until
 * then reads answer none and writes fail. Each access opens the FormState named after the group,
 * so no values are cached in the object. The test form works on its public map and logs calls,
 * including those that fail.
 */
#include "extensions/AppGroup.h"

#include "extensions/FormState.h"
#include "runtime/Log.h"

namespace extensions {

namespace {
constexpr const char* kLog = "[AppGroup] ";
constexpr std::size_t kMaxKey = 256;
constexpr std::size_t kMaxValue = 64 * 1024;

// Lengths are counted in bytes, from 1 to 256, so a key with non-ASCII letters reaches the limit
// with fewer characters.
bool usableKey(std::string_view key) { return !key.empty() && key.size() <= kMaxKey; }
}  // namespace

bool validGroupId(std::string_view id) {
    if (id.empty() || id.size() > 128) return false;
    // The unsigned type matters: isalnum is undefined for negative values, which a plain char can
    // hold. "group.my-app" passes, while "a/b" and "my app" do not; the id becomes part of a store
    // name.
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '_') return false;
    return true;
}

// ---------------------------------------------------------------- simulated iOS

void SimulatedAppGroup::setup(const std::string& setupCode, const std::string& groupId, AppGroupStorage) {
    // A refused id sends no event and leaves the group and the started flag as they were.
    if (!validGroupId(groupId)) {
        rt::log(std::string(kLog) + "setup refused: not a group id");
        return;
    }
    group_ = groupId;
    rt::log(std::string(kLog) + "setup for " + groupId);
    runFor(*this, When::NextTurn, 0, [](rt::EventDispatcher& self) {
        auto& g = static_cast<SimulatedAppGroup&>(self);
        // The flag is set before the event, so a listener can read and write values straight away.
        g.started_ = true;
        g.dispatchEvent(rt::Event(INITIALISED_EVENT));
    });
}

std::optional<std::string> SimulatedAppGroup::getKeyValue(std::string_view key) const {
    // No value can mean three things: not started, an unusable key, or nothing stored under it.
    if (!started_ || !usableKey(key)) return std::nullopt;
    return FormState("appGroup." + group_).text(key);
}

bool SimulatedAppGroup::setKeyValue(std::string_view key, const std::string& value) {
    // A value of exactly 65536 bytes is still accepted. All checks come before the store is
    // opened, so a refused write changes nothing.
    if (!started_ || !usableKey(key) || value.size() > kMaxValue) return false;
    FormState("appGroup." + group_).set(key, value);
    return true;
}

bool SimulatedAppGroup::removeKeyValue(std::string_view key) {
    // Success means that the request was allowed, not that the key existed.
    if (!started_ || !usableKey(key)) return false;
    FormState("appGroup." + group_).remove(key);
    return true;
}

bool SimulatedAppGroup::removeAll() {
    if (!started_) return false;
    FormState("appGroup." + group_).clear();
    return true;
}

// ---------------------------------------------------------------- test form

void TestAppGroup::setup(const std::string& setupCode, const std::string& groupId, AppGroupStorage) {
    calls.push_back("setup " + setupCode + " " + groupId);
    // The call is already logged at this point. With an unsupported form or another outcome, no
    // start is scheduled, and only answerSetup called by hand can still bring one.
    if (!supported || setupReply.outcome != Outcome::Success) return;
    runFor(*this, setupReply, [](rt::EventDispatcher& self) { static_cast<TestAppGroup&>(self).answerSetup(); });
}

void TestAppGroup::answerSetup() {
    started_ = true;
    dispatchEvent(rt::Event(INITIALISED_EVENT));
}

std::optional<std::string> TestAppGroup::getKeyValue(std::string_view key) const {
    calls.push_back("getKeyValue " + std::string(key));
    // The map's transparent std::less<> lets a string_view be looked up without making a string.
    // The started flag plays no part, so a test can fill the values and read them without a setup.
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

bool TestAppGroup::setKeyValue(std::string_view key, const std::string& value) {
    calls.push_back("setKeyValue " + std::string(key) + " " + value);
    // A scripted failure is logged but leaves the old value in place.
    if (!writesSucceed) return false;
    values.insert_or_assign(std::string(key), value);
    return true;
}

bool TestAppGroup::removeKeyValue(std::string_view key) {
    calls.push_back("removeKeyValue " + std::string(key));
    if (auto it = values.find(key); it != values.end()) values.erase(it);
    return writesSucceed;
}

bool TestAppGroup::removeAll() {
    calls.push_back("removeAll");
    values.clear();
    return writesSucceed;
}

}  // namespace extensions
