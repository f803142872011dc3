/*
 * Tab presses move the panel clip to another frame, the rows and pages shown there hand their
 * thumbnails to wireItem, and a thumbnail press takes an item off, drags a copy of it or starts
 * painting. The outfit itself is the root scene's personArray: the press and release handlers
 * change it, then displayPerson redraws the doll from it. Between press and release, mFlag and
 * nFlag carry the item and aa holds the copy. Lookups throw when a clip is missing, and the
 * pointer handlers catch that, so a failure ends the current action and keeps the steps already
 * done.
 */
#include "game/ItemPanel.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "game/Outfit.h"
#include "game/RootScene.h"
#include "game/GameSounds.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"

namespace game {

namespace {

// Frames of the root's sb_mc; stopMakeupCursor takes the first as the sign that a brush is in use.
constexpr int kCursorFollows = 1, kCursorRests = 2;

// Entry k of an outfit list; an entry beyond the end counts as none.
int entry(const std::vector<int>& list, int k) { return k >= 0 && k < int(list.size()) ? list[k] : 0; }

// Grows the list with zeros when k lies beyond its end, so the gap reads as nothing worn: writing
// k = 5 into a list of 3 gives 6 entries, with 3 and 4 zero. A negative k is ignored, just as
// entry() reads it as 0.
void setEntry(std::vector<int>& list, int k, int value) {
    if (k < 0) return;
    if (k >= int(list.size())) list.resize(k + 1, 0);
    list[k] = value;
}

// Turns a null lookup into an exception, so that chained lookups need no test of their own and the
// catch of the calling handler ends the work.
template <class T>
T& need(T* p, const char* what) {
    if (!p) throw std::runtime_error(what);
    return *p;
}

// An object that is not on a stage falls back to the runtime's stage, so the pointer can still be
// shown and read.
rt::Stage& stageOf(const rt::DisplayObject& obj) {
    rt::Stage* st = obj.stage();
    return st ? *st : rt::stage();
}

// The frame of xx_mc selects the guide. A null doll fails the cast and throws just like a doll
// without guides.
rt::MovieClip& guides(rt::DisplayObject* doll) {
    auto* d = dynamic_cast<rt::DisplayObjectContainer*>(doll);
    return need(d ? d->child<rt::MovieClip>("xx_mc") : nullptr, "the doll has no painting guides");
}

}  // namespace

ItemPanel::ItemPanel(RootScene& root) : root_(&root) {}

ItemPanel::~ItemPanel() = default;

// The panel is looked up through the root at each call, so library clips need to hold no pointer
// to it.
ItemPanel* ItemPanel::of(const rt::DisplayObject& obj) {
    auto* root = dynamic_cast<RootScene*>(obj.root());
    return root ? root->panel.get() : nullptr;
}

Sounds* ItemPanel::sounds() const { return root_->sounds.get(); }

rt::MovieClip* ItemPanel::panelClip() const { return root_->clip("wp_mc"); }

rt::MovieClip& ItemPanel::tab(int n) const {
    auto& wp = need(panelClip(), "no item panel wp_mc");
    auto& bar = need(wp.child<rt::MovieClip>("wp"), "the item panel has no tab bar");
    return need(bar.child<rt::MovieClip>("ctrl_mc" + std::to_string(n)), "a tab is missing");
}

// ---- Set-up ------------------------------------------------------------------------------------

void ItemPanel::wpContrl() { wireTabs(DRESS_UP_TABS, &ItemPanel::controlWp); }

void ItemPanel::wpContrl1() { wireTabs(FACE_CARE_TABS, &ItemPanel::controlWp1); }

// The count alone picks the set; a number other than these two wires nothing.
void ItemPanel::wireTabs(int tabs) {
    if (tabs == FACE_CARE_TABS) wpContrl1();
    else if (tabs == DRESS_UP_TABS) wpContrl();
}

// Counting starts at 1 because n serves three ends: the clip name ctrl_mc<n>, the number kept in
// the tab, and the frame of wp_mc that pressTab goes to. No tab is marked chosen here.
void ItemPanel::wireTabs(int tabs, void (ItemPanel::*press)(rt::Event&)) {
    try {
        for (int n = 1; n <= tabs; ++n) {
            auto& t = need(dynamic_cast<PanelClip*>(&tab(n)), "a tab carries no number");
            t.n = n;
            t.gotoAndStop(TAB_OFF);
            t.mouseEnabled = true;
            t.mouseChildren = false;
            t.buttonMode = true;
            t.useHandCursor = true;
            t.on(rt::MouseEvent::MOUSE_OVER, this, &ItemPanel::mouseOverFun);
            t.on(rt::MouseEvent::MOUSE_OUT, this, &ItemPanel::mouseOutFun);
            t.on(rt::MouseEvent::MOUSE_DOWN, this, press);
        }
    } catch (const std::exception&) {
        // stops at the first failure, keeping the tabs already wired
    }
}

void ItemPanel::resetState() { CurrentKuArray.clear(); }

// The numbers must be set along with the listeners, since mouseDownWpFun learns the category and
// item from the thumbnail alone.
void ItemPanel::wireItem(PanelClip& thumb, int m, int n) {
    thumb.n = n;
    thumb.m = m;
    thumb.on(rt::MouseEvent::MOUSE_OVER, this, &ItemPanel::mouseOverFun);
    thumb.on(rt::MouseEvent::MOUSE_OUT, this, &ItemPanel::mouseOutFun);
    thumb.on(rt::MouseEvent::MOUSE_DOWN, this, &ItemPanel::mouseDownWpFun);
}

// ---- Tabs, hover, pages ------------------------------------------------------------------------

void ItemPanel::controlWp(rt::Event& e) { pressTab(e, DRESS_UP_TABS); }

// The brush is put to rest before the page changes, and also when the pressed tab is already open,
// because pressTab's early return comes later. Without a makeup cursor the press ends here and the
// tab does not change.
void ItemPanel::controlWp1(rt::Event& e) {
    try {
        stageOf(*root_).showPointer();
        need(root_->clip("sb_mc"), "no makeup cursor").gotoAndStop(kCursorRests);
    } catch (const std::exception&) {
        return;
    }
    pressTab(e, FACE_CARE_TABS);
}

void ItemPanel::pressTab(rt::Event& e, int tabs) {
    try {
        auto& pressed = need(dynamic_cast<PanelClip*>(e.currentTarget), "not a tab");
        // Holds the tab while wp changes frame, as it is used again afterwards.
        auto keep = pressed.self();
        auto& wp = need(panelClip(), "no item panel wp_mc");
        // Frame number and tab number are the same, so pressing the open tab does nothing, not
        // even a click.
        if (wp.currentFrame() == pressed.n) return;
        if (Sounds* s = sounds(); s && s->effectsOn()) s->playOneShot(s->djWpSound);
        // Switching all tabs off first leaves one chosen at most. A missing tab throws here,
        // before the page moves.
        for (int n = 1; n <= tabs; ++n) tab(n).gotoAndStop(TAB_OFF);
        wp.gotoAndStop(pressed.n);
        pressed.gotoAndStop(TAB_ON);
    } catch (const std::exception&) {
        // stops at the first failure
    }
}

void ItemPanel::mouseOverFun(rt::Event& e) {
    auto* obj = dynamic_cast<rt::DisplayObject*>(e.currentTarget);
    if (!obj) return;
    Sounds* s = sounds();
    // Without sounds an empty list is set, which also clears a glow set earlier.
    obj->setFilters(s ? s->filterArray : std::vector<rt::GlowFilter>{});
}

void ItemPanel::mouseOutFun(rt::Event& e) {
    auto* obj = dynamic_cast<rt::DisplayObject*>(e.currentTarget);
    if (!obj) return;
    Sounds* s = sounds();
    obj->setFilters(s ? s->filterclear : std::vector<rt::GlowFilter>{});
}

void ItemPanel::nextHandler(rt::Event&) { turnPage(+1); }

void ItemPanel::prevHandler(rt::Event&) { turnPage(-1); }

void ItemPanel::turnPage(int step) {
    try {
        if (Sounds* s = sounds(); s && s->effectsOn()) s->playOneShot(s->djWpSound);
        auto& wp = need(panelClip(), "no item panel wp_mc");
        auto& p = need(wp.child<rt::MovieClip>("p"), "the item panel has no page clip");
        int total = p.totalFrames(), now = p.currentFrame();
        // Wraps at both ends: with 4 pages, next from 4 gives 1 and previous from 1 gives 4. A
        // single page stays on 1 either way.
        int to = step > 0 ? (now >= total ? 1 : now + 1) : (now <= 1 ? total : now - 1);
        p.gotoAndStop(to);
    } catch (const std::exception&) {
        // a panel without pages only clicks
    }
}

// ---- Items -------------------------------------------------------------------------------------

void ItemPanel::mouseDownWpFun(rt::Event& e) {
    auto* thumb = dynamic_cast<PanelClip*>(e.currentTarget);
    if (!thumb) return;
    // Keeps the thumbnail alive through the handler, whatever the frame changes below do to its
    // row.
    auto keep = thumb->self();
    const int m = thumb->m, n = thumb->n;
    // One copy at a time: a copy whose release never came (a second finger, a release outside
    // the window) leaves before anything else happens.
    dropCopy();
    try {
        // Painted makeup goes on at the press, without a copy, and leaves mFlag and nFlag as they
        // were.
        if (isPainted(m)) {
            paintStart(m, n);
            return;
        }
        rt::DisplayObject* doll = root_->personMc();
        // Comes before any change to the outfit, so a doll without guides throws with the list
        // untouched.
        guides(doll).gotoAndStop(GUIDES_NONE);
        mFlag = m;
        nFlag = n;
        auto& list = root_->personArray;
        if (entry(list, m) == n) {
            setEntry(list, m, 0);  // worn: taken off, with no copy and no sound
        } else {
            // The drag starts before the conflicting entries are cleared: if no copy can be made,
            // the outfit stays as it was.
            startDrag(*thumb);
            // Category 2 excludes 3 and 4. The rival is cleared at the press, not at the release:
            // with 3 and 4 worn, pressing item 5 of category 2 zeroes both at once, and entry 2
            // becomes 5 when the copy is released. A drag ended by leaveScreen does not bring them
            // back.
            if (m == 2) {
                setEntry(list, 3, 0);
                setEntry(list, 4, 0);
            } else if (m == 3 || m == 4) {
                setEntry(list, 2, 0);
            }
        }
        displayPerson(list, doll);
    } catch (const std::exception&) {
        // stops at the first failure, keeping what was done
    }
}

void ItemPanel::startDrag(const PanelClip& thumb) {
    // A new instance by symbol name, without the thumbnail's numbers or listeners; the item
    // therefore travels in mFlag and nFlag.
    auto copy = rt::ClassRegistry::createAs<rt::Sprite>(thumb.symbolName());
    if (!copy) throw std::runtime_error("no copy of the thumbnail");
    // The copy is what follows the pointer now: a makeup brush that still follows it is put to
    // rest with the system pointer shown, so that no brush is left standing with the pointer
    // hidden once the copy has taken the drag.
    stopMakeupCursor();
    root_->addChild(copy);
    aa = copy;
    rt::Stage& st = stageOf(*root_);
    rt::Rect r = copy->getRect(copy.get());
    // The pointer is in stage coordinates but the copy is a child of the root, so it is converted
    // first; if that yields nothing, the origin is used.
    rt::Point at = root_->globalToLocal({st.mouseX(), st.mouseY()}).value_or(rt::Point{});
    // Puts the middle of the copy under the pointer, wherever its own origin lies. With bounds
    // from 0 to 80 and the pointer at 300, x becomes 260; with bounds from -40 to 40 it becomes
    // 300.
    copy->setPosition(at.x - (r.left() + r.right()) / 2, at.y - (r.top() + r.bottom()) / 2);
    copy->setFilters(thumb.filters());
    copy->startDrag(false);
    root_->on(rt::MouseEvent::MOUSE_UP, this, &ItemPanel::aaUpHandler);
}

void ItemPanel::aaUpHandler(rt::Event&) {
    try {
        auto& list = root_->personArray;
        if (entry(list, mFlag) != nFlag) {
            setEntry(list, mFlag, nFlag);
            if (Sounds* s = sounds()) {
                // Cuts off a sound still playing so that voice lines do not overlap, even when
                // effects are off.
                if (s->myChannelAll && s->myChannelAll->playing()) s->stopOneShot();
                if (s->effectsOn()) {
                    // One number from 1 to 30 is drawn into index 1. Up to 11 it names a voice
                    // line, above that the plain click plays: 4 gives voice(4), 25 gives
                    // djWpSound. A line is thus heard in about 11 of 30 drops.
                    RadomNumber(VOICE_DRAW, 1);
                    int r = CurrentKuArray.size() > 1 ? CurrentKuArray[1] : 0;
                    s->playOneShot(r >= 1 && r <= VOICE_LINES ? s->voice(r) : s->djWpSound);
                }
            }
        }
        displayPerson(list, root_->personMc());
    } catch (const std::exception&) {
        // the copy still goes
    }
    // Stands after the catch so that the copy and the listener go even when putting the item on
    // failed.
    dropCopy();
}

void ItemPanel::leaveScreen() { dropCopy(); }

// May be called with no drag under way: removing the listener comes first and an empty aa ends it.
// The local pointer keeps the copy alive until it has left its parent, while aa already reads as
// no drag.
void ItemPanel::dropCopy() {
    root_->off(rt::MouseEvent::MOUSE_UP, this, &ItemPanel::aaUpHandler);
    auto copy = std::move(aa);
    aa.reset();
    if (!copy) return;
    copy->stopDrag();
    if (auto* parent = copy->parent()) parent->removeChild(copy.get());
}

// Draws without repeats by erasing each pick from the pool. With Total 5, Current 2 and random
// values of 0.5, k is 2 both times: 3 goes to index 1, then 4 from the remaining 1, 2, 4, 5 to
// index 2. Index 0 is not written. If Current exceeds Total, drawing stops when the pool is empty;
// older entries beyond the new draws remain.
void ItemPanel::RadomNumber(int Total, int Current) {
    std::vector<int> pool;
    for (int v = 1; v <= Total; ++v) pool.push_back(v);
    for (int i = 1; i <= Current && !pool.empty(); ++i) {
        int k = int(std::floor(rt::random() * double(pool.size())));
        // Keeps the index inside the pool should the product reach its size.
        if (k >= int(pool.size())) k = int(pool.size()) - 1;
        if (int(CurrentKuArray.size()) <= i) CurrentKuArray.resize(i + 1, 0);
        CurrentKuArray[i] = pool[k];
        pool.erase(pool.begin() + k);
    }
}

// ---- Painting ----------------------------------------------------------------------------------

void ItemPanel::stopMakeupCursor() {
    auto* sb = root_->clip("sb_mc");
    // A resting cursor is left alone, so the system pointer is shown only when a brush was really
    // following it.
    if (!sb || sb->currentFrame() != kCursorFollows) return;
    stageOf(*root_).showPointer();
    sb->gotoAndStop(kCursorRests);
}

// Runs inside mouseDownWpFun's try, so a missing part ends painting there. Unlike a dragged item,
// one already worn is not taken off; painting with it simply starts again.
void ItemPanel::paintStart(int m, int n) {
    rt::Stage& st = stageOf(*root_);
    auto& sb = need(root_->clip("sb_mc"), "no makeup cursor");
    rt::DisplayObject* doll = root_->personMc();
    st.showPointer();
    sb.gotoAndStop(kCursorRests);
    guides(doll).gotoAndStop(GUIDES_NONE);
    auto& list = root_->personArray;
    if (entry(list, m) != n) setEntry(list, m, n);
    displayPerson(list, doll);
    auto& d = need(dynamic_cast<rt::DisplayObjectContainer*>(doll), "no doll");
    // Only the layer being painted takes pointer input; the other makeup layers would otherwise
    // catch presses meant for it. For m = 13 that leaves p13 on, and 11, 12, 14 and 15 off.
    for (int k = 11; k <= 15; ++k) {
        auto& layer = need(d.child<rt::MovieClip>("p" + std::to_string(k)), "the doll lacks a makeup layer");
        layer.mouseEnabled = k == m;
        layer.mouseChildren = k == m;
    }
    sb.gotoAndStop(kCursorRests);
    // Categories 11, 13 and 15 become 1, 3 and 5, which also serve as guide frames below and so
    // stay clear of GUIDES_NONE. The flag is set while the cursor rests, so it is current when the
    // cursor starts to follow.
    root_->sbFlag = m - 10;
    sb.gotoAndStop(kCursorFollows);
    displayPerson(list, doll);
    guides(doll).gotoAndStop(m - 10);
    // Comes last, once the layers, the cursor and the guide are in place for m.
    root_->maskFun(m);
}

// ---- The panel's library clips ----------------------------------------------------------------

namespace {

// Wires the thumbnails of a row or page for the given item numbers (named after item - shift).
void wireThumbs(rt::MovieClip& holder, int category, const std::vector<int>& items, int shift) {
    ItemPanel* panel = ItemPanel::of(holder);
    for (int item : items) {
        // Only the name is shifted; the thumbnail still gets the full item number. With a shift of
        // 20, item 23 is found under the name for 3 and wired as 23.
        auto* thumb = holder.child<PanelClip>(library::thumbName(item - shift));
        if (!thumb) throw std::runtime_error("a row lacks thumbnail " + library::thumbName(item - shift));
        if (panel) {
            panel->wireItem(*thumb, category, item);
        } else {
            // On a root without a panel the thumbnail gets its numbers but no listeners.
            thumb->n = item;
            thumb->m = category;
        }
    }
}

}  // namespace

void ItemPanel::wireClips(const library::PanelClipTimelines& clips) {
    for (const auto& numbered : clips.numbered) {
        // The factory holds its own share of the timeline, so it does not depend on clips
        // outliving this call.
        auto def = numbered.second;
        rt::ClassRegistry::add(numbered.first, [def]() -> rt::DisplayObjectPtr { return std::make_shared<PanelClip>(def); });
    }
    for (const auto& def : clips.rows)
        library::addFrameAction(*def, 1, [](rt::MovieClip& mc) {
            // The action sits on a timeline that instances share, so the range is read from the
            // row being shown. Both ends count: 21 to 24 gives four items.
            auto* row = dynamic_cast<library::ItemRow*>(&mc);
            if (!row) return;
            const library::RowRange& r = row->items();
            std::vector<int> items;
            for (int i = r.first; i <= r.last; ++i) items.push_back(i);
            wireThumbs(*row, r.category, items, r.shift);
        });
    for (const auto& def : clips.makeupPages)
        for (int page = 1; page <= library::MakeupPage::PAGES; ++page)
            library::addFrameAction(*def, page, [page](rt::MovieClip& mc) {
                // Each page has its own action because its items differ; with shift 0 the names
                // follow the item numbers directly.
                if (auto* p = dynamic_cast<library::MakeupPage*>(&mc))
                    wireThumbs(*p, p->category(), library::MakeupPage::itemsOn(p->category(), page), 0);
            });
    for (const auto& def : clips.arrows)
        library::addFrameAction(*def, 1, [](rt::MovieClip& mc) {
            auto* panel = ItemPanel::of(mc);
            if (!panel) return;
            // A missing arrow is skipped, whereas a missing thumbnail throws.
            for (auto [name, handler] : {std::pair{library::kNextPageButton, &ItemPanel::nextHandler},
                                         std::pair{library::kPrevPageButton, &ItemPanel::prevHandler}})
                if (auto* btn = mc.child<rt::Sprite>(name)) btn->on(rt::MouseEvent::MOUSE_DOWN, panel, handler);
        });
}

}  // namespace game
