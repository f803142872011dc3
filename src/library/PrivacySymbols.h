#pragma once
// The popup engine's library symbols: the settings menu's privacy and consent buttons
// (round, centred on their origin) and the shadow shown behind a popup (centred on the
// engine). Art: assets/art/privacy/engine.svg.
namespace library {

inline constexpr const char* SYMBOL_BTN_MAIN_PRIVACY = "BtnMainPrivacy";
inline constexpr const char* SYMBOL_BTN_MAIN_CONSENT = "BtnMainConsent";
inline constexpr const char* SYMBOL_MC_BG_COVER = "McBgCover";

// Registers the three symbols with rt::ClassRegistry; symbols already registered are kept.
void definePrivacySymbols();

}  // namespace library
