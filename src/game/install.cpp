#include "game/install.h"

#include "app/program.h"
#include "game/FacePaint.h"
#include "game/RootScene.h"
#include "game/ToolScenes.h"
#include "library/doll_symbols.h"
#include "library/panel_symbols.h"
#include "library/screens.h"
#include "library/tool_symbols.h"

namespace game {

void install() {
    library::defineScreens();
    library::registerDollSymbols();
    library::registerPanelSymbols();  // the item panels, over the screens' stand-ins
    ToolScenes::wireClips(library::registerToolSymbols());  // the tool clips, with the game's frame actions
    registerPaintSymbols();  // the makeup cursor, over the screens' stand-in
    app::setRootSceneFactory([]() -> rt::DisplayObjectPtr { return rt::create<RootScene>(library::rootTimeline()); });
}

}  // namespace game
