/*
 * Delivers a scripted answer to an event dispatcher, either inside the call or later through a
 * runtime timer. replyWith() wraps dispatchOutcome() in a function, runFor() guards the target's
 * lifetime, and scheduleReply() picks the moment.
 */
#include "extensions/Reply.h"

#include <algorithm>
#include <memory>

#include "runtime/Runtime.h"

namespace extensions {

void scheduleReply(When when, int frames, std::function<void()> fn) {
    switch (when) {
        case When::Now:
            fn();
            break;
        case When::NextTurn:
            rt::setTimeout(std::move(fn), 0);
            break;
        // Example: 3 frames of 40 ms give 3 * 40 - 0.5 = 119.5 ms. A count of 0 or less is treated
        // as 1.
        case When::AfterFrames: {
            // Due half a millisecond before the n-th frame time, so that it runs in the turn
            // right before that tick whatever the rounding of the frame interval.
            const double ms = std::max(1, frames) * rt::Runtime::get().frameIntervalMs() - 0.5;
            rt::setTimeout(std::move(fn), ms);
            break;
        }
        case When::Never:
            break;
    }
}

void dispatchOutcome(rt::EventDispatcher& target, Outcome outcome, const std::string& text) {
    switch (outcome) {
        case Outcome::Success:
            target.dispatchEvent(rt::Event(rt::Event::COMPLETE));
            break;
        case Outcome::Error:
        case Outcome::IoError: {
            // Both failures share one event class and differ only in the event type.
            rt::ErrorEvent e(outcome == Outcome::Error ? ERROR_EVENT : rt::ErrorEvent::IO_ERROR);
            e.text = text;
            target.dispatchEvent(e);
            break;
        }
        case Outcome::Cancel:
            target.dispatchEvent(rt::Event(CANCEL_EVENT));
            break;
    }
}

void runFor(rt::EventDispatcher& target, When when, int frames, std::function<void(rt::EventDispatcher&)> fn) {
    // Handled before weak_from_this(), so an immediate answer also works for a target that no
    // shared pointer owns.
    if (when == When::Now) {
        fn(target);
        return;
    }
    std::weak_ptr<rt::EventDispatcher> weak = target.weak_from_this();
    scheduleReply(when, frames, [weak, fn = std::move(fn)]() {
        if (auto self = weak.lock()) fn(*self);
    });
}

void replyWith(rt::EventDispatcher& target, When when, int frames, Outcome outcome, std::string text) {
    // The closure owns the text, since it may run long after the caller's string is gone.
    runFor(target, when, frames, [outcome, text = std::move(text)](rt::EventDispatcher& self) { dispatchOutcome(self, outcome, text); });
}

}  // namespace extensions
