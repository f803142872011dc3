/*
 * Looks up a symbol's art in one fixed table and turns it into a shared picture. Registration
 * walks that table and gives the registry a factory for each name; no art is drawn until a factory
 * or another caller asks for the picture. The first request rasterises the art, and the result
 * stays in a static map that later bitmaps of the symbol share.
 */
#include "library/TalvornInterstitialSymbols.h"

#include <cmath>
#include <map>

#include "library/Library.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"

namespace library {

namespace {

const std::map<std::string, std::string>& artOf() {
    static const std::map<std::string, std::string> m = {
        {SYMBOL_DS_INTRS_FRAME_150, "talvorn/interstitial/frame_default_150.svg"},
        {SYMBOL_DS_INTRS_FRAME_177, "talvorn/interstitial/frame_default_177.svg"},
        {SYMBOL_DS_INTRS_BTN_CLOSE_150, "talvorn/interstitial/close_default_150.svg"},
        {SYMBOL_DS_INTRS_BTN_CLOSE_177, "talvorn/interstitial/close_default_177.svg"},
        {SYMBOL_DS_INTRS_ADS, "talvorn/interstitial/ads_default.svg"},
    };
    return m;
}

}  // namespace

std::shared_ptr<rt::BitmapData> talvornInterstitialPicture(const std::string& symbol) {
    static std::map<std::string, std::shared_ptr<rt::BitmapData>> drawn;
    auto found = drawn.find(symbol);
    if (found != drawn.end()) return found->second;
    auto ref = artOf().find(symbol);
    if (ref == artOf().end()) return nullptr;
    std::shared_ptr<rt::BitmapData> data;
    try {
        auto a = art(ref->second);
        rt::Rect b = a->getBounds(nullptr);
        // Measured from the origin, not from the art's left edge: x 4 and width 50.2 give 55
        // pixels.
        int w = int(std::ceil(b.x + b.width)), h = int(std::ceil(b.y + b.height));
        if (w > 0 && h > 0) {
            data = std::make_shared<rt::BitmapData>(w, h, true, 0);
            data->draw(*a);
        }
    } catch (const std::exception& e) {
        rt::log(std::string("[Library] no art for ") + symbol + ": " + e.what());
    }
    // Art that fails or has no size is stored as null, so it is not tried or logged again.
    drawn[symbol] = data;
    return data;
}

void defineTalvornInterstitialSymbols() {
    for (const auto& [symbol, ref] : artOf()) {
        if (rt::ClassRegistry::has(symbol)) continue;
        std::string name = symbol;
        rt::ClassRegistry::add(name, [name]() -> rt::DisplayObjectPtr {
            auto bmp = std::make_shared<rt::Bitmap>(talvornInterstitialPicture(name));
            bmp->setSymbolName(name);
            return bmp;
        });
    }
}

}  // namespace library
