#include "game/Install.h"

#include "game/FacePaint.h"
#include "game/ItemPanel.h"
#include "game/LabelClips.h"
#include "game/RootScene.h"
#include "game/ToolScenes.h"
#include "library/DollSymbols.h"
#include "library/PanelSymbols.h"
#include "library/ScreenSymbols.h"
#include "library/ToolSceneSymbols.h"
#include "talvorn/construct/MoreGamesInstall.h"
#include "talvorn/construct/InterstitialAds.h"

namespace game {

RootSceneFactory install() {
    registerScreenClips(library::defineScreens());  // the label clips, the intro, the holder, the slot
    library::registerDollSymbols();
    ItemPanel::wireClips(library::registerPanelSymbols());  // the item panels, over the screens' stand-ins
    ToolScenes::wireClips(library::registerToolSymbols());  // the tool clips, with the game's frame actions
    registerPaintSymbols();  // the makeup cursor, over the screens' stand-in
    talvorn::construct::installPanelAndBanner();  // the more-games panel, the banner and its placed clip
    talvorn::installInterstitialAds();  // the cross-promotion client's house interstitial
    return []() -> rt::DisplayObjectPtr { return rt::create<RootScene>(library::rootTimeline()); };
}

}  // namespace game
