// The item panels of face care and dress-up: the numbering of every row and makeup page, the
// tabs and page arrows, the hover glow, and the press, drag and release of an item with its
// exclusions, voice lines and painted categories.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "game/FacePaint.h"
#include "game/ItemPanel.h"
#include "game/RootScene.h"
#include "game/GameSounds.h"
#include "game/Install.h"
#include "library/PanelSymbols.h"
#include "library/ScreenSymbols.h"
#include "runtime/MovieClip.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"

namespace paneltest {

using game::ItemPanel;
using game::PanelClip;
using game::RootScene;

// ---- The numbering the panels must show --------------------------------------------------------

struct ExpectedRow {
    int first, last;
    int firstName;  // the name number of the first thumbnail
    // Sorting looks at the first item number alone, which is enough because the rows of one
    // category start at different items. Equality compares all three fields, so a wrong end or a
    // wrong name still fails the comparison.
    bool operator<(const ExpectedRow& o) const { return first < o.first; }
    bool operator==(const ExpectedRow& o) const = default;
};

// Rows written as in the design table: "9 pairs 1-18; 19-22; 9-14 as p1; 38".
std::vector<ExpectedRow> parseRows(const std::string& text) {
    // Each part between semicolons gives one row or, for "pairs", several. "8 pairs 1-16; 17"
    // becomes the eight rows 1-2, 3-4 up to 15-16, and then the one-item row 17.
    std::vector<ExpectedRow> rows;
    std::stringstream all(text);
    std::string part;
    while (std::getline(all, part, ';')) {
        std::stringstream in(part);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        // Reads "19-22" as a=19 and b=22. Without a dash, find answers npos, substr then takes the
        // whole text, and both ends get the same number, so "38" is a row from 38 to 38.
        auto span = [](const std::string& s, int& a, int& b) {
            auto dash = s.find('-');
            a = std::stoi(s.substr(0, dash));
            b = dash == std::string::npos ? a : std::stoi(s.substr(dash + 1));
        };
        int a = 0, b = 0;
        if (words.size() == 3 && words[1] == "pairs") {
            span(words[2], a, b);
            int n = std::stoi(words[0]);
            // Guards the table itself against a slip: "9 pairs 1-18" covers 18 items, which is 2 *
            // 9. The row text is printed when the two do not agree.
            EXPECT_EQ(b - a + 1, 2 * n) << part;
            // For "9 pairs 1-18" this pushes {1, 2, 1}, {3, 4, 3} and so on to {17, 18, 17}. The
            // name number of a pair equals its first item number.
            for (int i = 0; i < n; ++i) rows.push_back({a + 2 * i, a + 2 * i + 1, a + 2 * i});
        } else if (words.size() == 3 && words[1] == "as") {
            span(words[0], a, b);
            // "9-14 as p1" becomes {9, 14, 1}: item 9 carries the name p1 and item 14 the name p6.
            // The letter is cut off before the number is read.
            rows.push_back({a, b, std::stoi(words[2].substr(1))});
        } else {
            // The plain form, where names and item numbers agree. at() throws on a blank part, so
            // a doubled semicolon in the table stops the test instead of adding a false row.
            span(words.at(0), a, b);
            rows.push_back({a, b, a});
        }
    }
    return rows;
}

// The key is the clothes category. Rows must be written in ascending order, because they are
// compared with a sorted list and the end of the last row is taken as the number of items in the
// category.
const std::map<int, std::string>& expectedRows() {
    static const std::map<int, std::string> rows = {
        {1, "19 pairs 1-38"},
        {2, "8 pairs 1-16; 17; 9 pairs 18-35; 36-37; 38"},
        {3, "7 pairs 1-14; 15-17; 9 pairs 18-35; 36-38"},
        {4, "7 pairs 1-14; 15-17; 9 pairs 18-35; 36-38"},
        {5, "1-6; 7-8; 9-14 as p1; 15-16; 17-22; 23-27; 28-32; 33-37"},
        {6, "9 pairs 1-18; 19-22; 6 pairs 23-34; 35-37"},
        {7, "9 pairs 1-18; 19-21; 5 pairs 22-31"},
        {8, "1-6; 7-8; 9-14 as p1; 15-17; 18-23; 24-28; 29-33; 34-38"},
        {9, "1-6; 7-8; 9-14 as p1; 15-17; 18-23; 24-28; 29-33; 34-38"},
        {10, "11 pairs 1-22; 23-25; 26-28; 29-31; 32-34; 35-37"},
    };
    return rows;
}

// Both ends are included, and a start greater than the end gives an empty list.
std::vector<int> span(int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
}

// The two pages of a makeup category.
std::vector<int> makeupPage(int category, int page) {
    // Page 1 holds 12 items and page 2 holds 15, so a category has 27. Categories 12 and 14 skip
    // number 13 and run on to 28, which keeps the count the same.
    if (page == 1) return span(1, 12);
    return category == 12 || category == 14 ? span(14, 28) : span(13, 27);
}

// ---- Fixture ------------------------------------------------------------------------------------

void collectThumbs(rt::DisplayObject* d, std::vector<PanelClip*>& out) {
    // The walk is depth first and keeps the order of the children. It stops at a PanelClip and
    // does not look inside it, so one thumbnail is counted once. A null object matches neither
    // cast and adds nothing.
    if (auto* pc = dynamic_cast<PanelClip*>(d)) {
        out.push_back(pc);
        return;
    }
    if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(d))
        for (auto& k : c->children()) collectThumbs(k.get(), out);
}

// Every test gets a reset runtime, a backend that records sound events, and a new root scene on
// the stage. The helpers drive the scene through pointer events or through its timelines, and read
// the results back from the scene and the record.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime is emptied before the backend, the game and the scene are set up, so that
        // nothing of an earlier test is left among them.
        rt::Runtime::get().reset();
        rec_ = &rt::useRecordingBackend();
        game::install();
        root_ = rt::create<RootScene>(library::rootTimeline());
        rt::stage().addChild(root_);
    }

    void TearDown() override {
        // Some tests install a random source that refers to their own local variables. It must be
        // gone once the test body has returned, or a later draw would read a dead variable.
        rt::resetRandomSource();
        rt::Runtime::get().reset();
    }

    // Enters face care (4) or dress-up (5) as the game does; the set-up runs on the next tick.
    void enter(int frame) {
        root_->gotoAndStop(frame);
        rt::Runtime::get().stepFrame();
        root_->sounds->resetButtonGlows();
        root_->sounds->makeGameSounds();
        // Let the doll's framing tween end, so that positions stay put.
        rt::Runtime::get().stepFrames(40);
        // Sounds of the set-up are dropped here, so a test that counts events right after entering
        // sees those it caused itself.
        rec_->clear();
    }

    ItemPanel& panel() { return *root_->panel; }
    rt::MovieClip& wp() { return *root_->clip("wp_mc"); }
    // Looked up by name on every call, because a change of tab can put another clip in this place.
    // Do not keep the reference across such a change; fetch it again.
    rt::MovieClip& pages() { return *wp().child<rt::MovieClip>("p"); }
    rt::MovieClip& tab(int n) { return *wp().child<rt::MovieClip>("wp")->child<rt::MovieClip>("ctrl_mc" + std::to_string(n)); }
    rt::MovieClip* doll() { return root_->personMc(); }
    // The layer number is the category number: the layer of category 3 shows what entry 3 of
    // personArray says.
    rt::MovieClip& layer(int k) { return *doll()->child<rt::MovieClip>("p" + std::to_string(k)); }
    // An index past the end of the array reads as 0, the same answer as for a category in which
    // nothing is worn.
    int worn(int k) const { return k < int(root_->personArray.size()) ? root_->personArray[k] : 0; }

    std::vector<PanelClip*> thumbsShown() {
        std::vector<PanelClip*> out;
        collectThumbs(&pages(), out);
        return out;
    }

    // Shows the page of the panel that holds item n of category m and answers its thumbnail.
    // The current tab and page are looked at first; no pointer event is sent.
    PanelClip* show(int m, int n) {
        // Face care has five tabs and dress-up has ten. The search must not go to a tab that the
        // current screen does not have.
        const int tabs = root_->currentFrame() == RootScene::FRAME_FACE_CARE ? 5 : 10;
        auto find = [&]() -> PanelClip* {
            for (PanelClip* c : thumbsShown())
                if (c->m == m && c->n == n) return c;
            return nullptr;
        };
        // Staying on the current page when it already holds the item keeps the thumbnails on it
        // alive, along with pointers a test may have to them.
        if (PanelClip* c = find()) return c;
        for (int t = 1; t <= tabs; ++t) {
            // The timeline is moved directly, so the press handler of the tab does not run. The
            // search leaves the panel on the page where the item was found, or on the last page of
            // the last tab when it answers null.
            wp().gotoAndStop(t);
            // The pages are fetched again after the tab has changed, since their number belongs to
            // the tab now shown.
            for (int page = 1; page <= pages().totalFrames(); ++page) {
                pages().gotoAndStop(page);
                if (PanelClip* c = find()) return c;
            }
        }
        return nullptr;
    }

    // Bounds are taken in stage coordinates, because the pointer calls expect stage positions
    // whatever the nesting of the object.
    rt::Point centre(const rt::DisplayObject& d) {
        rt::Rect b = d.getBounds(&rt::stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }
    void pressAt(rt::Point p) {
        // The move comes first, so the object is hovered before it is pressed, as with a real
        // mouse.
        rt::stage().pointerMove(p.x, p.y);
        rt::stage().pointerDown(p.x, p.y);
    }
    void press(const rt::DisplayObject& d) { pressAt(centre(d)); }
    void moveTo(rt::Point p) { rt::stage().pointerMove(p.x, p.y); }
    void releaseAt(rt::Point p) {
        // Moving first lets a dragged copy travel to the release point before the button goes up
        // there.
        rt::stage().pointerMove(p.x, p.y);
        rt::stage().pointerUp(p.x, p.y);
    }
    void pressTab(int n) {
        press(tab(n));
        // Releases where the press happened, so the pointer is not left held down for the next
        // step.
        rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
    }
    // The release handler listens on the root and not on the copy. The tests use this to tell
    // whether a drag is still waiting for its end.
    bool listensForRelease() { return root_->hasOn(rt::MouseEvent::MOUSE_UP, &panel(), &ItemPanel::aaUpHandler); }
    int copiesOnRoot() {
        int n = 0;
        // Direct children of the root alone are counted, so the thumbnails nested in the panel do
        // not count. Finding the prefix at position 0 means that the symbol name starts with it.
        for (auto& c : root_->children())
            if (dynamic_cast<PanelClip*>(c.get()) && c->symbolName().rfind("wpThumb_", 0) == 0) ++n;
        return n;
    }

    // Stop events are left out. The list is a copy and stays valid when the record is cleared.
    std::vector<rt::SoundEvent> plays() const {
        std::vector<rt::SoundEvent> out;
        for (auto& e : rec_->events())
            if (e.kind == "play") out.push_back(e);
        return out;
    }

    // A plain pointer to the backend that SetUp switched on; the fixture does not delete it.
    rt::RecordingBackend* rec_ = nullptr;
    std::shared_ptr<RootScene> root_;
};

// ---- Numbering ------------------------------------------------------------------------------------

// Every tab frame and every page of both panels: each item of each category is on exactly one
// thumbnail, wired with its category and item number and the three listeners; rows and makeup
// pages carry the design's numbering and names.
TEST_F(PanelTest, EveryCategoryIsWiredOnceWithItsItemNumbers) {
    // Items are kept in a list and not in a set, so a number shown twice stays visible as a
    // duplicate in the comparisons below.
    std::map<int, std::vector<int>> itemsSeen;          // category -> item numbers, in order shown
    std::map<int, std::vector<ExpectedRow>> rowsSeen;   // clothes category -> rows
    std::map<int, std::vector<std::vector<int>>> makeupSeen;  // makeup category -> items per page
    std::set<int> tabCategories;
    for (int screen : {RootScene::FRAME_FACE_CARE, RootScene::FRAME_DRESS_UP}) {
        enter(screen);
        int tabs = screen == RootScene::FRAME_FACE_CARE ? 5 : 10;
        for (int t = 1; t <= tabs; ++t) {
            SCOPED_TRACE("screen " + std::to_string(screen) + " tab " + std::to_string(t));
            wp().gotoAndStop(t);
            std::set<int> cats;
            for (int page = 1; page <= pages().totalFrames(); ++page) {
                pages().gotoAndStop(page);
                std::vector<int> onPage;
                for (PanelClip* c : thumbsShown()) {
                    cats.insert(c->m);
                    itemsSeen[c->m].push_back(c->n);
                    onPage.push_back(c->n);
                    EXPECT_TRUE(c->hasOn(rt::MouseEvent::MOUSE_DOWN, &panel(), &ItemPanel::mouseDownWpFun));
                    EXPECT_TRUE(c->hasOn(rt::MouseEvent::MOUSE_OVER, &panel(), &ItemPanel::mouseOverFun));
                    EXPECT_TRUE(c->hasOn(rt::MouseEvent::MOUSE_OUT, &panel(), &ItemPanel::mouseOutFun));
                    // Each thumbnail is an instance of its item's own symbol.
                    EXPECT_EQ(c->symbolName(), library::thumbSymbol(c->m, c->n));
                }
                // The cast succeeds for makeup pages and gives null for pages of clothes, which
                // are checked through their rows further down.
                if (auto* mp = dynamic_cast<library::MakeupPage*>(&pages())) {
                    std::vector<int> names;
                    for (PanelClip* c : thumbsShown()) {
                        EXPECT_EQ(c->name, "p" + std::to_string(c->n));
                        names.push_back(c->n);
                    }
                    // The order of the children need not follow the numbers, so the page is sorted
                    // before it is compared with the expected ascending list.
                    std::sort(names.begin(), names.end());
                    makeupSeen[mp->category()].push_back(names);
                }
                for (auto& child : pages().children()) {
                    auto* row = dynamic_cast<library::ItemRow*>(child.get());
                    if (!row) continue;
                    std::vector<PanelClip*> in;
                    collectThumbs(row, in);
                    // The row is read through front() and back() next, which an empty list does
                    // not allow.
                    ASSERT_FALSE(in.empty());
                    std::sort(in.begin(), in.end(), [](auto* a, auto* b) { return a->n < b->n; });
                    // Rebuilds the row from what is shown: the lowest and highest item numbers,
                    // and the number in the first thumbnail's name, with "p1" read as 1.
                    ExpectedRow r{in.front()->n, in.back()->n, std::stoi(in.front()->name.substr(1))};
                    for (size_t i = 0; i < in.size(); ++i) {
                        // Items and names must both run on without a gap. In the row 9-14 named
                        // from p1, the third thumbnail is item 11 and must be called p3.
                        EXPECT_EQ(in[i]->n, r.first + int(i));
                        EXPECT_EQ(in[i]->name, "p" + std::to_string(r.firstName + int(i)));
                        EXPECT_EQ(in[i]->m, in.front()->m);
                    }
                    rowsSeen[in.front()->m].push_back(r);
                }
            }
            // One tab, one category.
            ASSERT_EQ(cats.size(), 1u);
            // insert answers false in second when the category was already there, which would mean
            // that two tabs show the same one.
            EXPECT_TRUE(tabCategories.insert(*cats.begin()).second) << "category on two tabs";
        }
    }
    // Five tabs of face care and ten of dress-up, with one category on each, make exactly the
    // fifteen categories.
    EXPECT_EQ(tabCategories, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}));

    for (auto& [category, text] : expectedRows()) {
        SCOPED_TRACE("category " + std::to_string(category));
        auto want = parseRows(text);
        auto got = rowsSeen[category];
        // Rows were collected in the order of pages and children, while the table is in item
        // order.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, want);
        std::vector<int> items = itemsSeen[category];
        std::sort(items.begin(), items.end());
        // Equality with the unbroken run from 1 to the last item rules out gaps and duplicates
        // together.
        EXPECT_EQ(items, span(1, want.back().last));  // each item once
    }
    // States the sizes apart from the row table, so a slip there cannot hide a missing item.
    // Category 5 adds up as 6 + 2 + 6 + 2 + 6 + 5 + 5 + 5 = 37.
    const std::map<int, int> itemCount = {{1, 38}, {2, 38}, {3, 38}, {4, 38}, {5, 37}, {6, 37}, {7, 31}, {8, 38}, {9, 38}, {10, 37}};
    for (auto& [category, count] : itemCount) EXPECT_EQ(itemsSeen[category].size(), size_t(count)) << category;

    for (int category = 11; category <= 15; ++category) {
        SCOPED_TRACE("category " + std::to_string(category));
        // The frames were visited from page 1 on, so the two lists are in page order.
        EXPECT_EQ(makeupSeen[category], (std::vector<std::vector<int>>{makeupPage(category, 1), makeupPage(category, 2)}));
        std::vector<int> items = itemsSeen[category];
        EXPECT_EQ(items.size(), 27u);
        // Number 13 must be absent from the two categories whose second page starts at 14, and
        // present once in the other three.
        EXPECT_EQ(std::count(items.begin(), items.end(), 13), (category == 12 || category == 14) ? 0 : 1);
    }
}

// Rows and pages wire fresh thumbnails each time they are shown.
TEST_F(PanelTest, ThumbnailsAreWiredAgainEachTimeTheyAreShown) {
    enter(RootScene::FRAME_DRESS_UP);
    struct Step {
        const char* what;
        std::function<void()> go;
    };
    // The steps run in order and build on each other: going back to page 1 means something because
    // the first step has left it.
    std::vector<Step> steps = {
        {"next page", [&] { press(*wp().child<rt::DisplayObjectContainer>("arrows_mc")->getChildByName("next_btn")); }},
        {"back to page 1", [&] { pages().gotoAndStop(1); }},
        {"another tab and back", [&] { pressTab(4); pressTab(1); }},
    };
    std::vector<PanelClip*> before = thumbsShown();
    ASSERT_FALSE(before.empty());
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.go();
        // The first step presses the arrow without a release, so the button is let go here.
        rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
        auto now = thumbsShown();
        ASSERT_FALSE(now.empty());
        for (PanelClip* c : now) {
            // Item and category numbers start at 1, so a zero would show a thumbnail that never
            // received its numbers.
            EXPECT_NE(c->m, 0);
            EXPECT_NE(c->n, 0);
            EXPECT_TRUE(c->hasOn(rt::MouseEvent::MOUSE_DOWN, &panel(), &ItemPanel::mouseDownWpFun));
        }
    }
}

// ---- Tabs, hover, pages -----------------------------------------------------------------------------

TEST_F(PanelTest, TabsAreWiredAndThePressedTabShowsItsFrame) {
    for (int screen : {RootScene::FRAME_FACE_CARE, RootScene::FRAME_DRESS_UP}) {
        enter(screen);
        const int tabs = screen == RootScene::FRAME_FACE_CARE ? 5 : 10;
        SCOPED_TRACE(tabs);
        // The set-up chose the first tab.
        EXPECT_EQ(wp().currentFrame(), 1);
        for (int t = 1; t <= tabs; ++t) {
            auto* pc = dynamic_cast<PanelClip*>(&tab(t));
            ASSERT_NE(pc, nullptr);
            EXPECT_EQ(pc->n, t);
            EXPECT_TRUE(pc->buttonMode);
            // With the children closed to the mouse, the tab itself is the target of the press,
            // whatever part of its picture is hit.
            EXPECT_FALSE(pc->mouseChildren);
            // Frame 2 is the look of the chosen tab and frame 1 that of the others.
            EXPECT_EQ(tab(t).currentFrame(), t == 1 ? 2 : 1);
        }
        pressTab(3);
        EXPECT_EQ(wp().currentFrame(), 3);
        for (int t = 1; t <= tabs; ++t) EXPECT_EQ(tab(t).currentFrame(), t == 3 ? 2 : 1) << t;
        ASSERT_EQ(plays().size(), 1u);
        EXPECT_EQ(plays()[0].name, "djWp_sound");
        // The chosen tab again: nothing.
        rec_->clear();
        // The address is remembered to show that pressing the chosen tab does not replace the page
        // clip.
        rt::MovieClip* shownPages = &pages();
        pressTab(3);
        EXPECT_TRUE(plays().empty());
        EXPECT_EQ(&pages(), shownPages);
    }
}

TEST_F(PanelTest, FaceCareTabPressStopsTheMakeupCursorEvenOnTheChosenTab) {
    enter(RootScene::FRAME_FACE_CARE);
    // Tab 1 is already chosen after entering, so the first round presses the chosen tab and the
    // second one changes tabs. Both must stop the brush.
    for (int t : {1, 2}) {
        SCOPED_TRACE(t);
        auto* sb = root_->clip("sb_mc");
        ASSERT_NE(sb, nullptr);
        // Puts the brush by hand into the state it has while it follows the pointer: frame 1 with
        // the system pointer hidden. Frame 2 is its state of rest.
        sb->gotoAndStop(1);
        rt::stage().hidePointer();
        pressTab(t);
        EXPECT_EQ(sb->currentFrame(), 2);
        EXPECT_FALSE(rt::stage().pointerHidden());
        EXPECT_EQ(wp().currentFrame(), t);
    }
}

TEST_F(PanelTest, HoverGlowsOnThumbnailsAndTabs) {
    enter(RootScene::FRAME_DRESS_UP);
    PanelClip* thumb = show(2, 3);
    ASSERT_NE(thumb, nullptr);
    // The casts give both entries the same type, which the braced list needs. A thumbnail and a
    // tab must pass the same checks.
    for (rt::DisplayObject* d : {static_cast<rt::DisplayObject*>(thumb), static_cast<rt::DisplayObject*>(&tab(5))}) {
        moveTo(centre(*d));
        ASSERT_EQ(d->filters().size(), 1u);
        EXPECT_EQ(d->filters()[0].color, 0xFFFF00u);
        // A point away from both objects, so the pointer leaves them and the glow must go.
        moveTo({5, 5});
        EXPECT_TRUE(d->filters().empty());
    }
}

TEST_F(PanelTest, PageArrowsWrapInBothDirections) {
    for (int screen : {RootScene::FRAME_FACE_CARE, RootScene::FRAME_DRESS_UP}) {
        enter(screen);
        auto* arrows = wp().child<rt::DisplayObjectContainer>("arrows_mc");
        ASSERT_NE(arrows, nullptr);
        auto* next = arrows->getChildByName("next_btn");
        auto* prev = arrows->getChildByName("prev_btn");
        ASSERT_TRUE(next && prev);
        int total = pages().totalFrames();
        // With a single page, wrapping would look the same as standing still.
        ASSERT_GE(total, 2);
        auto tap = [&](rt::DisplayObject* b) {
            press(*b);
            rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
        };
        std::vector<int> seen;
        // As many taps as there are pages make one full round. With three pages the expected
        // sequence is 2, 3, 1.
        for (int i = 0; i < total; ++i) {
            tap(next);
            seen.push_back(pages().currentFrame());
        }
        std::vector<int> forward = span(2, total);
        forward.push_back(1);
        EXPECT_EQ(seen, forward);
        // The round ended on page 1, so one step back must land on the last page.
        tap(prev);
        EXPECT_EQ(pages().currentFrame(), total);
        // One sound for every tap: the full round forward and the one step back.
        EXPECT_EQ(int(plays().size()), total + 1);
    }
}

// ---- Press, drag, release ---------------------------------------------------------------------------

TEST_F(PanelTest, PressDragAndReleaseAnywherePutsTheItemOn) {
    struct Drop {
        const char* where;
        // Gets the centre of the pressed thumbnail, which is not known before the case runs; the
        // other drop points ignore it.
        std::function<rt::Point(rt::Point thumbCentre)> at;
    };
    const std::vector<Drop> drops = {
        {"over the doll", [&](rt::Point) { return centre(*doll()); }},
        {"back on its own thumbnail", [](rt::Point c) { return c; }},
        {"over the panel's board", [&](rt::Point) { return rt::Point{1062, 130}; }},
        {"in an empty corner", [](rt::Point) { return rt::Point{8, 760}; }},
    };
    enter(RootScene::FRAME_DRESS_UP);
    int item = 5;
    // The item before the first one is already worn, so every case replaces a worn item: 4 by 5,
    // then 5 by 6, up to 7 by 8. Pressing the worn number itself would take it off instead of
    // starting a drag.
    root_->personArray[3] = item - 1;
    for (auto& d : drops) {
        SCOPED_TRACE(d.where);
        PanelClip* thumb = show(3, item);
        ASSERT_NE(thumb, nullptr);
        rt::Point c = centre(*thumb);
        moveTo(c);  // the hover glow, which the copy takes over
        pressAt(c);
        ASSERT_NE(panel().aa, nullptr);
        // A second reference keeps the object alive past the release, so its parent can still be
        // read afterwards.
        auto copy = panel().aa;
        EXPECT_EQ(root_->getChildIndex(copy.get()), root_->numChildren() - 1);  // topmost
        EXPECT_EQ(copy->symbolName(), thumb->symbolName());
        EXPECT_DOUBLE_EQ(copy->scaleX(), 1.0);  // the symbol's own size
        rt::Rect r = copy->getRect(root_.get());
        // Centres are compared with a small tolerance, because they come from floating-point
        // transforms.
        EXPECT_NEAR(r.x + r.width / 2, c.x, 1e-6);
        EXPECT_NEAR(r.y + r.height / 2, c.y, 1e-6);
        ASSERT_EQ(copy->filters().size(), 1u);
        EXPECT_EQ(worn(3), item - 1);  // not yet: the item of the case before is still worn
        // The copy follows the pointer.
        moveTo({c.x - 200, c.y + 40});
        r = copy->getRect(root_.get());
        EXPECT_NEAR(r.x + r.width / 2, c.x - 200, 1e-6);
        // Cleared just before the release, so the one sound counted below belongs to putting the
        // item on.
        rec_->clear();
        releaseAt(d.at(c));
        EXPECT_EQ(worn(3), item);
        EXPECT_EQ(copy->parent(), nullptr);
        EXPECT_EQ(panel().aa, nullptr);
        EXPECT_FALSE(listensForRelease());
        EXPECT_EQ(layer(3).currentFrame(), item);
        // The count is checked but not the name: the random source is not set here, so either a
        // voice line or the click may play.
        EXPECT_EQ(plays().size(), 1u);
        ++item;
    }
}

TEST_F(PanelTest, PressingAWornItemTakesItOffWithoutCopyOrSound) {
    enter(RootScene::FRAME_DRESS_UP);
    root_->personArray[3] = 7;
    // A second worn category shows that the press clears its own entry and leaves the others
    // alone.
    root_->personArray[5] = 2;
    PanelClip* thumb = show(3, 7);
    ASSERT_NE(thumb, nullptr);
    rec_->clear();
    press(*thumb);
    EXPECT_EQ(worn(3), 0);
    EXPECT_EQ(worn(5), 2);
    EXPECT_EQ(panel().aa, nullptr);
    EXPECT_EQ(copiesOnRoot(), 0);
    EXPECT_FALSE(listensForRelease());
    EXPECT_TRUE(plays().empty());
    // The last frame of a layer is its empty look.
    EXPECT_EQ(layer(3).currentFrame(), layer(3).totalFrames());
    // The release after taking an item off must not put it on again.
    rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
    EXPECT_EQ(worn(3), 0);
}

TEST_F(PanelTest, DressAndTopsOrSkirtsExcludeEachOtherAtThePress) {
    struct Case {
        const char* what;
        std::vector<int> before;  // entries 1..5
        int m, n;
        // The exclusions act at the press and the new item arrives at the release. In the first
        // case top 4 and skirt 6 are gone at the press, and dress 9 appears in entry 2 only after
        // the release.
        std::vector<int> atPress, afterRelease;
    };
    const std::vector<Case> cases = {
        {"a dress takes off top and skirt", {0, 0, 4, 6, 0}, 2, 9, {0, 0, 0, 0, 0}, {0, 9, 0, 0, 0}},
        {"a top takes off the dress", {0, 5, 0, 0, 3}, 3, 2, {0, 0, 0, 0, 3}, {0, 0, 2, 0, 3}},
        {"a skirt takes off the dress", {1, 5, 0, 0, 0}, 4, 8, {1, 0, 0, 0, 0}, {1, 0, 0, 8, 0}},
        {"taking a dress off clears nothing else", {0, 9, 4, 6, 0}, 2, 9, {0, 0, 4, 6, 0}, {0, 0, 4, 6, 0}},
        {"taking a top off clears nothing else", {0, 9, 4, 0, 0}, 3, 4, {0, 9, 0, 0, 0}, {0, 9, 0, 0, 0}},
    };
    enter(RootScene::FRAME_DRESS_UP);
    // Takes entries 1 to 5 and skips entry 0, which stands for no category.
    auto entries = [&] { return std::vector<int>(root_->personArray.begin() + 1, root_->personArray.begin() + 6); };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All five entries are overwritten, so no case depends on how the one before it ended.
        std::copy(c.before.begin(), c.before.end(), root_->personArray.begin() + 1);
        PanelClip* thumb = show(c.m, c.n);
        ASSERT_NE(thumb, nullptr);
        press(*thumb);
        EXPECT_EQ(entries(), c.atPress);
        releaseAt({600, 400});
        EXPECT_EQ(entries(), c.afterRelease);
        // The doll hides top and skirt layers exactly while a dress is worn.
        EXPECT_EQ(layer(3).visible(), c.afterRelease[1] == 0);
    }
}

TEST_F(PanelTest, PuttingAnItemOnPlaysAVoiceLineElevenTimesInThirty) {
    struct Case {
        // The halves keep each draw away from a border where rounding could decide. 10.5 / 30
        // gives floor(10.5) + 1 = 11, the last voice line, and 11.5 / 30 gives 12, the first
        // number that plays the ordinary click.
        double random;  // the draw: r = floor(random * 30) + 1
        const char* sound;
    };
    const std::vector<Case> cases = {
        {0.0, "btn_sound1"}, {5.5 / 30, "btn_sound6"}, {10.5 / 30, "btn_sound11"},
        {11.5 / 30, "djWp_sound"}, {29.5 / 30, "djWp_sound"},
    };
    enter(RootScene::FRAME_DRESS_UP);
    int item = 1;
    for (auto& c : cases) {
        SCOPED_TRACE(c.sound);
        double v = c.random;
        // The value is captured by copy, because the installed source outlives this round of the
        // loop.
        rt::setRandomSource([v] { return v; });
        PanelClip* thumb = show(1, item);
        ASSERT_NE(thumb, nullptr);
        press(*thumb);
        rec_->clear();
        releaseAt({600, 400});
        ASSERT_EQ(plays().size(), 1u);
        EXPECT_EQ(plays()[0].name, c.sound);
        // The unused index 0 and one drawn number. The size stays 2 in every round, so draws do
        // not pile up from one item to the next.
        EXPECT_EQ(panel().CurrentKuArray.size(), 2u);
        ++item;
    }
}

TEST_F(PanelTest, WithEffectsOffPuttingOnIsSilentButStopsTheOneShotThatPlays) {
    enter(RootScene::FRAME_DRESS_UP);
    auto& sounds = *root_->sounds;
    // Started while effects are still on, so there is a sound for the release to stop.
    sounds.playOneShot(sounds.djBtnSound);
    ASSERT_NE(sounds.myChannelAll, nullptr);
    root_->clip("music_mc1")->gotoAndStop(2);  // effects off
    PanelClip* thumb = show(6, 4);
    ASSERT_NE(thumb, nullptr);
    press(*thumb);
    // Drops the play event of the one-shot, which leaves its stop as the single event expected
    // after the release.
    rec_->clear();
    releaseAt({600, 400});
    EXPECT_EQ(worn(6), 4);
    EXPECT_TRUE(plays().empty());
    EXPECT_EQ(rec_->events(), (std::vector<rt::SoundEvent>{{"stop", "djBtn_sound"}}));
    EXPECT_EQ(sounds.myChannelAll, nullptr);
}

TEST_F(PanelTest, APressThatCannotMakeTheCopyNeitherDragsNorChangesTheOutfit) {
    enter(RootScene::FRAME_DRESS_UP);
    root_->personArray[3] = 4;
    PanelClip* thumb = show(2, 6);
    ASSERT_NE(thumb, nullptr);
    // The thumbnail on the page already exists and can still be pressed, but a new instance of its
    // symbol can no longer be made. The page must therefore be shown before the class is removed.
    rt::ClassRegistry::remove(library::thumbSymbol(2, 6));
    press(*thumb);
    EXPECT_EQ(panel().aa, nullptr);
    EXPECT_FALSE(listensForRelease());
    EXPECT_EQ(worn(2), 0);
    // A dress that was really picked up would have taken off the top, so the kept top shows that
    // the press gave up before the exclusions.
    EXPECT_EQ(worn(3), 4);
    releaseAt({600, 400});
    EXPECT_EQ(worn(2), 0);
    // Puts the removed class back into the registry.
    library::registerPanelSymbols();
}

// While a copy is dragged, a second finger presses another thumbnail (the one pointer of the
// runtime would press the copy itself, which follows it): the old copy must not stay behind.
TEST_F(PanelTest, APressWhileACopyExistsRemovesTheOldCopy) {
    struct Case {
        const char* what;
        int secondItem;
        int wornBefore;  // category 7 before the second press
        int wornAfter;   // category 7 after the release
        int copies;      // copies on the screen after the second press
    };
    const std::vector<Case> cases = {
        {"another item is dragged instead", 8, 0, 8, 1},
        {"a worn item is taken off, and the lost drag puts nothing on", 9, 9, 0, 0},
    };
    enter(RootScene::FRAME_DRESS_UP);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PanelClip* first = show(7, 3);
        ASSERT_NE(first, nullptr);
        // Item 3 is worn in neither case, so this press starts a drag both times.
        press(*first);  // its release never comes
        auto old = panel().aa;
        ASSERT_NE(old, nullptr);
        // Set after the first press, so that it alone decides what the second press meets: an item
        // not worn, or item 9 already on.
        root_->personArray[7] = c.wornBefore;
        PanelClip* second = show(7, c.secondItem);
        ASSERT_NE(second, nullptr);
        rt::Point at = centre(*second);
        rt::MouseEvent down(rt::MouseEvent::MOUSE_DOWN, true);
        down.stageX = at.x;
        down.stageY = at.y;
        // Sent straight to the thumbnail, past the stage's search for the object under the
        // pointer, which would find the dragged copy.
        second->dispatchEvent(down);
        EXPECT_EQ(old->parent(), nullptr);
        EXPECT_EQ(copiesOnRoot(), c.copies);
        releaseAt({600, 400});
        EXPECT_EQ(worn(7), c.wornAfter);
        EXPECT_EQ(copiesOnRoot(), 0);
        EXPECT_FALSE(listensForRelease());
    }
}

// ---- Face care --------------------------------------------------------------------------------------

TEST_F(PanelTest, PaintedMakeupStartsPaintingInsteadOfADrag) {
    enter(RootScene::FRAME_FACE_CARE);
    // The painting set-up of the category has run: its two areas are being painted.
    auto masked = [&](int m) {
        auto& records = root_->paint->arrMask;
        return records.size() == 2 && records[0].m == m && records[0].n == 1 && records[1].m == m && records[1].n == 2 &&
               root_->paint->painting();
    };
    // The painted categories. Category 12, used in the next test, is put on by dragging.
    for (int m : {11, 13, 15}) {
        SCOPED_TRACE(m);
        PanelClip* thumb = show(m, 4);
        ASSERT_NE(thumb, nullptr);
        rec_->clear();
        press(*thumb);
        // Painted makeup counts as worn from the press on; no release is needed.
        EXPECT_EQ(worn(m), 4);
        EXPECT_EQ(panel().aa, nullptr);
        EXPECT_FALSE(listensForRelease());
        EXPECT_TRUE(plays().empty());
        // The painted category is numbered from 1 by taking off 10, so 13 gives 3. The doll's
        // xx_mc clip shows the frame of the same number.
        EXPECT_EQ(root_->sbFlag, m - 10);
        EXPECT_EQ(root_->clip("sb_mc")->currentFrame(), 1);
        EXPECT_EQ(doll()->child<rt::MovieClip>("xx_mc")->currentFrame(), m - 10);
        for (int k = 11; k <= 15; ++k) {
            // Only the layer being painted takes the mouse, so the layers of the other makeup
            // cannot catch the strokes.
            EXPECT_EQ(layer(k).mouseEnabled, k == m) << k;
            EXPECT_EQ(layer(k).mouseChildren, k == m) << k;
        }
        EXPECT_TRUE(masked(m));
        rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
        // Pressing it again paints anew rather than taking it off.
        press(*thumb);
        rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
        EXPECT_EQ(worn(m), 4);
        EXPECT_TRUE(masked(m));
    }
}

// The copy takes the runtime's one drag slot: a brush that followed the pointer would stay
// where it is with the system pointer hidden.
TEST_F(PanelTest, DraggingMakeupWhileTheBrushFollowsPutsTheBrushToRest) {
    enter(RootScene::FRAME_FACE_CARE);
    PanelClip* painted = show(11, 2);
    ASSERT_NE(painted, nullptr);
    press(*painted);
    rt::stage().pointerUp(rt::stage().mouseX(), rt::stage().mouseY());
    auto* sb = root_->clip("sb_mc");
    ASSERT_EQ(sb->currentFrame(), 1);
    rt::stage().hidePointer();  // as the following brush does
    // Another page of the panel, without a tab press (which would stop the brush).
    wp().gotoAndStop(2);
    PanelClip* dragged = nullptr;
    for (PanelClip* c : thumbsShown())
        if (c->m == 12 && c->n == 5) dragged = c;
    ASSERT_NE(dragged, nullptr);
    press(*dragged);
    ASSERT_NE(panel().aa, nullptr);
    EXPECT_FALSE(rt::stage().pointerHidden());
    EXPECT_EQ(sb->currentFrame(), 2);
    // The drag slot now belongs to the new copy, which is why the brush had to be put to rest
    // first.
    EXPECT_EQ(rt::stage().dragged(), panel().aa.get());
    releaseAt({600, 300});
    EXPECT_EQ(worn(12), 5);
    // The dragged item goes into its own entry and leaves the painted makeup worn.
    EXPECT_EQ(worn(11), 2);
    EXPECT_FALSE(rt::stage().pointerHidden());
}

// ---- RadomNumber ------------------------------------------------------------------------------------

TEST_F(PanelTest, RadomNumberDrawsDifferentNumbersIntoIndexesOneOn) {
    struct Case {
        int total, current;
        // Values handed out one per draw; the last one repeats if more are asked for.
        std::vector<double> randoms;
        std::vector<int> drawn;  // CurrentKuArray[1..current]
    };
    // The results match drawing from a shrinking list. For {4, 4} with 0.5 each time: index 2 of 1
    // 2 3 4 is 3, index 1 of 1 2 4 is 2, index 1 of 1 4 is 4, and 1 is left.
    const std::vector<Case> cases = {
        {30, 1, {0.0}, {1}},
        {30, 1, {0.9999}, {30}},
        {5, 5, {0.0, 0.0, 0.0, 0.0, 0.0}, {1, 2, 3, 4, 5}},
        {5, 3, {0.99, 0.99, 0.5}, {5, 4, 2}},
        {4, 4, {0.5, 0.5, 0.5, 0.5}, {3, 2, 4, 1}},
    };
    for (auto& c : cases) {
        size_t i = 0;
        auto values = c.randoms;
        // The counter is captured by reference so that it advances from draw to draw. It belongs
        // to this round of the loop, so the source must be replaced before any later draw.
        rt::setRandomSource([&i, values] { return values[std::min(i++, values.size() - 1)]; });
        panel().resetState();
        panel().RadomNumber(c.total, c.current);
        // Index 0 is not used, hence one entry more than was drawn. The size is asserted first
        // because the next line starts reading at index 1.
        ASSERT_EQ(panel().CurrentKuArray.size(), size_t(c.current + 1));
        EXPECT_EQ(std::vector<int>(panel().CurrentKuArray.begin() + 1, panel().CurrentKuArray.end()), c.drawn);
    }
}

}  // namespace paneltest
