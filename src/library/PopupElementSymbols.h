#pragma once
// The consent popups' library art: five bitmaps (each symbol a clip holding one rt::Bitmap
// named "bmp", its pixels drawn from SVG art), two vector backgrounds and the four input
// clips with the named children their elements use:
//
//   McScroll       btnUp, btnDown (clips); txt (three lines, the middle one on the band)
//   McAge9         b0..b9, bb (clips with a text field txt); txt_age
//   McAge20        b0..b19, bb (clips with a text field txt); txt_age
//   McParentsTask  txt_task, txt_X, txt_wrong; b0..b5 (clips with a text field txt)
//
// Everything is drawn in white and light greys, so that a tint (a colour transform that
// multiplies the channels) shows its colour; text and dark screens keep their own colours.
// Art: assets/art/privacy/.
#include <array>

namespace library {

inline constexpr const char* SYMBOL_BMP_BG_DARK = "BmpBgDark";
inline constexpr const char* SYMBOL_BMP_BG_HONEY = "BmpBgHoney";
inline constexpr const char* SYMBOL_BMP_BTN_HONEY = "BmpBtnHoney";
inline constexpr const char* SYMBOL_BMP_FLAG_UP = "BmpFlagUp";
inline constexpr const char* SYMBOL_BMP_FLAG_DOWN = "BmpFlagDown";
inline constexpr const char* SYMBOL_VEC_BG_HONEY = "VecBgHoney";
inline constexpr const char* SYMBOL_VEC_BG_BLUE = "VecBgBlue";
inline constexpr const char* SYMBOL_MC_SCROLL = "McScroll";
inline constexpr const char* SYMBOL_MC_AGE9 = "McAge9";
inline constexpr const char* SYMBOL_MC_AGE20 = "McAge20";
inline constexpr const char* SYMBOL_MC_PARENTS_TASK = "McParentsTask";

inline constexpr std::array<const char*, 5> POPUP_BITMAPS = {SYMBOL_BMP_BG_DARK, SYMBOL_BMP_BG_HONEY,
                                                             SYMBOL_BMP_BTN_HONEY, SYMBOL_BMP_FLAG_UP,
                                                             SYMBOL_BMP_FLAG_DOWN};

// Registers the symbols with rt::ClassRegistry; symbols already registered are kept.
void definePopupElementSymbols();

}  // namespace library
