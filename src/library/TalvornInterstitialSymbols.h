#pragma once
// The house interstitial's built-in pictures: the default frames and close buttons for the
// two screen kinds (ratio 150: near 4:3, ratio 177: wide) and the "AD" badge. Each symbol
// makes an rt::Bitmap of its picture; the pixels are drawn once from the art in
// assets/art/talvorn/interstitial/ and shared.
#include <memory>
#include <string>

#include "runtime/Display.h"

namespace library {

inline constexpr const char* SYMBOL_DS_INTRS_FRAME_150 = "DsIntrsFrame150";
inline constexpr const char* SYMBOL_DS_INTRS_FRAME_177 = "DsIntrsFrame177";
inline constexpr const char* SYMBOL_DS_INTRS_BTN_CLOSE_150 = "DsIntrsBtnClose150";
inline constexpr const char* SYMBOL_DS_INTRS_BTN_CLOSE_177 = "DsIntrsBtnClose177";
inline constexpr const char* SYMBOL_DS_INTRS_ADS = "DsIntrsADS";

// Registers the five symbols with rt::ClassRegistry; symbols already registered are kept.
void defineTalvornInterstitialSymbols();

// The picture of one of the five symbols (none for another name or missing art).
std::shared_ptr<rt::BitmapData> talvornInterstitialPicture(const std::string& symbol);

}  // namespace library
