/*
 * Builds the item panels from tables: a category's row sizes become item ranges, the ranges are
 * laid out on grid pages, and the results become timelines registered under symbol names. The
 * symbols nest by name: panels place page clips, pages place rows or thumbnails, and rows place
 * thumbnails. Positions are relative at each level, so one Grid must serve a category's rows, its
 * pages and the panel around them. registerPanelSymbols() runs the builders and collects timelines
 * for callers to extend; these are the very objects that the registered factories use.
 */
#include "library/PanelSymbols.h"

#include <array>
#include <utility>

#include "library/DollSymbols.h"
#include "library/Library.h"
#include "runtime/Registry.h"

namespace library {

namespace {

using rt::MovieClip;
using rt::Placement;
using rt::TimelineDef;
using Def = std::shared_ptr<TimelineDef>;

constexpr int kFirstMakeup = 11, kLastMakeup = 15;

// ---- The rows of the clothes categories ------------------------------------------------------------

// Runs of rows: `count` rows of `size` items each, following each other from item 1.
struct Run {
    int size, count;
};

// The outer index is the category number, so entry 0 stays empty. The sizes alone decide which
// items get a row: category 5 covers 6 + 2 + 6 + 2 + 6 + 5 + 5 + 5 = 37 items.
const std::array<std::vector<Run>, 11> kRuns = {{
    {},
    {{2, 19}},                                           // 1: hair
    {{2, 8}, {1, 1}, {2, 9}, {2, 1}, {1, 1}},            // 2: dresses
    {{2, 7}, {3, 1}, {2, 9}, {3, 1}},                    // 3: tops
    {{2, 7}, {3, 1}, {2, 9}, {3, 1}},                    // 4: skirts and trousers
    {{6, 1}, {2, 1}, {6, 1}, {2, 1}, {6, 1}, {5, 3}},    // 5: shoes
    {{2, 9}, {4, 1}, {2, 6}, {3, 1}},                    // 6: socks and tights
    {{2, 9}, {3, 1}, {2, 5}},                            // 7: jackets
    {{6, 1}, {2, 1}, {6, 1}, {3, 1}, {6, 1}, {5, 3}},    // 8: necklaces
    {{6, 1}, {2, 1}, {6, 1}, {3, 1}, {6, 1}, {5, 3}},    // 9: bags
    {{2, 11}, {3, 5}},                                   // 10: headwear
}};

// The rows of items 9-14 of these categories name their thumbnails p1-p6.
bool shiftedRow(int category, int first) { return first == 9 && (category == 5 || category == 8 || category == 9); }

std::vector<RowRange> buildRows(int category) {
    std::vector<RowRange> rows;
    int item = 1;
    for (const Run& run : kRuns[category])
        for (int i = 0; i < run.count; ++i) {
            // Ranges follow each other without gaps: category 5 starts with 1-6, 7-8 and 9-14, and
            // the third gets shift 8 because it begins at item 9.
            RowRange r{category, item, item + run.size - 1, shiftedRow(category, item) ? 8 : 0};
            rows.push_back(r);
            item += run.size;
        }
    return rows;
}

// ---- Layout -------------------------------------------------------------------------------------------

// Where things stand in the panel's own space (its origin is where the root scene places it).
struct Grid {
    double x0, y0;      // top left of the page area
    double cell;        // one thumbnail's square
    double thumbScale;  // thumbnails in rows and pages
    int cols, lines;
    double tabY0, tabDY, tabScale;  // tab lines
    double arrowsY, arrowsDX;
    int capacity() const { return cols * lines; }
    // The centre of a cell, relative to the page area's top left.
    std::pair<double, double> at(int cellIndex) const {
        return {(cellIndex % cols + 0.5) * cell, (cellIndex / cols + 0.5) * cell};
    }
};

// The values follow the field order of Grid. x0 is minus half the page width (4 x 86 / 2 = 172,
// and 4 x 78 / 2 = 156 below), which centres the pages on the panel's x = 0, so a change to cell
// or cols needs a new x0.
constexpr Grid kFaceGrid{-172, -180, 86, 1.0, 4, 4, -228, 0, 1.0, 212, 128};
constexpr Grid kDressGrid{-156, -134, 78, 0.88, 4, 4, -232, 60, 0.82, 218, 128};

const Grid& gridOf(int category) { return category >= kFirstMakeup ? kFaceGrid : kDressGrid; }

// Rows fill a page cell by cell; a row that would not fit on the page starts the next one.
struct RowPlace {
    RowRange row;
    int page;
    int cell;
};

std::vector<RowPlace> layoutRows(int category) {
    std::vector<RowPlace> out;
    const int cap = gridOf(category).capacity();
    int page = 1, cell = 0;
    for (const RowRange& r : itemRows(category)) {
        int size = r.last - r.first + 1;
        // An exact fit stays on the page. In category 3 the first seven rows use 14 cells, so the
        // row of three (14 + 3 > 16) opens page 2 and two cells stay blank. No row may be longer
        // than a page, since rows are not split.
        if (cell + size > cap) {
            ++page;
            cell = 0;
        }
        out.push_back({r, page, cell});
        cell += size;
    }
    return out;
}

Def timeline(int frames = 1) {
    auto d = std::make_shared<TimelineDef>();
    d->frames(frames);
    return d;
}

void stopOnEveryFrame(TimelineDef& d) {
    for (int f = 1; f <= d.totalFrames; ++f) d.script(f, [](MovieClip& mc) { mc.stop(); });
}

Placement scaled(Placement p, double s) {
    p.scaleX = p.scaleY = s;
    return p;
}

const std::string kBoard = "panel/board.svg#", kTabs = "panel/tabs.svg#", kParts = "panel/parts.svg#";

// A thumbnail in its frame (the slot), centred on (x, y).
void placeThumb(TimelineDef& d, const Grid& g, int category, int item, int nameNumber, int from, int to, double x,
                double y) {
    d.place(scaled(artAt(kParts + "slot", from, to, x, y), g.thumbScale));
    // The name number is separate from the item because shifted rows count from 1 again: item 9 of
    // category 5 shows its own art under the name p1.
    d.place(scaled(symbolAt(thumbSymbol(category, item), thumbName(nameNumber), from, to, x, y), g.thumbScale));
}

// The page dots of a page clip: the dot of the current page lit.
void placeDots(TimelineDef& d, const Grid& g, int pages) {
    if (pages < 2) return;
    // The dots belong to the page clip, which the panel places at (x0, y0), so y0 is taken off to
    // bring them level with the arrows: 218 + 134 = 352 on the dress grid.
    const double y = g.arrowsY - g.y0, cx = g.cols * g.cell / 2, gap = 20;
    // Each frame gets a full set of dots that differs only in which one is lit. Dividing by 2.0
    // keeps the half for even counts: two pages put dots at -10 and +10 around the centre, three
    // at -20, 0 and +20.
    for (int f = 1; f <= pages; ++f)
        for (int i = 1; i <= pages; ++i)
            d.place(artAt(kParts + (i == f ? "dotOn" : "dotOff"), f, f, cx + (i - (pages + 1) / 2.0) * gap, y));
}

std::vector<int> range(int first, int last) {
    std::vector<int> v;
    for (int i = first; i <= last; ++i) v.push_back(i);
    return v;
}

// ---- Symbols --------------------------------------------------------------------------------------------

// A clip that the game numbers.
void defineNumbered(PanelClipTimelines& t, const std::string& symbol, Def def) {
    // This has to come before the next line, which moves def away.
    defineClip(symbol, def);
    t.numbered.emplace_back(symbol, std::move(def));
}

void defineThumbnails(PanelClipTimelines& t) {
    for (int c = 1; c <= kLastMakeup; ++c)
        for (int i = 1; i <= dollItemCount(c); ++i) {
            // A missing number gets no symbol, so code that places thumbnails must skip it too, as
            // itemsOn() does.
            if (!dollHasItem(c, i)) continue;
            auto def = timeline();
            def->place(artAt(itemThumbRef(c, i)));
            defineNumbered(t, thumbSymbol(c, i), def);
        }
}

void defineRows(PanelClipTimelines& t, int category) {
    const Grid& g = gridOf(category);
    for (const RowPlace& rp : layoutRows(category)) {
        auto def = timeline();
        // Thumbnails are placed relative to the row's first cell, where definePages() puts the
        // row. A row can wrap to the next line, so its shape depends on that cell: items 23-27 of
        // category 5 start at cell 6, and item 25 in cell 8 lies at (-156, 78) from item 23. The
        // clip is therefore right only at the cell it was laid out for.
        auto [ox, oy] = g.at(rp.cell);
        for (int item = rp.row.first; item <= rp.row.last; ++item) {
            auto [x, y] = g.at(rp.cell + item - rp.row.first);
            placeThumb(*def, g, category, item, item - rp.row.shift, 1, 1, x - ox, y - oy);
        }
        RowRange items = rp.row;
        rt::ClassRegistry::add(rowSymbol(items), [def, items]() -> rt::DisplayObjectPtr { return std::make_shared<ItemRow>(def, items); });
        t.rows.push_back(def);
    }
}

std::string pagesSymbol(int category) { return "ItemPages_" + std::to_string(category); }

// The page clip of a clothes category: its rows, page by page.
void definePages(int category) {
    const Grid& g = gridOf(category);
    auto rows = layoutRows(category);
    // Page numbers only grow along the rows, so the last row tells how many pages there are.
    int pages = rows.empty() ? 1 : rows.back().page;
    auto def = timeline(pages);
    int k = 0;
    for (const RowPlace& rp : rows) {
        auto [x, y] = g.at(rp.cell);
        // k runs on across pages, which keeps row names unique in the clip: page 3 of category 5
        // holds only row8.
        def->place(symbolAt(rowSymbol(rp.row), "row" + std::to_string(++k), rp.page, rp.page, x, y));
    }
    placeDots(*def, g, pages);
    stopOnEveryFrame(*def);
    defineClip(pagesSymbol(category), def);
}

void defineMakeupPage(PanelClipTimelines& t, int category) {
    const Grid& g = gridOf(category);
    auto def = timeline(MakeupPage::PAGES);
    for (int page = 1; page <= MakeupPage::PAGES; ++page) {
        int cell = 0;
        for (int item : MakeupPage::itemsOn(category, page)) {
            // The cell counts placed thumbnails, not item numbers, so a missing number leaves no
            // hole: page 2 of category 12 starts with item 14 in cell 0.
            auto [x, y] = g.at(cell++);
            placeThumb(*def, g, category, item, item, page, page, x, y);
        }
    }
    placeDots(*def, g, MakeupPage::PAGES);
    stopOnEveryFrame(*def);
    rt::ClassRegistry::add(pagesSymbol(category), [def, category]() -> rt::DisplayObjectPtr {
        return std::make_shared<MakeupPage>(def, category);
    });
    t.makeupPages.push_back(def);
}

std::string tabSymbol(int category) { return "PanelTab_" + std::to_string(category); }

void defineTab(PanelClipTimelines& t, int category) {
    // Frame 1 is the tab at rest and frame 2 the chosen one, its icon a tenth larger. The stops
    // keep the tab from flipping between the two.
    auto def = timeline(2);
    def->place(artAt(kTabs + "tabOff", 1, 1));
    def->place(artAt(kTabs + "tabOn", 2, 2));
    def->place(artAt(kTabs + "icon" + std::to_string(category), 1, 1));
    def->place(scaled(artAt(kTabs + "icon" + std::to_string(category), 2, 2), 1.1));
    stopOnEveryFrame(*def);
    defineNumbered(t, tabSymbol(category), def);
}

void defineArrows(PanelClipTimelines& t) {
    for (auto [symbol, id] : {std::pair{"PageArrowNext", "arrowNext"}, {"PageArrowPrev", "arrowPrev"}}) {
        auto def = timeline();
        def->place(artAt(kParts + id));
        defineClip(symbol, def);
    }
    for (auto [symbol, grid] : {std::pair{"PageArrowsFace", &kFaceGrid}, {"PageArrowsDress", &kDressGrid}}) {
        auto def = timeline();
        def->place(symbolAt("PageArrowPrev", kPrevPageButton, 1, 1, -grid->arrowsDX, 0));
        def->place(symbolAt("PageArrowNext", kNextPageButton, 1, 1, grid->arrowsDX, 0));
        def->script(1, [](MovieClip& mc) {
            mc.stop();
            for (const char* name : {kNextPageButton, kPrevPageButton}) {
                auto* btn = mc.child<rt::Sprite>(name);
                if (!btn) continue;
                btn->buttonMode = true;
                // With mouseChildren off, mouse events target the button itself and not the art
                // inside it. The cast is needed because the flag belongs to containers.
                if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(btn)) c->mouseChildren = false;
            }
        });
        defineClip(symbol, def);
        t.arrows.push_back(def);
    }
}

// The panel `wp_mc`: one frame per tab, each with its page clip `p`; the tab bar `wp` and the
// arrows stay across the frames.
void definePanel(const char* symbol, int tabs) {
    const bool face = tabs == kFaceCareTabs;
    const Grid& g = face ? kFaceGrid : kDressGrid;
    auto bar = timeline();
    for (int j = 1; j <= tabs; ++j) {
        int line = (j - 1) / 5, col = (j - 1) % 5;
        bar->place(scaled(symbolAt(tabSymbol(tabCategory(tabs, j)), "ctrl_mc" + std::to_string(j), 1, 1, -150 + 75 * col,
                                   g.tabY0 + g.tabDY * line),
                          g.tabScale));
    }
    std::string barSymbol = std::string(symbol) + "Tabs";
    defineClip(barSymbol, bar);

    auto def = timeline(tabs);
    def->place(artAt(kBoard + (face ? "boardFace" : "boardDress"), 1, tabs));
    // The page clips share the name p but each is placed on one frame only, so looking up p gives
    // the pages of the current tab.
    for (int j = 1; j <= tabs; ++j) def->place(symbolAt(pagesSymbol(tabCategory(tabs, j)), "p", j, j, g.x0, g.y0));
    def->place(symbolAt(barSymbol, "wp", 1, tabs));
    def->place(symbolAt(face ? "PageArrowsFace" : "PageArrowsDress", "arrows_mc", 1, tabs, 0, g.arrowsY));
    stopOnEveryFrame(*def);
    defineClip(symbol, def);
}

}  // namespace

// ---- Public ------------------------------------------------------------------------------------------------

const std::vector<RowRange>& itemRows(int category) {
    // The table is built once, on the first call, so the returned references stay valid and later
    // registrations reuse the same rows.
    static const std::array<std::vector<RowRange>, 11> rows = [] {
        std::array<std::vector<RowRange>, 11> all;
        for (int c = 1; c <= 10; ++c) all[c] = buildRows(c);
        return all;
    }();
    static const std::vector<RowRange> none;
    return category >= 1 && category <= 10 ? rows[category] : none;
}

int tabCategory(int tabs, int tab) {
    // Tab 3 gives category 13 with five tabs and 3 with ten. A tab out of range or another tab
    // count gives 0, which is no category.
    if (tab < 1 || tab > tabs) return 0;
    if (tabs == kFaceCareTabs) return 10 + tab;
    if (tabs == kDressUpTabs) return tab;
    return 0;
}

std::string thumbSymbol(int category, int item) { return "wpThumb_" + std::to_string(category) + "_" + std::to_string(item); }

// The first item is enough to tell a category's rows apart, because their ranges do not overlap.
std::string rowSymbol(const RowRange& row) { return "ItemRow_" + std::to_string(row.category) + "_" + std::to_string(row.first); }

std::string thumbName(int number) { return "p" + std::to_string(number); }

ItemRow::ItemRow(std::shared_ptr<const rt::TimelineDef> def, RowRange items) : MovieClip(std::move(def)), items_(items) {}

std::vector<int> MakeupPage::itemsOn(int category, int page) {
    if (category < kFirstMakeup || category > kLastMakeup) return {};
    // Page 1 is not filtered by dollHasItem(), so items 1-12 must exist in each makeup category;
    // gaps are handled on page 2 only.
    if (page == 1) return range(1, FIRST_PAGE_ITEMS);
    if (page != 2) return {};
    std::vector<int> items;
    for (int i = FIRST_PAGE_ITEMS + 1; i <= dollItemCount(category); ++i)
        if (dollHasItem(category, i)) items.push_back(i);
    return items;
}

MakeupPage::MakeupPage(std::shared_ptr<const rt::TimelineDef> def, int category) : MovieClip(std::move(def)), category_(category) {}

PanelClipTimelines registerPanelSymbols() {
    // A further call builds fresh timelines and registers those, so actions have to be attached
    // again to the set returned last; an older set no longer reaches newly made clips.
    PanelClipTimelines t;
    defineThumbnails(t);
    for (int c = 1; c <= 10; ++c) {
        defineRows(t, c);
        definePages(c);
    }
    for (int c = kFirstMakeup; c <= kLastMakeup; ++c) defineMakeupPage(t, c);
    for (int c = 1; c <= kLastMakeup; ++c) defineTab(t, c);
    defineArrows(t);
    definePanel(kFaceCarePanelSymbol, kFaceCareTabs);
    definePanel(kDressUpPanelSymbol, kDressUpTabs);
    return t;
}

}  // namespace library
