#pragma once
// The ad wrapper's library symbols: the loading screen "Loading" shown for three seconds
// before an interstitial. It covers the 1280 x 768 design canvas (background and card art)
// and holds the text fields `loading` (title) and `wait` (under the bar) and the clip
// `progress_bar`, whose child `bar` grows from the left as its horizontal scale goes from
// 0 to 1. One frame; the frame action that stops it and fills its texts is attached by the
// ad wrapper (the texts come from the game's catalogue). Art: assets/art/ads/loading.svg.
namespace library {

inline constexpr const char* SYMBOL_LOADING_AD = "Loading";

// Layout of the loading screen on the design canvas.
inline constexpr double LOADING_TEXT_X = 340, LOADING_TEXT_W = 600;
inline constexpr double LOADING_TITLE_Y = 282, LOADING_TITLE_H = 96;
inline constexpr double LOADING_WAIT_Y = 500, LOADING_WAIT_H = 60;
inline constexpr double LOADING_BAR_X = 360, LOADING_BAR_Y = 420;

// Registers the symbol with rt::ClassRegistry; a symbol already registered is kept.
void defineAdSymbols();

}  // namespace library
