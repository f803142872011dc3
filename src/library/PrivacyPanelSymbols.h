#pragma once
// The library symbols of the privacy text panel, the settings menu and the EU cookie bar.
// Art: assets/art/privacy/policy.svg, config.svg, bottombar.svg.
//
//   McPolicy            the privacy text panel, centred on its origin: `txt` (the text field,
//                       its top at y -340, seen through the window -352..330), `btnScroll`
//                       (the thumb, at x 587), `btnClose` (at 587, -335) and the text's mask
//                       `txtMask`.
//   BtnConfigMc         a holder (the mount) with one child `cfg` of symbol BtnConfig at its
//                       origin.
//   BtnConfig           child 0 `menu` (eight frames, two per screen quadrant, hidden as placed;
//                       slots `btnPrv` and `btnCns` on every frame, each holding placeholder art)
//                       and child 1 `gear` (frame 1 closed, frame 2 open).
//   McPrivacyBottomBar  `bg` (1280 wide, from the origin's line down), `txt`, `btnOk` (with
//                       the label field `txt` inside its child `txt`) and `link` (invisible).
#include <memory>

#include "runtime/MovieClip.h"

namespace library {

inline constexpr const char* SYMBOL_MC_POLICY = "McPolicy";
inline constexpr const char* SYMBOL_BTN_CONFIG_MC = "BtnConfigMc";
inline constexpr const char* SYMBOL_BTN_CONFIG = "BtnConfig";
inline constexpr const char* SYMBOL_MC_PRIVACY_BOTTOM_BAR = "McPrivacyBottomBar";

// The timelines, shared by every instance (for classes built on them).
std::shared_ptr<rt::TimelineDef> mcPolicyTimeline();
std::shared_ptr<rt::TimelineDef> btnConfigTimeline();
std::shared_ptr<rt::TimelineDef> mcPrivacyBottomBarTimeline();

// Registers the four symbols as plain clips; symbols already registered are kept (a class
// registered for "BtnConfig" stays).
void definePrivacyPanelSymbols();

}  // namespace library
