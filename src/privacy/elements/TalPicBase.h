#pragma once
// The popups' named pictures: five shared bitmaps of the library and two vector clips made
// anew on each request.
#include <map>
#include <memory>
#include <string>

#include "runtime/Display.h"
#include "runtime/MovieClip.h"

namespace privacy {

class TalPicBase {
public:
    static TalPicBase& INS();

    // Name -> shared pixels: "BmpBgDark", "BmpBgHoney", "BmpBtnHoney", "BmpFlagUp", "BmpFlagDown".
    std::map<std::string, std::shared_ptr<rt::BitmapData>> dicPic;

    // The shared bitmap of that name; none for any other name.
    std::shared_ptr<rt::BitmapData> getPic(const std::string& name) const;
    // A new clip for "VecBgHoney" or "VecBgBlue"; none for any other name.
    std::shared_ptr<rt::DisplayObject> getVec(const std::string& name) const;

private:
    TalPicBase();
};

}  // namespace privacy
