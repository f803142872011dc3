#include "library/DollSymbols.h"

#include <array>
#include <functional>

#include "library/Library.h"
#include "runtime/Log.h"

namespace library {

namespace {

using rt::MovieClip;
using rt::Placement;
using rt::TimelineDef;
using TimelinePtr = std::shared_ptr<const TimelineDef>;

constexpr std::array<int, 16> kItemCounts = {0, 38, 38, 38, 38, 37, 37, 31, 38, 38, 37, 27, 28, 27, 28, 27};

std::string itemsFile(int category) { return "items/cat" + std::to_string(category) + ".svg"; }

std::string itemRef(int category, const std::string& id) { return itemsFile(category) + "#" + id; }

// Art that an item may lack (a second-layer part): no child when the element is absent.
rt::DisplayObjectPtr optionalArt(const std::string& ref) {
    auto hash = ref.find('#');
    auto doc = rt::SvgDocument::load(assetPath("art/" + ref.substr(0, hash)));
    std::string id = ref.substr(hash + 1);
    if (!doc->hasElement(id)) return nullptr;
    return std::make_shared<rt::SvgArt>(doc, id);
}

Placement optionalArtAt(const std::string& ref, int frame) {
    Placement p;
    p.make = [ref]() { return optionalArt(ref); };
    p.from = p.to = frame;
    return p;
}

// A placement of a clip made from a shared timeline.
Placement clipAt(TimelinePtr def, const std::string& name, int from, int to, const std::string& symbol = "") {
    Placement p;
    p.name = name;
    p.make = [def, symbol]() -> rt::DisplayObjectPtr {
        auto mc = rt::create<MovieClip>(def);
        if (!symbol.empty()) mc->setSymbolName(symbol);
        return mc;
    };
    p.from = from;
    p.to = to;
    return p;
}

void stopOnFirstFrame(TimelineDef& def) {
    def.script(1, [](MovieClip& mc) { mc.stop(); });
}

// A clip inside a look that, each time it is made, stops on its first frame and then goes to
// the frame the outfit asks for. It reads the outfit of the doll that holds it.
class OutfitLayerClip : public MovieClip {
public:
    using Choose = std::function<int(const std::vector<int>&)>;
    OutfitLayerClip(TimelinePtr def, Choose choose) : MovieClip(std::move(def)), choose_(std::move(choose)) {
        addFrameScript(1, [this] { onMade(); });
    }

private:
    void onMade() {
        stop();
        if (chosen_) return;
        chosen_ = true;
        static const std::vector<int> none;
        const std::vector<int>* list = &none;
        for (rt::DisplayObject* p = parent(); p; p = p->parent())
            if (auto* doll = dynamic_cast<DollClip*>(p)) {
                list = &doll->outfit();
                break;
            }
        try {
            int frame = choose_(*list);
            if (frame != 0) gotoAndStop(frame);
        } catch (const std::exception&) {
            // a frame the clip lacks leaves it where it is
        }
    }
    Choose choose_;
    bool chosen_ = false;
};

int entry(const std::vector<int>& list, int k) { return k < int(list.size()) ? list[k] : 0; }

void defineOutfitLayer(const std::string& symbol, const std::string& file, const std::string& prefix, int frames,
                       OutfitLayerClip::Choose choose) {
    auto def = std::make_shared<TimelineDef>();
    def->frames(frames);
    for (int f = 1; f <= frames; ++f) def->place(artAt(file + "#" + prefix + std::to_string(f), f, f));
    TimelinePtr shared = def;
    rt::ClassRegistry::add(symbol, [shared, choose]() -> rt::DisplayObjectPtr { return std::make_shared<OutfitLayerClip>(shared, choose); });
}

// A two-look item: frame 1 and frame 2 of its `con` child.
TimelinePtr twoLookTimeline(int category, int item) {
    auto def = std::make_shared<TimelineDef>();
    def->frames(2);
    for (int f = 1; f <= 2; ++f)
        def->place(artAt(itemRef(category, "con_" + std::to_string(item) + "_" + std::to_string(f)), f, f));
    stopOnFirstFrame(*def);
    return def;
}

// A paint area: its first child is the look to be painted.
TimelinePtr areaTimeline(int category, int item, int area) {
    auto def = std::make_shared<TimelineDef>();
    def->place(artAt(itemRef(category, "look_" + std::to_string(item) + "_" + std::to_string(area))));
    return def;
}

TimelinePtr layerTimeline(int category) {
    auto def = std::make_shared<TimelineDef>();
    int last = dollLayerFrames(category);
    def->frames(last);
    for (int i = 1; i < last; ++i) {
        if (!dollHasItem(category, i)) continue;
        std::string look = "look_" + std::to_string(i);
        if (category == 11 || category == 13 || category == 15) {
            def->place(clipAt(areaTimeline(category, i, 1), "p1", i, i));
            def->place(clipAt(areaTimeline(category, i, 2), "p2", i, i));
        } else if ((category == 5 && i == 17) || (category == 6 && (i == 18 || i == 20 || i == 22))) {
            def->place(clipAt(twoLookTimeline(category, i), "con", i, i));
        } else {
            def->place(artAt(itemRef(category, look), i, i));
        }
        if (category == 3 && i == 1) def->place(symbolAt(kHemClipSymbol, "hem_mc", i, i));
        if (category == 10 && i == 5) def->place(symbolAt(kShadowGemClipSymbol, "gem_mc", i, i));
        if (category == 10 && i == 12) def->place(symbolAt(kBlushGemClipSymbol, "gem_mc", i, i));
    }
    stopOnFirstFrame(*def);
    return def;
}

TimelinePtr secondLayerTimeline(int category) {
    auto def = std::make_shared<TimelineDef>();
    int last = dollLayerFrames(category);
    def->frames(last);
    for (int i = 1; i < last; ++i) def->place(optionalArtAt(itemRef(category, "look2_" + std::to_string(i)), i));
    stopOnFirstFrame(*def);
    return def;
}

// A guide outline that pulses gently while it shows.
TimelinePtr guideTimeline(int category, int area) {
    auto def = std::make_shared<TimelineDef>();
    def->frames(24);
    Placement p = artAt("doll/doll.svg#guide" + std::to_string(category) + "_" + std::to_string(area), 1, 24);
    p.keys = {{1, 0, 0, 1, 1, 0, 1.0, true}, {12, 0, 0, 1, 1, 0, 0.45, true}, {24, 0, 0, 1, 1, 0, 1.0, true}};
    def->place(p);
    return def;
}

// The painting guides: frame k shows the guides of category 10 + k (1, 3, 5); frame 8 none.
TimelinePtr guidesTimeline() {
    auto def = std::make_shared<TimelineDef>();
    def->frames(8);
    for (int k : {1, 3, 5}) {
        def->place(clipAt(guideTimeline(10 + k, 1), "p1", k, k));
        def->place(clipAt(guideTimeline(10 + k, 2), "p2", k, k));
    }
    stopOnFirstFrame(*def);
    return def;
}

// The paint area over the face: an invisible box whose bounds say where painting counts.
Placement hitArea() {
    Placement p;
    p.name = "hit_mc";
    p.make = []() -> rt::DisplayObjectPtr {
        auto mc = rt::create<MovieClip>();
        mc->graphics().beginFill(0xFFFFFF, 0);
        mc->graphics().drawRect(50, -172, 100, 106);
        mc->graphics().endFill();
        mc->mouseEnabled = false;
        return mc;
    };
    return p;
}

std::shared_ptr<TimelineDef> dollTimeline() {
    auto def = std::make_shared<TimelineDef>();
    auto layer = [&](int k) { def->place(clipAt(layerTimeline(k), "p" + std::to_string(k), 1, 1)); };
    auto second = [&](int k) { def->place(clipAt(secondLayerTimeline(k), "p" + std::to_string(k) + "n", 1, 1)); };
    // Bottom first: hair and jacket backs, the body, clothes from the feet up, the face with its
    // makeup, the hair front, headwear, then the guides and the paint area.
    second(1);
    second(7);
    def->place(artAt("doll/doll.svg#body"));
    layer(6);
    layer(5);
    layer(4);
    layer(3);
    layer(2);
    second(4);
    layer(7);
    layer(8);
    layer(9);
    layer(13);
    layer(11);
    def->place(artAt("doll/doll.svg#eyes"));
    layer(12);
    layer(15);
    def->place(artAt("doll/doll.svg#lines"));
    layer(14);
    layer(1);
    layer(10);
    def->place(clipAt(guidesTimeline(), "xx_mc", 1, 1));
    def->place(hitArea());
    return def;
}

}  // namespace

int dollItemCount(int category) { return category >= 1 && category <= kOutfitCategories ? kItemCounts[category] : 0; }

bool dollHasItem(int category, int item) {
    if (item < 1 || item > dollItemCount(category)) return false;
    return !((category == 12 || category == 14) && item == 13);
}

int dollLayerFrames(int category) { return dollItemCount(category) + 1; }

std::string itemThumbRef(int category, int item) { return itemRef(category, "thumb_" + std::to_string(item)); }

void registerDollSymbols() {
    defineOutfitLayer(kHemClipSymbol, "items/cat3.svg", "hem_", 2,
                      [](const std::vector<int>& list) { return entry(list, 4) == 1 ? 2 : 1; });
    defineOutfitLayer(kBlushGemClipSymbol, "items/cat10.svg", "gem13_", dollItemCount(13),
                      [](const std::vector<int>& list) { return entry(list, 13); });
    defineOutfitLayer(kShadowGemClipSymbol, "items/cat10.svg", "gem11_", dollItemCount(11),
                      [](const std::vector<int>& list) { return entry(list, 11); });
    defineClass<DollClip>(kDollSymbol, dollTimeline());
}

}  // namespace library
