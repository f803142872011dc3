#pragma once
// The headless driver: runs scripted steps against the stage.
//   wait N | wait-ms N | tap NAME[.CHILD...] | tap-at X Y | drag X1 Y1 X2 Y2 STEPS |
//   key NAME | net on|off | deactivate | activate | screen N | shot FILE.png | draw |
//   dump FILE.json | settle | house-interstitial | more-games | quit
// `draw` draws the frame into a canvas as a window would, writing nothing.
// `key` delivers a device key by name (back, menu, search, escape, enter, space, tab,
// backspace, delete, left, up, right, down, home, end, pageup, pagedown, f1 to f12, a letter
// or a digit); `net` turns the network off or on (the reachability extension and the
// runtime's network-change notice).
// `house-interstitial` asks the cross-promotion client for its house interstitial (as the
// show screen does, with the 100 ms delay).
// `more-games` opens the more-games panel as the more-games button will.
// `settle` ticks until no HTTP request is in flight (at most 10 s of real time).
// Steps run in order; a tap is a press, one frame, a release.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runtime/Display.h"

namespace app {

struct Step {
    std::string verb;
    std::vector<std::string> args;
};

// Splits "a 1; b 2" into steps; returns none and sets error on a malformed step (an unknown
// verb, a wrong number of arguments, a count or coordinate that is not a number, a key name
// the driver does not know, a `net` other than on or off).
std::optional<std::vector<Step>> parseSteps(const std::string& script, std::string& error);

// The first visible object with that instance name (a dotted path narrows it), searched
// from the stage level by level (shallowest first).
rt::DisplayObject* findByPath(const std::string& path);

// The display list as JSON: each object has name, symbol (its library symbol, else its class),
// kind, visible, alpha, x, y, scaleX and scaleY; clips add frame, frames and label, text
// fields text, containers children.
nlohmann::json dumpDisplayList(const rt::DisplayObject& obj);

class Driver {
public:
    // Runs the steps; returns 0, or 3 when a step failed (the error says why).
    int run(const std::vector<Step>& steps);
    const std::string& error() const { return error_; }
    bool quit() const { return quit_; }

private:
    bool runStep(const Step& s);
    std::string error_;
    bool quit_ = false;
};

}  // namespace app
