/*
 * Turns art references and symbol names into placements and registry entries. A placement keeps
 * only a function that makes its child, so art is loaded and symbols are looked up when that
 * function runs, and a timeline may name a symbol that is registered later. Each factory
 * registered here holds a shared pointer to its timeline, which lets actions added afterwards
 * reach it.
 */
#include "library/Library.h"

#include <cstdlib>

#include "runtime/Log.h"

namespace library {

std::string assetsDir() {
    // A variable that is set but empty counts as unset and falls back to the path built in at
    // compile time.
    if (const char* env = std::getenv("TARDIMO_ASSETS"); env && *env) return env;
    return TARDIMO_SOURCE_ASSETS;
}

std::string assetPath(const std::string& relative) { return assetsDir() + "/" + relative; }

std::shared_ptr<rt::SvgArt> art(const std::string& ref) {
    auto hash = ref.find('#');
    std::string file = hash == std::string::npos ? ref : ref.substr(0, hash);
    std::string id = hash == std::string::npos ? "" : ref.substr(hash + 1);
    auto doc = rt::SvgDocument::load(assetPath("art/" + file));
    // For "a.svg#b" the file is a.svg and the id b; without '#' the id is empty and this check is
    // skipped. artAt() defers the call, so there a wrong id throws when the child is made, not
    // when the symbol is defined.
    if (!id.empty() && !doc->hasElement(id)) throw std::runtime_error("art " + file + " has no element #" + id);
    return std::make_shared<rt::SvgArt>(doc, id);
}

rt::Placement named(std::string name, std::function<rt::DisplayObjectPtr()> make, int from, int to, double x, double y) {
    rt::Placement p;
    p.name = std::move(name);
    p.make = std::move(make);
    p.from = from;
    p.to = to;
    p.x = x;
    p.y = y;
    return p;
}

rt::FrameKey key(int frame, double x, double y, double scale, double alpha, double rotation, bool tween) {
    rt::FrameKey k;
    k.frame = frame;
    k.x = x;
    k.y = y;
    k.scaleX = k.scaleY = scale;
    k.alpha = alpha;
    k.rotation = rotation;
    k.tween = tween;
    return k;
}

rt::Placement keyed(rt::Placement p, std::vector<rt::FrameKey> keys) {
    p.keys = std::move(keys);
    return p;
}

rt::Placement artAt(const std::string& ref, int from, int to, double x, double y) {
    return named("", [ref]() -> rt::DisplayObjectPtr { return art(ref); }, from, to, x, y);
}

rt::Placement symbolAt(const std::string& symbol, const std::string& name, int from, int to, double x, double y) {
    return named(
        name,
        [symbol, name]() -> rt::DisplayObjectPtr {
            auto obj = rt::ClassRegistry::create(symbol);
            if (!obj) rt::log("[Library] no symbol \"" + symbol + "\" for the child \"" + name + "\"");
            return obj;
        },
        from, to, x, y);
}

void defineClip(const std::string& name, std::shared_ptr<rt::TimelineDef> def) {
    rt::ClassRegistry::add(name, [def]() -> rt::DisplayObjectPtr { return std::make_shared<rt::MovieClip>(def); });
}

void addFrameAction(rt::TimelineDef& d, int frame, std::function<void(rt::MovieClip&)> action) {
    // The earlier action is copied into the new one before the slot is overwritten, so calls nest:
    // after adding A, B and C the frame runs A, B, C.
    auto old = d.scripts.count(frame) ? d.scripts[frame] : nullptr;
    d.scripts[frame] = [old, action](rt::MovieClip& mc) {
        if (old) old(mc);
        action(mc);
    };
}

void defineArtClip(const std::string& name, const std::string& ref, double x, double y) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->place(artAt(ref, 1, 1, x, y));
    defineClip(name, def);
}

}  // namespace library
