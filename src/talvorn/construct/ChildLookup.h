#pragma once
// Named children of the cross-promotion skins, looked up through a parent that may be no
// container at all (a skin drawn without that part).
#include <memory>
#include <string_view>

#include "runtime/Display.h"
#include "runtime/TextField.h"

namespace talvorn::construct {

// The child of that name and type, or none when `parent` is none, no container or lacks it.
template <class T>
T* childOf(rt::DisplayObject* parent, std::string_view name) {
    auto* c = dynamic_cast<rt::DisplayObjectContainer*>(parent);
    return c ? c->child<T>(name) : nullptr;
}

// The text field of that name, held, or none.
inline std::shared_ptr<rt::TextField> fieldOf(rt::DisplayObject* parent, std::string_view name) {
    auto* tf = childOf<rt::TextField>(parent, name);
    return tf ? std::static_pointer_cast<rt::TextField>(tf->self()) : nullptr;
}

}  // namespace talvorn::construct
