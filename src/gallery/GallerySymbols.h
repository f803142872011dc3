#pragma once
// The gallery's library symbols: the loading clip "McLoading" (a spinning rainbow ring that
// loops) and the message clips "mcAnimTextWp" (wallpaper set), "mcAnimTextAlb" (picture saved
// to the album), "mcAnimTextSvd" (game saved) and "mcAnimTextErr" (failure). A message clip
// pops its banner in, holds it and fades it out over MESSAGE_FRAMES - 1 frames, then rests on
// its empty last frame, where it stops.
#include <functional>
#include <string>

namespace gallery {

inline constexpr const char* SYMBOL_LOADING = "McLoading";
inline constexpr const char* SYMBOL_MSG_WALLPAPER = "mcAnimTextWp";
inline constexpr const char* SYMBOL_MSG_ALBUM = "mcAnimTextAlb";
inline constexpr const char* SYMBOL_MSG_SAVED = "mcAnimTextSvd";
inline constexpr const char* SYMBOL_MSG_ERROR = "mcAnimTextErr";
inline constexpr int MESSAGE_FRAMES = 60;

// Defines each symbol that the library does not hold yet.
void defineGallerySymbols();

// Where the banners get their texts: given a text key (IDS_TR_...), the text in the current
// language, or "" for the built-in English text. Read each time a banner appears.
void setMessageTextSource(std::function<std::string(const std::string& key)> source);

}  // namespace gallery
