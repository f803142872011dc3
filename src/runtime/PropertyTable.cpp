/*
 * Looks up and changes display object members by text name, through per-class tables held in one
 * process-wide registry. A read or write first finds the object's table by its dynamic type, then
 * walks that table and its bases for the name, then calls the member's stored getter or setter.
 * Dotted paths are first resolved to the object that owns the last segment, after which the
 * single-member functions take over. The registry builds its three built-in tables on first use,
 * and other classes add theirs through the same define step.
 */
#include "runtime/PropertyTable.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/TextField.h"

namespace rt {

const char* propertyKindName(PropertyKind k) {
    switch (k) {
        case PropertyKind::Bool: return "truth value";
        case PropertyKind::Int: return "whole number";
        case PropertyKind::Number: return "number";
        case PropertyKind::Text: return "text";
        case PropertyKind::Clip: return "clip";
    }
    return "?";
}

// A repeated name replaces the member in this table only. The same name in a base table is left
// alone and merely shadowed, because lookup starts at the derived end. The returned pointers of
// find point into this vector, so adding members later can invalidate them.
PropertyTable& PropertyTable::addMember(std::string name, Member m) {
    for (auto& [n, existing] : members_) {
        if (n == name) {
            existing = std::move(m);
            return *this;
        }
    }
    members_.emplace_back(std::move(name), std::move(m));
    return *this;
}

const PropertyTable::Member* PropertyTable::find(std::string_view name) const {
    for (const PropertyTable* t = this; t; t = t->base_)
        for (auto& [n, m] : t->members_)
            if (n == name) return &m;
    return nullptr;
}

std::vector<std::string> PropertyTable::memberNames() const {
    // The set both sorts the names and drops duplicates, so a member that a derived table
    // redefines is listed once.
    std::set<std::string> names;
    for (const PropertyTable* t = this; t; t = t->base_)
        for (auto& entry : t->members_) names.insert(entry.first);
    return {names.begin(), names.end()};
}

namespace {

// A number setter that refuses NaN and the infinities, which no transform can hold.
template <class F> auto finite(F f) {
    // Returning false marks the value as refused, so setMember logs it and the object keeps its
    // old value. The setters wrapped here therefore never see a NaN that came out of a number
    // conversion.
    return [f = std::move(f)](DisplayObject& o, double v) {
        if (!std::isfinite(v)) return false;
        f(o, v);
        return true;
    };
}

void fillDisplayObject(PropertyTable& t) {
    using D = DisplayObject;
    t.number<D>("x", [](const D& o) { return o.x(); }, finite([](D& o, double v) { o.setX(v); }));
    t.number<D>("y", [](const D& o) { return o.y(); }, finite([](D& o, double v) { o.setY(v); }));
    t.number<D>("width", [](const D& o) { return o.width(); }, finite([](D& o, double v) { o.setWidth(v); }));
    t.number<D>("height", [](const D& o) { return o.height(); }, finite([](D& o, double v) { o.setHeight(v); }));
    t.number<D>("scaleX", [](const D& o) { return o.scaleX(); }, finite([](D& o, double v) { o.setScaleX(v); }));
    t.number<D>("scaleY", [](const D& o) { return o.scaleY(); }, finite([](D& o, double v) { o.setScaleY(v); }));
    t.number<D>("rotation", [](const D& o) { return o.rotation(); }, finite([](D& o, double v) { o.setRotation(v); }));
    t.number<D>("alpha", [](const D& o) { return o.alpha(); }, finite([](D& o, double v) { o.setAlpha(v); }));
    t.boolean<D>("visible", [](const D& o) { return o.visible(); }, [](D& o, bool v) { o.setVisible(v); });
}

void fillTextField(PropertyTable& t) {
    using T = TextField;
    t.text<T>("text", [](const T& o) { return o.text(); }, [](T& o, std::string v) { o.setText(std::move(v)); });
    t.text<T>("htmlText", [](const T& o) { return o.htmlText(); }, [](T& o, std::string v) { o.setHtmlText(std::move(v)); });
    // Colours travel as signed 32-bit values, and the mask on writing keeps the low 24 bits: -1
    // becomes 0xFFFFFFFF and is stored as 0xFFFFFF. Nothing is refused, since the setter returns
    // void.
    t.whole<T>("textColor", [](const T& o) { return std::int32_t(o.textColor()); },
               [](T& o, std::int32_t v) { o.setTextColor(std::uint32_t(v) & 0xFFFFFF); });
}

void fillMovieClip(PropertyTable& t) {
    // The null setter leaves the member's set function empty, which setMember reports as not
    // writable.
    t.whole<MovieClip>("currentFrame", [](const MovieClip& o) { return std::int32_t(o.currentFrame()); }, nullptr);
}

struct Entry {
    std::type_index type;
    std::unique_ptr<PropertyTable> table;
    std::function<bool(const DisplayObject&)> isOf;
    int depth = 0;  // tables above it in its chain
};

class Registry {
public:
    static Registry& get() {
        static Registry r;
        return r;
    }

    // The first definition of a type wins: a later call returns the existing table and ignores its
    // other arguments. The table is filled before it is entered in the list, so lookups cannot
    // find it half filled. Tables are held by pointer, so references handed out stay valid when
    // the list grows.
    const PropertyTable& define(std::type_index type, std::string className, const PropertyTable* base,
                                const std::function<void(PropertyTable&)>& fill,
                                std::function<bool(const DisplayObject&)> isOf) {
        for (auto& e : entries_)
            if (e.type == type) return *e.table;
        // Counts the bases above the new table: 0 for DisplayObject, 1 for a table directly on it,
        // 2 for one built on the MovieClip table.
        int depth = 0;
        for (const PropertyTable* b = base; b; b = b->base()) ++depth;
        auto table = std::make_unique<PropertyTable>(std::move(className), base);
        if (fill) fill(*table);
        entries_.push_back({type, std::move(table), std::move(isOf), depth});
        // Without this, an object type already resolved to its base's table would keep that cached
        // answer after its own table is defined.
        byType_.clear();  // a more derived table may now match
        return *entries_.back().table;
    }

    // The first lookup of a dynamic type tests the entries and keeps the deepest that matches;
    // later ones come from the cache. A clip matches DisplayObject at depth 0 and MovieClip at
    // depth 1, so it gets the MovieClip table. At equal depth the earlier definition stays.
    const PropertyTable& of(const DisplayObject& obj) {
        std::type_index type(typeid(obj));
        if (auto it = byType_.find(type); it != byType_.end()) return *it->second;
        const Entry* best = nullptr;
        for (auto& e : entries_)
            if ((!best || e.depth > best->depth) && e.isOf(obj)) best = &e;
        const PropertyTable* t = best ? best->table.get() : display_;
        byType_.emplace(type, t);
        return *t;
    }

    const PropertyTable& display() const { return *display_; }

private:
    Registry() {
        // This table must come first, because the next two take it as their base. The constructor
        // calls define directly, since going through Registry::get here would re-enter the
        // static's own initialization.
        display_ = &define(typeid(DisplayObject), "DisplayObject", nullptr, fillDisplayObject,
                           [](const DisplayObject&) { return true; });
        define(typeid(TextField), "TextField", display_, fillTextField,
               [](const DisplayObject& o) { return dynamic_cast<const TextField*>(&o) != nullptr; });
        define(typeid(MovieClip), "MovieClip", display_, fillMovieClip,
               [](const DisplayObject& o) { return dynamic_cast<const MovieClip*>(&o) != nullptr; });
    }

    std::vector<Entry> entries_;
    std::unordered_map<std::type_index, const PropertyTable*> byType_;
    const PropertyTable* display_ = nullptr;
};

// For an unnamed-symbol text field called title, a bad member foo logs: [PropertyTable] TextField
// "title": member "foo" is not one of its properties.
void warn(const DisplayObject& obj, std::string_view member, std::string_view what) {
    // The library symbol names the class best; else the class whose table was searched.
    std::string who = obj.symbolName().empty() ? PropertyTable::of(obj).className() : obj.symbolName();
    if (!obj.name.empty()) who += " \"" + obj.name + "\"";
    log("[PropertyTable] " + who + ": member \"" + std::string(member) + "\" " + std::string(what));
}

}  // namespace

const PropertyTable& PropertyTable::defineFor(std::type_index type, std::string className, const PropertyTable* base,
                                              const std::function<void(PropertyTable&)>& fill,
                                              std::function<bool(const DisplayObject&)> isOf) {
    return Registry::get().define(type, std::move(className), base, fill, std::move(isOf));
}

const PropertyTable& PropertyTable::displayObject() { return Registry::get().display(); }

const PropertyTable& PropertyTable::of(const DisplayObject& obj) { return Registry::get().of(obj); }

std::optional<Value> getMember(const DisplayObject& obj, std::string_view member) {
    const PropertyTable::Member* m = PropertyTable::of(obj).find(member);
    if (!m) {
        warn(obj, member, "is not one of its properties");
        return std::nullopt;
    }
    // Tested before the getter, because clip members have no getter and would otherwise be logged
    // as merely unreadable.
    if (m->kind == PropertyKind::Clip) {
        warn(obj, member, "is a clip, not a value");
        return std::nullopt;
    }
    if (!m->get) {
        warn(obj, member, "cannot be read");
        return std::nullopt;
    }
    std::optional<Value> v = m->get(obj);
    if (!v) warn(obj, member, "cannot be read from this object");
    return v;
}

bool setMember(DisplayObject& obj, std::string_view member, const Value& value) {
    const PropertyTable::Member* m = PropertyTable::of(obj).find(member);
    if (!m) {
        warn(obj, member, "is not one of its properties");
        return false;
    }
    if (m->kind == PropertyKind::Clip || !m->set) {
        warn(obj, member, "cannot be written");
        return false;
    }
    if (!m->set(obj, value)) {
        // Logs the value as the caller gave it, before conversion to the member's kind.
        warn(obj, member, "refused the value \"" + value.toString() + "\"");
        return false;
    }
    return true;
}

// For "a.b.c" the position moves 0, 2, 4: "a" and "b" are followed, and "c" is returned with the
// object reached. Whether "c" exists is left to getMember or setMember. The result holds a plain
// pointer and does not keep the object alive.
std::optional<MemberPath> resolvePath(DisplayObject& start, std::string_view path) {
    DisplayObject* at = &start;
    size_t pos = 0;
    while (true) {
        size_t dot = path.find('.', pos);
        std::string_view segment = path.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // Also catches an empty path and a trailing dot: for "a." the position becomes 2, the
        // path's length, where substr still gives an empty segment.
        if (segment.empty()) {
            warn(*at, path, "is no member path (an empty segment)");
            return std::nullopt;
        }
        if (dot == std::string_view::npos) return MemberPath{at, std::string(segment)};
        DisplayObject* next = nullptr;
        // The table takes precedence over children. A child named "x" cannot be followed, as "x"
        // is a number member, and a clip member that is currently null fails without trying a
        // child of that name.
        if (const PropertyTable::Member* m = PropertyTable::of(*at).find(segment)) {
            if (m->kind != PropertyKind::Clip) {
                warn(*at, segment, std::string("is a ") + propertyKindName(m->kind) + ", not a clip, in the path \"" +
                                       std::string(path) + "\"");
                return std::nullopt;
            }
            next = m->clip(*at);
        } else if (auto* container = dynamic_cast<DisplayObjectContainer*>(at)) {
            next = container->getChildByName(segment);
        }
        if (!next) {
            warn(*at, segment, "names no clip, in the path \"" + std::string(path) + "\"");
            return std::nullopt;
        }
        if (!dynamic_cast<DisplayObjectContainer*>(next)) {
            warn(*at, segment, std::string("is a ") + next->kind() + ", not a clip, in the path \"" + std::string(path) + "\"");
            return std::nullopt;
        }
        at = next;
        pos = dot + 1;
    }
}

std::optional<Value> getPath(DisplayObject& start, std::string_view path) {
    std::optional<MemberPath> p = resolvePath(start, path);
    if (!p) return std::nullopt;
    return getMember(*p->object, p->member);
}

bool setPath(DisplayObject& start, std::string_view path, const Value& value) {
    std::optional<MemberPath> p = resolvePath(start, path);
    return p && setMember(*p->object, p->member, value);
}

}  // namespace rt
