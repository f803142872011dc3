#pragma once
// The item panels' library symbols: the panels `wp_mc` of face care and dress-up, their tab
// bars `wp` with the tabs `ctrl_mc1`.., the page clips `p`, the item rows, the makeup pages,
// the thumbnails and the page arrows. Art: assets/art/panel/ and the thumbnails `thumb_i` of
// assets/art/items/catK.svg.
//
// Tab j of the face-care panel shows category 10 + j, tab j of the dress-up panel category j.
// A clothes category's page clip holds its item rows, as many pages as they need; a makeup
// category's page clip is its two-frame makeup page.
//
// The symbols bring their art, their frames and their own stops. What the panel's clips do in
// the game (the thumbnails' and the tabs' numbers, the wiring of the thumbnails each time a row
// or page is shown, the arrows' presses) the game attaches to the timelines that
// registerPanelSymbols() hands back.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/Library.h"  // addFrameAction, for the game's actions
#include "runtime/MovieClip.h"

namespace library {

// The symbols that the root scene places as `wp_mc` on face care and on dress-up.
inline constexpr const char* kFaceCarePanelSymbol = "FaceCarePanel";
inline constexpr const char* kDressUpPanelSymbol = "DressUpPanel";
// Their tabs: five on face care, ten on dress-up.
inline constexpr int kFaceCareTabs = 5, kDressUpTabs = 10;
// The page arrows' buttons.
inline constexpr const char* kNextPageButton = "next_btn";
inline constexpr const char* kPrevPageButton = "prev_btn";

// An item row: the items `first`..`last` of a clothes category, on thumbnails named
// `p<item - shift>` (shift 8 for the rows of items 9-14 of categories 5, 8 and 9, else 0).
struct RowRange {
    int category = 0;
    int first = 0, last = 0;
    int shift = 0;
    bool operator==(const RowRange&) const = default;
};

// The rows of a clothes category (1-10) in item order; empty for other categories.
const std::vector<RowRange>& itemRows(int category);
// The category shown by tab `tab` of the panel with `tabs` tabs (5 or 10); 0 when none.
int tabCategory(int tabs, int tab);

// Symbol names.
std::string thumbSymbol(int category, int item);  // a thumbnail's own class
std::string rowSymbol(const RowRange& row);
// The name of thumbnail `number` in its row or page: "p<number>".
std::string thumbName(int number);

// A row clip: its thumbnails show the items of one row. The game wires them on its first
// frame, each time it is shown.
class ItemRow : public rt::MovieClip {
public:
    ItemRow(std::shared_ptr<const rt::TimelineDef> def, RowRange items);
    const RowRange& items() const { return items_; }

private:
    RowRange items_;
};

// A makeup category's two pages, each stopping: frame 1 shows p1-p12 as items 1-12, frame 2
// p13-p27 (categories 11, 13, 15) or p14-p28 (12 and 14). The game wires them on each frame,
// each time it is entered.
class MakeupPage : public rt::MovieClip {
public:
    static constexpr int PAGES = 2, FIRST_PAGE_ITEMS = 12;
    MakeupPage(std::shared_ptr<const rt::TimelineDef> def, int category);
    int category() const { return category_; }
    // The item numbers on a page (1 or 2) of a makeup category.
    static std::vector<int> itemsOn(int category, int page);

private:
    int category_;
};

// The timelines of the panel's clips that the game gives classes or actions of its own.
struct PanelClipTimelines {
    // The clips that carry numbers once wired, by symbol: the thumbnails and the tabs.
    std::vector<std::pair<std::string, std::shared_ptr<rt::TimelineDef>>> numbered;
    // The item rows' (ItemRow) and the makeup pages' (MakeupPage) timelines.
    std::vector<std::shared_ptr<rt::TimelineDef>> rows, makeupPages;
    // The page arrows': on their first frame kNextPageButton and kPrevPageButton are buttons.
    std::vector<std::shared_ptr<rt::TimelineDef>> arrows;
};

// Registers every panel symbol with rt::ClassRegistry (again replaces them, and the screens'
// stand-ins of the two panels) and hands back the timelines that the game wires.
PanelClipTimelines registerPanelSymbols();

}  // namespace library
