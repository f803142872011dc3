#include "game/Install.h"

#include "app/Program.h"
#include "game/FacePaint.h"
#include "game/RootScene.h"
#include "game/ToolScenes.h"
#include "library/DollSymbols.h"
#include "library/PanelSymbols.h"
#include "library/ScreenSymbols.h"
#include "library/ToolSceneSymbols.h"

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
