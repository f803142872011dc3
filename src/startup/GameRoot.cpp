#include "startup/GameRoot.h"

#include "runtime/Display.h"
#include "startup/BootUp.h"

namespace startup {

IGameRoot* IGameRoot::of(rt::DisplayObject* obj) {
    // Walks up the parents (a chain, not input driven) to the outermost game root.
    IGameRoot* found = nullptr;
    for (rt::DisplayObject* o = obj; o; o = o->parent())
        if (auto* r = dynamic_cast<IGameRoot*>(o)) found = r;
    return found;
}

IGameRoot* IGameRoot::current() {
    if (!BootUp::exists()) return nullptr;
    return dynamic_cast<IGameRoot*>(BootUp::instance().parent());
}

}  // namespace startup
