/*
 * Shows an outfit list on the doll: index k is a category, its value the item, and layer "p" plus
 * k goes to the frame of that number. displayPerson redraws the layers from the list, then check
 * picks the looks of p5 and p6 that depend on other layers. resetGame clears one range of the list
 * and redraws, while the sf functions only move or scale the doll.
 */
#include "game/Outfit.h"

#include <stdexcept>
#include <string>

#include "library/DollSymbols.h"
#include "runtime/Runtime.h"
#include "runtime/Tween.h"

namespace game {

namespace {

// A named layer of the doll; a missing one ends the caller's work.
rt::MovieClip& layer(rt::DisplayObjectContainer& doll, const std::string& name) {
    auto* mc = doll.child<rt::MovieClip>(name);
    if (!mc) throw std::runtime_error("the doll has no layer " + name);
    return *mc;
}

// A hidden layer counts as not showing, which matters for p4 when displayPerson has hidden it
// under a dress.
bool showsFrame(const rt::MovieClip* mc, int frame) { return mc && mc->visible() && mc->currentFrame() == frame; }

// The look is a frame of the child con: 1 for the first, 2 for the second.
void setLook(rt::MovieClip& layerClip, bool first) {
    auto* con = layerClip.child<rt::MovieClip>("con");
    if (!con) throw std::runtime_error("a two-look item has no con");
    con->gotoAndStop(first ? 1 : 2);
}

void tweenTo(const std::shared_ptr<rt::DisplayObject>& person, rt::TweenProps props) {
    if (person) rt::Tweens::to(person, kFramingSeconds, std::move(props));
}

}  // namespace

std::vector<int> newPersonArray() {
    std::vector<int> list(kOutfitLength, 0);
    // Entry 0 belongs to no layer, as displayPerson starts at 1; the other entries begin as
    // nothing worn.
    list[0] = kNewOutfitLead;
    return list;
}

void displayPerson(const std::vector<int>& list, rt::DisplayObject* person) {
    auto* doll = dynamic_cast<rt::DisplayObjectContainer*>(person);
    if (!doll) return;
    // The clips inside the looks read the outfit from the doll as they are made.
    if (auto* d = dynamic_cast<library::DollClip*>(person)) d->setOutfit(list);
    try {
        // Both start from their last frame, the one that stands for no item, before the loop gives
        // them their own.
        for (const char* name : {"p5", "p6"}) {
            auto& mc = layer(*doll, name);
            mc.gotoAndStop(mc.totalFrames());
        }
        for (int k = 1; k <= library::kOutfitCategories; ++k) {
            // An entry missing from a short list counts as 0, and 0 selects the layer's last
            // frame. On a layer of 25 frames, item 3 shows frame 3 and no item shows frame 25.
            int item = k < int(list.size()) ? list[k] : 0;
            auto& main = layer(*doll, "p" + std::to_string(k));
            int frame = item != 0 ? item : main.totalFrames();
            main.gotoAndStop(frame);
            // These categories have a second layer that must stay on the same frame as the main
            // one.
            if (k == 1 || k == 4 || k == 7) layer(*doll, "p" + std::to_string(k) + "n").gotoAndStop(frame);
        }
        // An item in category 2 covers 3 and 4. Visibility is set both ways, so they return once
        // it is taken off.
        bool dress = list.size() > 2 && list[2] != 0;
        layer(*doll, "p3").setVisible(!dress);
        layer(*doll, "p4").setVisible(!dress);
        // Must follow the visibility changes, because check ignores a hidden p4.
        check(person);
    } catch (const std::exception&) {
        // stops at the first failure, keeping what was done
    }
}

void check(rt::DisplayObject* person) {
    auto* doll = dynamic_cast<rt::DisplayObjectContainer*>(person);
    if (!doll) return;
    try {
        auto* p4 = doll->child<rt::MovieClip>("p4");
        auto* p5 = doll->child<rt::MovieClip>("p5");
        auto* p6 = doll->child<rt::MovieClip>("p6");
        bool trousers = showsFrame(p4, 1) || showsFrame(p4, 20);
        if (showsFrame(p5, 17)) setLook(*p5, trousers);
        if (showsFrame(p6, 18)) {
            setLook(*p6, trousers);
        } else if (showsFrame(p6, 20)) {
            // Here the first look is the default: p4 on 20 or p5 on 11 gives the second, and p4 on
            // 3 with p5 on 5 gives the first.
            setLook(*p6, !showsFrame(p4, 20) && !showsFrame(p5, 11));
        } else if (showsFrame(p6, 22)) {
            setLook(*p6, trousers || showsFrame(p4, 8));
        }
    } catch (const std::exception&) {
        // a look without its `con` is left as it is
    }
}

// Dress-up clears categories 1 to 10; other flags clear the makeup, 11 to 15, and also put the
// brush to rest. On that second path a null sbMc returns before the outfit is touched.
void resetGame(std::vector<int>& personArray, int personFlag, rt::DisplayObject* person, rt::MovieClip* sbMc) {
    try {
        int from = 1, to = 10;
        if (personFlag != kPersonFlagDressUp) {
            rt::stage().showPointer();
            if (!sbMc) return;
            sbMc->gotoAndStop(2);
            from = 11;
            to = 15;
        }
        // Makes index `to` valid before the loop writes it: a list of 11 grows to 16 for the
        // makeup range.
        if (int(personArray.size()) <= to) personArray.resize(to + 1, 0);
        for (int k = from; k <= to; ++k) personArray[k] = 0;
        displayPerson(personArray, person);
    } catch (const std::exception&) {
        // stops at the first failure, keeping what was done
    }
}

// Both axes get the same scale, so the doll keeps its proportions.
void sfFun(const std::shared_ptr<rt::DisplayObject>& person) {
    tweenTo(person, {{"x", kDressUpFraming.x}, {"y", kDressUpFraming.y}, {"scaleX", kDressUpFraming.scale},
                     {"scaleY", kDressUpFraming.scale}});
}

void sfFun1(const std::shared_ptr<rt::DisplayObject>& person) {
    tweenTo(person, {{"x", kFaceCareFraming.x}, {"y", kFaceCareFraming.y}, {"scaleX", kFaceCareFraming.scale},
                     {"scaleY", kFaceCareFraming.scale}});
}

// Moves the doll sideways only; height and scale stay as the last framing left them.
void sfFunShow(const std::shared_ptr<rt::DisplayObject>& person) { tweenTo(person, {{"x", kShowX}}); }

}  // namespace game
