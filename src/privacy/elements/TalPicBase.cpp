/*
 * Loads the popup bitmaps once and hands out their pixels by name, while vector clips are created
 * on request. The first INS call runs the constructor, which fills the map that getPic later
 * searches.
 */
#include "privacy/elements/TalPicBase.h"

#include "library/PopupElementSymbols.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"

namespace privacy {

TalPicBase& TalPicBase::INS() {
    static TalPicBase base;
    return base;
}

TalPicBase::TalPicBase() {
    library::definePopupElementSymbols();
    for (const char* name : library::POPUP_BITMAPS) {
        auto clip = rt::ClassRegistry::createAs<rt::DisplayObjectContainer>(name);
        auto* bmp = clip ? clip->child<rt::Bitmap>("bmp") : nullptr;
        // Only the pixels are kept, not the clip around them. A name that fails here is logged and
        // stays out of the map, so getPic gives null for it.
        if (bmp && bmp->bitmapData) dicPic[name] = bmp->bitmapData;
        else rt::log(std::string("[TalPicBase] no library bitmap \"") + name + "\"");
    }
}

std::shared_ptr<rt::BitmapData> TalPicBase::getPic(const std::string& name) const {
    auto it = dicPic.find(name);
    return it == dicPic.end() ? nullptr : it->second;
}

std::shared_ptr<rt::DisplayObject> TalPicBase::getVec(const std::string& name) const {
    // The registry holds other symbols too; this keeps a name from creating one of those.
    if (name != library::SYMBOL_VEC_BG_HONEY && name != library::SYMBOL_VEC_BG_BLUE) return nullptr;
    library::definePopupElementSymbols();
    return rt::ClassRegistry::create(name);
}

}  // namespace privacy
