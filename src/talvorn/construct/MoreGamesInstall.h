#pragma once
// Puts the more-games panel and the banner in place: registers their library symbols, with
// the placed banner clip "Talvorn" as TalvornClip, and makes the client's panel and banner
// makers give MoreGamesApp and Banner (the other views' makers stay as they are).
namespace talvorn::construct {

void installPanelAndBanner();

}  // namespace talvorn::construct
