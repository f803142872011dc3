#pragma once
// The cross-promotion panel's and banner's library symbols, drawn from
// assets/art/talvorn/panel/:
//   McMoreGamesAppSkin  the more-games panel on 1280 x 960: the background (child 0), the front
//                       frame, `mcHead` (with `txt` and `btnClose`), the arrows `btnUp` and
//                       `btnDown`. The client puts its row layer in at child index 1.
//   McMoreGamesAppBtn   one row, 128 high: `txtTitle`, `featured` (with `txt`), `ico` (with
//                       `skeleton`, 100 x 100), `loadingCircle` (frames 1 to 19), `btnInstall`
//                       (with `txt`).
//   McTalvornBanner     the banner carousel, 290 x 240 with its origin at its top centre:
//                       `btnLeft`, `btnRight`, `txt`, `txtMG`, `bee`, `fx`, `icoCont` (with `osv`).
//   Talvorn             the placed banner clip: `talvorn_btn`, an invisible rectangle of the
//                       horizontal base size 780 x 300 that gives the clip its size. What the
//                       clip does is the cross-promotion client's, which registers its own class
//                       for this symbol over the timeline handed back here.
#include <memory>

#include "runtime/MovieClip.h"

namespace library {

inline constexpr const char* kMoreGamesSkinSymbol = "McMoreGamesAppSkin";
inline constexpr const char* kMoreGamesRowSymbol = "McMoreGamesAppBtn";
inline constexpr const char* kTalvornBannerSymbol = "McTalvornBanner";
inline constexpr const char* kTalvornClipSymbol = "Talvorn";
inline constexpr int kLoadingCircleFrames = 19;
// The placed clip's base size (its horizontal layout).
inline constexpr double kTalvornClipWidth = 780, kTalvornClipHeight = 300;

// Registers the four symbols (again replaces them) and hands back the placed clip's timeline.
std::shared_ptr<rt::TimelineDef> registerTalvornPanelSymbols();

}  // namespace library
