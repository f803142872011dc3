#pragma once
// How a scriptable stand-in answers a call: inside the call, on the next event turn, after a
// number of frame ticks or never; and with which outcome. Shared by the test forms.
#include <functional>
#include <string>

#include "runtime/Events.h"

namespace extensions {

// Event types of the stand-ins besides rt::Event::COMPLETE and rt::ErrorEvent::IO_ERROR.
inline constexpr const char* ERROR_EVENT = "error";
inline constexpr const char* CANCEL_EVENT = "cancel";

enum class When { Now, NextTurn, AfterFrames, Never };
enum class Outcome { Success, Error, IoError, Cancel };

struct Reply {
    When when = When::NextTurn;
    int frames = 1;  // for AfterFrames
    Outcome outcome = Outcome::Success;
    std::string errorText = "simulated failure";

    static Reply now(Outcome o = Outcome::Success) { return {When::Now, 0, o}; }
    static Reply nextTurn(Outcome o = Outcome::Success) { return {When::NextTurn, 0, o}; }
    static Reply afterFrames(int n, Outcome o = Outcome::Success) { return {When::AfterFrames, n, o}; }
    static Reply never() { return {When::Never, 0, Outcome::Success}; }
};

// Runs fn at once (Now), on the next turn (a delay of 0 ms), just before the n-th frame tick
// from now (AfterFrames: a delay of n frame intervals less half a millisecond), or not at all.
void scheduleReply(When when, int frames, std::function<void()> fn);

// Runs fn with the target as `when` says; a later run holds the target weakly (it must be
// owned by a shared pointer), and a target that is gone by then gets nothing.
void runFor(rt::EventDispatcher& target, When when, int frames, std::function<void(rt::EventDispatcher&)> fn);
inline void runFor(rt::EventDispatcher& target, const Reply& r, std::function<void(rt::EventDispatcher&)> fn) {
    runFor(target, r.when, r.frames, std::move(fn));
}

// Dispatches the event of an outcome on `target`: COMPLETE, ERROR_EVENT or IO_ERROR (an
// rt::ErrorEvent carrying `text`), or CANCEL_EVENT.
void dispatchOutcome(rt::EventDispatcher& target, Outcome outcome, const std::string& text);

// dispatchOutcome as `when` says. A later answer needs the target to be owned by a shared
// pointer; a target that is gone by then gets nothing.
void replyWith(rt::EventDispatcher& target, When when, int frames, Outcome outcome, std::string text);
inline void replyWith(rt::EventDispatcher& target, const Reply& r) { replyWith(target, r.when, r.frames, r.outcome, r.errorText); }

}  // namespace extensions
