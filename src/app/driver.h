#pragma once
// The headless driver: runs scripted steps against the stage.
//   wait N | wait-ms N | tap NAME[.CHILD...] | tap-at X Y | drag X1 Y1 X2 Y2 STEPS |
//   key back|menu|search | deactivate | activate | screen N | shot FILE.png |
//   dump FILE.json | settle | quit
// Steps run in order; a tap is a press, one frame, a release; settle ticks until no HTTP
// request is in flight (at most 10 s of real time).
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display.h"

namespace app {

struct Step {
    std::string verb;
    std::vector<std::string> args;
};

// Splits "a 1; b 2" into steps; returns none and sets error on a malformed step (an unknown
// verb, a wrong number of arguments, a count or coordinate that is not a number, a key other
// than back, menu or search).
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
