#pragma once
// Member access by name: an allow-list of named properties per display class.
//
// Data from outside (popup data, element records of a service's answer) names members of
// display objects by text: "x", "btnOk.txt.text". Such names reach only what a class's
// property table lists; there is no general reflection. Each table names its class and its
// base's table, so a derived class's table extends its base's; a lookup walks the chain.
//
// Every member has a kind. Values come and go as rt::Value; a setter takes the value
// converted to its kind with the runtime's conversions (toBoolean, toInt32, toNumber,
// toString), so the text "false" makes a truth value true and only the empty text makes it
// false. A clip member holds a display object instead of a value and is followed by paths.
//
// A failed access (no such member, a read-only member written, a write-only member read, a
// value the object refuses, a path through something that is not a clip) answers an empty
// optional or false and logs one line naming the class and the member.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "runtime/Display.h"
#include "runtime/Value.h"

namespace rt {

enum class PropertyKind { Bool, Int, Number, Text, Clip };

// "truth value", "whole number", "number", "text", "clip".
const char* propertyKindName(PropertyKind k);

class PropertyTable {
public:
    struct Member {
        PropertyKind kind = PropertyKind::Number;
        // Empty: the member cannot be read (or written). get answers none when the object is
        // not of the member's class; set answers false when the object refuses the value.
        std::function<std::optional<Value>(const DisplayObject&)> get;
        std::function<bool(DisplayObject&, const Value&)> set;
        std::function<DisplayObject*(const DisplayObject&)> clip;  // clip members
    };

    PropertyTable(std::string className, const PropertyTable* base) : class_(std::move(className)), base_(base) {}
    PropertyTable(const PropertyTable&) = delete;
    PropertyTable& operator=(const PropertyTable&) = delete;

    const std::string& className() const { return class_; }
    const PropertyTable* base() const { return base_; }
    // The member of this table or, failing that, of the nearest base that has it. No log.
    const Member* find(std::string_view name) const;
    // Every member name reachable through this table, sorted.
    std::vector<std::string> memberNames() const;

    // Registration, for members of class T (the table's class or one of its bases). `get`
    // is a callable taking const T& and answering the member's type; `set` takes T& and the
    // converted value and answers void or bool (false: the value is refused). Either may be
    // nullptr for a member that cannot be read or written. A name registered twice keeps the
    // later member.
    template <class T, class G, class S> PropertyTable& boolean(std::string name, G get, S set) {
        return add<T, bool>(std::move(name), PropertyKind::Bool, std::move(get), std::move(set));
    }
    template <class T, class G, class S> PropertyTable& whole(std::string name, G get, S set) {
        return add<T, std::int32_t>(std::move(name), PropertyKind::Int, std::move(get), std::move(set));
    }
    template <class T, class G, class S> PropertyTable& number(std::string name, G get, S set) {
        return add<T, double>(std::move(name), PropertyKind::Number, std::move(get), std::move(set));
    }
    template <class T, class G, class S> PropertyTable& text(std::string name, G get, S set) {
        return add<T, std::string>(std::move(name), PropertyKind::Text, std::move(get), std::move(set));
    }
    // A member holding a display object (nullptr: none at the moment).
    template <class T, class G> PropertyTable& clip(std::string name, G get) {
        Member m;
        m.kind = PropertyKind::Clip;
        m.clip = [get = std::move(get)](const DisplayObject& o) -> DisplayObject* {
            auto* t = dynamic_cast<const T*>(&o);
            return t ? get(*t) : nullptr;
        };
        return addMember(std::move(name), std::move(m));
    }

    // The table of class T, filled by `fill` at the first call; later calls answer the same
    // table and do not fill it again. `base` is the table of T's nearest base with one. A
    // class defines its table before its first instance is looked up (for instance from its
    // constructor: the call is cheap after the first).
    template <class T>
    static const PropertyTable& define(std::string className, const PropertyTable& base,
                                       const std::function<void(PropertyTable&)>& fill) {
        return defineFor(
            typeid(T), std::move(className), &base, fill,
            [](const DisplayObject& o) { return dynamic_cast<const T*>(&o) != nullptr; });
    }
    // The runtime's own tables: every display object's display properties (x, y, width,
    // height, scaleX, scaleY, rotation, alpha, visible), text fields (text, htmlText,
    // textColor) and clips (currentFrame).
    static const PropertyTable& displayObject();
    // The table of the most derived defined class that the object is.
    static const PropertyTable& of(const DisplayObject& obj);

private:
    template <class T, class X, class G, class S>
    PropertyTable& add(std::string name, PropertyKind kind, G get, S set) {
        Member m;
        m.kind = kind;
        if constexpr (!std::is_null_pointer_v<G>) {
            m.get = [get = std::move(get)](const DisplayObject& o) -> std::optional<Value> {
                auto* t = dynamic_cast<const T*>(&o);
                if (!t) return std::nullopt;
                return Value(X(get(*t)));
            };
        }
        if constexpr (!std::is_null_pointer_v<S>) {
            m.set = [set = std::move(set)](DisplayObject& o, const Value& v) -> bool {
                auto* t = dynamic_cast<T*>(&o);
                if (!t) return false;
                X x = convert<X>(v);
                if constexpr (std::is_void_v<std::invoke_result_t<S&, T&, X>>) {
                    set(*t, std::move(x));
                    return true;
                } else {
                    return bool(set(*t, std::move(x)));
                }
            };
        }
        return addMember(std::move(name), std::move(m));
    }
    template <class X> static X convert(const Value& v) {
        if constexpr (std::is_same_v<X, bool>) return v.toBoolean();
        else if constexpr (std::is_same_v<X, std::int32_t>) return v.toInt32();
        else if constexpr (std::is_same_v<X, double>) return v.toNumber();
        else return v.toString();
    }
    PropertyTable& addMember(std::string name, Member m);
    static const PropertyTable& defineFor(std::type_index type, std::string className, const PropertyTable* base,
                                          const std::function<void(PropertyTable&)>& fill,
                                          std::function<bool(const DisplayObject&)> isOf);

    std::string class_;
    const PropertyTable* base_;
    std::vector<std::pair<std::string, Member>> members_;
};

// One member of an object, by its table. None / false with a log line when it fails.
std::optional<Value> getMember(const DisplayObject& obj, std::string_view member);
bool setMember(DisplayObject& obj, std::string_view member, const Value& value);

// A member path "a.b.c": each segment but the last is followed from the start object, as a
// clip member of the object's table or else as a named child of a container, and must reach
// a clip (a display container); the last segment names a member of the object reached.
struct MemberPath {
    DisplayObject* object = nullptr;  // the object whose member the last segment names
    std::string member;               // the last segment
};
// None with a log line when a segment is empty, missing or reaches no clip.
std::optional<MemberPath> resolvePath(DisplayObject& start, std::string_view path);
std::optional<Value> getPath(DisplayObject& start, std::string_view path);
bool setPath(DisplayObject& start, std::string_view path, const Value& value);

}  // namespace rt
