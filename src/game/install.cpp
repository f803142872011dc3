#include "game/install.h"

#include "app/program.h"
#include "game/RootScene.h"
#include "library/doll_symbols.h"
#include "library/screens.h"

namespace game {

void install() {
    library::defineScreens();
    library::registerDollSymbols();
    app::setRootSceneFactory([]() -> rt::DisplayObjectPtr { return rt::create<RootScene>(library::rootTimeline()); });
}

}  // namespace game
