#include "app/HeadlessDriver.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <typeinfo>

#include "app/Program.h"
#include "extensions/Extensions.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/StageCanvas.h"
#include "runtime/net/HttpClient.h"
#include "runtime/TextField.h"
#include "talvorn/TalVorn.h"

namespace app {

namespace {
std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool toNumber(const std::string& s, double& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// The key names a `key` step takes (case does not matter) and the key codes they deliver.
std::optional<unsigned> keyCodeNamed(std::string name) {
    for (auto& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    static const std::pair<const char*, unsigned> named[] = {
        {"back", rt::Keyboard::BACK}, {"menu", rt::Keyboard::MENU}, {"search", rt::Keyboard::SEARCH},
        {"escape", rt::Keyboard::ESCAPE}, {"enter", 13}, {"space", 32}, {"tab", 9}, {"backspace", 8},
        {"delete", 46}, {"left", 37}, {"up", 38}, {"right", 39}, {"down", 40}, {"home", 36}, {"end", 35},
        {"pageup", 33}, {"pagedown", 34}};
    for (auto& [n, code] : named)
        if (name == n) return code;
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return unsigned(std::toupper(static_cast<unsigned char>(name[0])));  // letters and digits: their ASCII code
    if (name.size() >= 2 && name.size() <= 3 && name[0] == 'f') {
        int n = 0;
        auto r = std::from_chars(name.data() + 1, name.data() + name.size(), n);
        if (r.ec == std::errc() && r.ptr == name.data() + name.size() && n >= 1 && n <= 12) return 111u + unsigned(n);
    }
    return std::nullopt;
}

// The class of an object for the dump, without the runtime's namespace.
std::string className(const rt::DisplayObject& obj) {
    std::string n = rt::typeName(typeid(obj));
    if (n.rfind("rt::", 0) == 0) n = n.substr(4);
    return n;
}

bool effectivelyVisible(const rt::DisplayObject* d) {
    for (; d; d = d->parent())
        if (!d->visible()) return false;
    return true;
}

rt::DisplayObject* findNamed(rt::DisplayObject* from, const std::string& name, bool directOnly) {
    auto* c = dynamic_cast<rt::DisplayObjectContainer*>(from);
    if (!c) return nullptr;
    for (auto& k : c->children())
        if (k->name == name && effectivelyVisible(k.get())) return k.get();
    if (directOnly) return nullptr;
    for (auto& k : c->children())
        if (auto* r = findNamed(k.get(), name, false)) return r;
    return nullptr;
}

// ---------------------------------------------------------------- the steps
//
// Each verb is one row: its name, the kinds of its arguments (their number is the verb's
// arity) and what it does. Parsing checks a step against its row; running checks it again
// (steps may be made without parsing) and then calls the row's handler.

// What an argument must be.
enum class Arg {
    Count,     // a number of zero or more
    Number,    // any number
    Repeats,   // a number of one or more
    Frame,     // a whole number of one or more
    KeyName,   // a name keyCodeNamed knows
    OnOff,     // "on" or "off"
    Text,      // anything (a name, a path, a file)
};

// What a wrong argument is told it is not; empty when the argument is fine.
std::string checkArg(Arg kind, const std::string& a) {
    double v = 0;
    switch (kind) {
        case Arg::Count: return toNumber(a, v) && v >= 0 ? "" : "a count of zero or more";
        case Arg::Number: return toNumber(a, v) ? "" : "a number";
        case Arg::Repeats: return toNumber(a, v) && v >= 1 ? "" : "a count of one or more";
        case Arg::Frame: return toNumber(a, v) && v >= 1 && v == std::floor(v) ? "" : "a frame number";
        case Arg::KeyName:
            return keyCodeNamed(a) ? ""
                                   : "a key name (back, menu, search, escape, enter, space, tab, backspace, delete, "
                                     "arrows, home, end, pageup, pagedown, f1-f12, a letter or digit)";
        case Arg::OnOff: return a == "on" || a == "off" ? "" : "on or off";
        case Arg::Text: return "";
    }
    return "";
}

// A step being run, with what its handler reaches.
struct Turn {
    const Step& step;
    rt::Runtime& rtm;
    rt::Stage& stage;
    std::string& error;
    bool& quit;
    // Argument i as a number (checked before the handler runs).
    double number(size_t i) const {
        double v = 0;
        toNumber(step.args[i], v);
        return v;
    }
    bool fail(std::string why) {
        error = std::move(why);
        return false;
    }
};

bool exitRequested() { return rt::NativeApplication::instance().exitRequested(); }

// A press at (x, y), one frame, a release.
void tapAt(Turn& t, double x, double y) {
    t.stage.pointerMove(x, y);
    t.stage.pointerDown(x, y);
    t.rtm.stepFrame();
    t.stage.pointerUp(x, y);
}

bool wait(Turn& t) {
    for (int i = 0; i < int(t.number(0)) && !exitRequested(); ++i) t.rtm.stepFrame();
    return true;
}

bool waitMs(Turn& t) {
    t.rtm.advanceMs(t.number(0));
    return true;
}

bool tap(Turn& t) {
    rt::DisplayObject* d = findByPath(t.step.args[0]);
    if (!d) return t.fail("no visible object named \"" + t.step.args[0] + "\"");
    rt::Rect b = d->getBounds(&t.stage);
    tapAt(t, b.x + b.width / 2, b.y + b.height / 2);
    return true;
}

bool tapAtStep(Turn& t) {
    tapAt(t, t.number(0), t.number(1));
    return true;
}

bool drag(Turn& t) {
    double x1 = t.number(0), y1 = t.number(1), x2 = t.number(2), y2 = t.number(3);
    int steps = std::max(1, int(t.number(4)));
    t.stage.pointerMove(x1, y1);
    t.stage.pointerDown(x1, y1);
    t.rtm.stepFrame();
    for (int i = 1; i <= steps; ++i) {
        double f = double(i) / steps;
        t.stage.pointerMove(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
        t.rtm.stepFrame();
    }
    t.stage.pointerUp(x2, y2);
    return true;
}

bool key(Turn& t) {
    const unsigned code = *keyCodeNamed(t.step.args[0]);
    bool cancelled = rt::NativeApplication::instance().deliverKey(code);
    // Back that no listener cancelled leaves the app, as the system would.
    if (!cancelled && code == rt::Keyboard::BACK) rt::NativeApplication::instance().exit(0);
    return true;
}

bool net(Turn& t) {
    // Reachability and the runtime's network-change notice follow.
    extensions::reachability()->setReachable(t.step.args[0] == "on");
    return true;
}

bool deactivate(Turn&) {
    rt::NativeApplication::instance().setActive(false);
    return true;
}

bool activate(Turn&) {
    rt::NativeApplication::instance().setActive(true);
    return true;
}

bool screen(Turn& t) {
    auto* root = t.stage.numChildren() > 0 ? dynamic_cast<rt::MovieClip*>(t.stage.getChildAt(0)) : nullptr;
    if (!root) return t.fail("the root scene is not a timeline clip");
    try {
        root->gotoAndStop(int(t.number(0)));
    } catch (const std::exception& e) {
        return t.fail(e.what());
    }
    return true;
}

bool shot(Turn& t) {
    if (!writeScreenshot(t.step.args[0])) return t.fail("cannot write " + t.step.args[0]);
    return true;
}

bool draw(Turn& t) {
    // The frame a window would show, drawn into a canvas and kept nowhere.
    rt::StageCanvas canvas;
    if (!canvas.update(t.stage)) return t.fail("the frame could not be drawn");
    return true;
}

bool dump(Turn& t) {
    std::ofstream f(t.step.args[0], std::ios::binary);
    if (f) f << dumpDisplayList(t.stage).dump(1) << "\n";
    if (!f) return t.fail("cannot write " + t.step.args[0]);
    return true;
}

bool settle(Turn& t) {
    // Ticks until every request has been delivered, for at most 10 s of real time.
    auto& client = rt::HttpClient::get();
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (client.inFlight() > 0 && !exitRequested() && std::chrono::steady_clock::now() < until) t.rtm.stepFrame();
    if (client.inFlight() > 0 && !exitRequested())
        rt::log("[tardimo] settle: " + std::to_string(client.inFlight()) + " request(s) still in flight after 10 s");
    return true;
}

// Shows the cross-promotion client's house interstitial over the stage, as the show screen does.
bool houseInterstitial(Turn& t) {
    talvorn::TalVorn::showInterstitialAds(&t.stage);
    return true;
}

// Opens the more-games panel over the stage, as the more-games button does.
bool moreGames(Turn& t) {
    talvorn::TalVorn::showMoreGamesApp(&t.stage);
    return true;
}

bool quit(Turn& t) {
    t.quit = true;
    return true;
}

struct Verb {
    const char* name;
    int arity;
    Arg args[5];
    bool (*run)(Turn&);
};
const Verb kVerbs[] = {
    {"wait", 1, {Arg::Count}, wait},
    {"wait-ms", 1, {Arg::Count}, waitMs},
    {"tap", 1, {Arg::Text}, tap},
    {"tap-at", 2, {Arg::Number, Arg::Number}, tapAtStep},
    {"drag", 5, {Arg::Number, Arg::Number, Arg::Number, Arg::Number, Arg::Repeats}, drag},
    {"key", 1, {Arg::KeyName}, key},
    {"net", 1, {Arg::OnOff}, net},
    {"deactivate", 0, {}, deactivate},
    {"activate", 0, {}, activate},
    {"screen", 1, {Arg::Frame}, screen},
    {"shot", 1, {Arg::Text}, shot},
    {"draw", 0, {}, draw},
    {"dump", 1, {Arg::Text}, dump},
    {"settle", 0, {}, settle},
    {"house-interstitial", 0, {}, houseInterstitial},
    {"more-games", 0, {}, moreGames},
    {"quit", 0, {}, quit},
};

// The row of a well-formed step; none, with the error set, for an unknown verb, a wrong
// number of arguments or an argument of the wrong kind.
const Verb* verbOf(const Step& s, std::string& error) {
    const Verb* verb = nullptr;
    for (auto& v : kVerbs)
        if (s.verb == v.name) verb = &v;
    if (!verb) {
        error = "unknown step \"" + s.verb + "\"";
        return nullptr;
    }
    if (int(s.args.size()) != verb->arity) {
        std::string text = s.verb;
        for (auto& a : s.args) text += " " + a;
        error = "step \"" + text + "\" needs " + std::to_string(verb->arity) + " argument(s)";
        return nullptr;
    }
    for (int i = 0; i < verb->arity; ++i) {
        if (std::string want = checkArg(verb->args[i], s.args[i]); !want.empty()) {
            error = "\"" + s.args[i] + "\" is not " + want + " (step \"" + s.verb + "\")";
            return nullptr;
        }
    }
    return verb;
}
}  // namespace

std::optional<std::vector<Step>> parseSteps(const std::string& script, std::string& error) {
    std::vector<Step> steps;
    std::stringstream ss(script);
    std::string part;
    while (std::getline(ss, part, ';')) {
        part = trim(part);
        if (part.empty()) continue;
        std::stringstream ws(part);
        Step s;
        ws >> s.verb;
        std::string a;
        while (ws >> a) s.args.push_back(a);
        if (!verbOf(s, error)) return std::nullopt;
        steps.push_back(std::move(s));
    }
    return steps;
}

rt::DisplayObject* findByPath(const std::string& path) {
    std::vector<std::string> parts;
    std::stringstream ss(path);
    std::string p;
    while (std::getline(ss, p, '.')) parts.push_back(p);
    if (parts.empty()) return nullptr;
    // The first part is searched anywhere, shallower objects first (so the screen's own
    // `next_btn` wins over one deep inside a panel); later parts are looked for below it.
    std::vector<rt::DisplayObject*> candidates;
    std::vector<rt::DisplayObject*> level{&rt::stage()};
    while (!level.empty()) {
        std::vector<rt::DisplayObject*> next;
        for (rt::DisplayObject* d : level) {
            auto* c = dynamic_cast<rt::DisplayObjectContainer*>(d);
            if (!c) continue;
            for (auto& k : c->children()) {
                if (k->name == parts[0] && effectivelyVisible(k.get())) candidates.push_back(k.get());
                next.push_back(k.get());
            }
        }
        level = std::move(next);
    }
    for (rt::DisplayObject* cand : candidates) {
        rt::DisplayObject* cur = cand;
        for (size_t i = 1; cur && i < parts.size(); ++i) cur = findNamed(cur, parts[i], false);
        if (cur) return cur;
    }
    return nullptr;
}

nlohmann::json dumpDisplayList(const rt::DisplayObject& obj) {
    nlohmann::json j;
    j["name"] = obj.name;
    j["symbol"] = obj.symbolName().empty() ? className(obj) : obj.symbolName();
    j["kind"] = obj.kind();
    if (auto* mc = dynamic_cast<const rt::MovieClip*>(&obj)) {
        j["frame"] = mc->currentFrame();
        j["frames"] = mc->totalFrames();
        j["label"] = mc->currentLabel();
    }
    j["visible"] = obj.visible();
    j["alpha"] = obj.alpha();
    j["x"] = obj.x();
    j["y"] = obj.y();
    j["scaleX"] = obj.scaleX();
    j["scaleY"] = obj.scaleY();
    if (auto* tf = dynamic_cast<const rt::TextField*>(&obj)) j["text"] = tf->text();
    if (auto* c = dynamic_cast<const rt::DisplayObjectContainer*>(&obj)) {
        nlohmann::json kids = nlohmann::json::array();
        for (auto& k : c->children()) kids.push_back(dumpDisplayList(*k));
        j["children"] = std::move(kids);
    }
    return j;
}

int Driver::run(const std::vector<Step>& steps) {
    for (auto& s : steps) {
        if (!runStep(s)) {
            rt::log("[tardimo] step \"" + s.verb + "\" failed: " + error_);
            return 3;
        }
        if (quit_ || rt::NativeApplication::instance().exitRequested()) break;
    }
    return 0;
}

bool Driver::runStep(const Step& s) {
    const Verb* verb = verbOf(s, error_);
    if (!verb) return false;
    auto& rtm = rt::Runtime::get();
    Turn turn{s, rtm, rtm.stage(), error_, quit_};
    return verb->run(turn);
}

}  // namespace app
