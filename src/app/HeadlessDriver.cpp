#include "app/HeadlessDriver.h"

#include <cxxabi.h>

#include <cctype>
#include <charconv>
#include <chrono>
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
#include "runtime/Runtime.h"
#include "runtime/net/HttpClient.h"
#include "runtime/TextField.h"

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

struct Arity {
    const char* verb;
    int args;
};
constexpr Arity kVerbs[] = {{"wait", 1},   {"wait-ms", 1}, {"tap", 1},        {"tap-at", 2},   {"drag", 5},
                            {"key", 1},    {"deactivate", 0}, {"activate", 0}, {"screen", 1}, {"shot", 1},
                            {"dump", 1},   {"settle", 0}, {"quit", 0},
                            {"net", 1}};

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

// What the arguments of a step must be; an empty text when they are fine.
std::string checkArgs(const Step& s) {
    auto number = [&](size_t i, double& v) { return toNumber(s.args[i], v); };
    double v;
    auto bad = [&](size_t i, const std::string& want) { return "\"" + s.args[i] + "\" is not " + want + " (step \"" + s.verb + "\")"; };
    if (s.verb == "wait" || s.verb == "wait-ms") {
        if (!number(0, v) || v < 0) return bad(0, "a count of zero or more");
    } else if (s.verb == "tap-at") {
        for (size_t i = 0; i < 2; ++i)
            if (!number(i, v)) return bad(i, "a number");
    } else if (s.verb == "drag") {
        for (size_t i = 0; i < 4; ++i)
            if (!number(i, v)) return bad(i, "a number");
        if (!number(4, v) || v < 1) return bad(4, "a count of one or more");
    } else if (s.verb == "screen") {
        if (!number(0, v) || v < 1 || v != std::floor(v)) return bad(0, "a frame number");
    } else if (s.verb == "key") {
        if (!keyCodeNamed(s.args[0])) return bad(0, "a key name (back, menu, search, escape, enter, space, tab, backspace, delete, arrows, home, end, pageup, pagedown, f1-f12, a letter or digit)");
    } else if (s.verb == "net") {
        if (s.args[0] != "on" && s.args[0] != "off") return bad(0, "on or off");
    }
    return "";
}

// The class of an object for the dump, without the runtime's namespace.
std::string className(const rt::DisplayObject& obj) {
    int status = 0;
    char* dem = abi::__cxa_demangle(typeid(obj).name(), nullptr, nullptr, &status);
    std::string n = status == 0 && dem ? dem : typeid(obj).name();
    std::free(dem);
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
        const Arity* ar = nullptr;
        for (auto& v : kVerbs)
            if (s.verb == v.verb) ar = &v;
        if (!ar) {
            error = "unknown step \"" + s.verb + "\"";
            return std::nullopt;
        }
        if (int(s.args.size()) != ar->args) {
            error = "step \"" + part + "\" needs " + std::to_string(ar->args) + " argument(s)";
            return std::nullopt;
        }
        if (std::string e = checkArgs(s); !e.empty()) {
            error = e;
            return std::nullopt;
        }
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
    auto& rtm = rt::Runtime::get();
    auto& st = rtm.stage();
    auto num = [&](size_t i, double& out) {
        if (!toNumber(s.args[i], out)) {
            error_ = "\"" + s.args[i] + "\" is not a number";
            return false;
        }
        return true;
    };
    if (s.verb == "wait") {
        double n;
        if (!num(0, n) || n < 0) return false;
        for (int i = 0; i < int(n) && !rt::NativeApplication::instance().exitRequested(); ++i) rtm.stepFrame();
    } else if (s.verb == "wait-ms") {
        double n;
        if (!num(0, n) || n < 0) return false;
        rtm.advanceMs(n);
    } else if (s.verb == "tap") {
        rt::DisplayObject* d = findByPath(s.args[0]);
        if (!d) {
            error_ = "no visible object named \"" + s.args[0] + "\"";
            return false;
        }
        rt::Rect b = d->getBounds(&st);
        double x = b.x + b.width / 2, y = b.y + b.height / 2;
        st.pointerMove(x, y);
        st.pointerDown(x, y);
        rtm.stepFrame();
        st.pointerUp(x, y);
    } else if (s.verb == "tap-at") {
        double x, y;
        if (!num(0, x) || !num(1, y)) return false;
        st.pointerMove(x, y);
        st.pointerDown(x, y);
        rtm.stepFrame();
        st.pointerUp(x, y);
    } else if (s.verb == "drag") {
        double x1, y1, x2, y2, n;
        if (!num(0, x1) || !num(1, y1) || !num(2, x2) || !num(3, y2) || !num(4, n)) return false;
        int steps = std::max(1, int(n));
        st.pointerMove(x1, y1);
        st.pointerDown(x1, y1);
        rtm.stepFrame();
        for (int i = 1; i <= steps; ++i) {
            double t = double(i) / steps;
            st.pointerMove(x1 + (x2 - x1) * t, y1 + (y2 - y1) * t);
            rtm.stepFrame();
        }
        st.pointerUp(x2, y2);
    } else if (s.verb == "key") {
        std::optional<unsigned> named = keyCodeNamed(s.args[0]);
        if (!named) {
            error_ = "unknown key \"" + s.args[0] + "\"";
            return false;
        }
        const unsigned code = *named;
        bool cancelled = rt::NativeApplication::instance().deliverKey(code);
        // Back that no listener cancelled leaves the app, as the system would.
        if (!cancelled && code == rt::Keyboard::BACK) rt::NativeApplication::instance().exit(0);
    } else if (s.verb == "net") {
        // Reachability and the runtime's network-change notice follow.
        extensions::reachability()->setReachable(s.args[0] == "on");
    } else if (s.verb == "deactivate") {
        rt::NativeApplication::instance().setActive(false);
    } else if (s.verb == "activate") {
        rt::NativeApplication::instance().setActive(true);
    } else if (s.verb == "screen") {
        double n;
        if (!num(0, n)) return false;
        auto* root = st.numChildren() > 0 ? dynamic_cast<rt::MovieClip*>(st.getChildAt(0)) : nullptr;
        if (!root) {
            error_ = "the root scene is not a timeline clip";
            return false;
        }
        try {
            root->gotoAndStop(int(n));
        } catch (const std::exception& e) {
            error_ = e.what();
            return false;
        }
    } else if (s.verb == "shot") {
        if (!writeScreenshot(s.args[0])) {
            error_ = "cannot write " + s.args[0];
            return false;
        }
    } else if (s.verb == "dump") {
        std::ofstream f(s.args[0], std::ios::binary);
        if (!f) {
            error_ = "cannot write " + s.args[0];
            return false;
        }
        f << dumpDisplayList(st).dump(1) << "\n";
        if (!f) {
            error_ = "cannot write " + s.args[0];
            return false;
        }
    } else if (s.verb == "settle") {
        // Ticks until every request has been delivered, for at most 10 s of real time.
        auto& client = rt::HttpClient::get();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (client.inFlight() > 0 && !rt::NativeApplication::instance().exitRequested() &&
               std::chrono::steady_clock::now() < until)
            rtm.stepFrame();
        if (client.inFlight() > 0 && !rt::NativeApplication::instance().exitRequested())
            rt::log("[tardimo] settle: " + std::to_string(client.inFlight()) + " request(s) still in flight after 10 s");
    } else if (s.verb == "quit") {
        quit_ = true;
    }
    return true;
}

}  // namespace app
