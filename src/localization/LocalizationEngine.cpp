/*
 * Fills text fields from the current language's table and shrinks the text until it fits the
 * field's box. changeLang loads a table and has the listed fields written again: locText finds and
 * cases the text, writeInArea searches for a font size, and claclLen breaks the lines at each
 * size. Two lists hold the fields weakly, with records of their first settings, so a redraw starts
 * from those and not from the last fitted result. locText does nothing until a language is
 * current.
 */
#include "localization/LocalizationEngine.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

#include "localization/LanguageList.h"
#include "localization/TextMeasure.h"
#include "runtime/Device.h"
#include "runtime/GlibPtr.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"

namespace localization {

namespace {

constexpr int TRIES = 100;
// Lies above the 999 that clampLines allows, so the fitting loop runs at least once for such
// limits and sets the text.
constexpr int LINES_START = 10000;
// One break inside a word takes the count past 999, so that size is rejected and a smaller one
// tried.
constexpr int LINES_IN_WORD = 1000;  // added for a break inside a word
constexpr double MARGIN = 5;         // room kept inside the box when fitting
constexpr double MIN_FONT_SIZE = 1;

int clampLines(int maxLine) { return std::clamp(maxLine, 1, 999); }

// The first `n` code points of `s`.
std::string firstCodePoints(const std::string& s, long n) {
    const char* p = s.c_str();
    const char* end = s.c_str() + s.size();
    for (long i = 0; i < n && p < end; ++i) p = g_utf8_next_char(p);
    // A cut-off sequence at the end could carry p past the end; the minimum keeps the copy inside
    // the string.
    return std::string(s.c_str(), std::min(p, end));
}

std::string upper(const std::string& s) {
    return rt::takeGString(g_utf8_strup(s.c_str(), gssize(s.size())));
}

std::string lower(const std::string& s) {
    return rt::takeGString(g_utf8_strdown(s.c_str(), gssize(s.size())));
}

void appendCodePoint(std::string& out, gunichar c) {
    char buf[8];
    int n = g_unichar_to_utf8(c, buf);
    out.append(buf, std::size_t(n));
}

// Word starts are the text's start and every position after a space; each word start that
// is not itself a space is upper-cased (only the first one when `firstOnly`).
std::string upperWordStarts(const std::string& s, bool firstOnly) {
    std::string out;
    out.reserve(s.size());
    bool wordStart = true;
    bool done = false;
    for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        // A space leaves wordStart set, so leading spaces do not use up the single capital: "  ab
        // cd" becomes "  Ab cd" when firstOnly is set. The mapping is one code point to one,
        // unlike upper(), which may lengthen the text.
        if (wordStart && !done && c != ' ') {
            c = g_unichar_toupper(c);
            if (firstOnly) done = true;
        }
        appendCodePoint(out, c);
        wordStart = c == ' ';
    }
    return out;
}

int sizeOffsetOf(const std::string& code) {
    if (code == "SV") return -2;
    if (code == "FR" || code == "PL") return -1;
    return 0;
}

}  // namespace

// ---- weak field lists ----

template <class R> void LocalizationEngine::FieldList<R>::prune() {
    // List and records are pruned separately because a field can be listed without having a
    // record.
    std::erase_if(list, [](const FieldRef& f) { return f.field.expired(); });
    std::erase_if(records, [](const auto& r) { return r.first.field.expired(); });
}

// The address alone is not enough: a new field may be given the address of a destroyed one, so the
// weak reference must also be alive.
template <class R> bool LocalizationEngine::FieldList<R>::listed(const rt::TextField* tf) const {
    return std::any_of(list.begin(), list.end(),
                       [tf](const FieldRef& f) { return f.raw == tf && !f.field.expired(); });
}

// The result points into records; do not keep it across a prune or setRecord.
template <class R> R* LocalizationEngine::FieldList<R>::record(const rt::TextField* tf) {
    for (auto& [ref, rec] : records)
        if (ref.raw == tf && !ref.field.expired()) return &rec;
    return nullptr;
}

template <class R> void LocalizationEngine::FieldList<R>::setRecord(const std::shared_ptr<rt::TextField>& tf, R r) {
    if (R* rec = record(tf.get())) {
        *rec = std::move(r);
        return;
    }
    records.push_back({FieldRef{tf, tf.get()}, std::move(r)});
}

// Returns owning pointers, so callers can walk them while the list itself is pruned or extended.
template <class R>
std::vector<std::shared_ptr<rt::TextField>> LocalizationEngine::FieldList<R>::liveFields() const {
    std::vector<std::shared_ptr<rt::TextField>> out;
    out.reserve(list.size());
    for (const FieldRef& f : list)
        if (auto tf = f.field.lock()) out.push_back(std::move(tf));
    return out;
}

// ---- engine ----

LocalizationEngine::LocalizationEngine(const char* logLine, int flagColumnNum, std::string alignment)
    : flagColumnNum_(flagColumnNum), alignment_(std::move(alignment)), measure_(std::make_unique<TextMeasure>()) {
    rt::log(logLine);
}

LocalizationEngine::~LocalizationEngine() = default;

// Languages are added before one is chosen, since the choice searches arrLang_. For the catalogue
// name "menu" the tables run from menu_EN to menu_CS, and menu_EN is also the fallback.
void LocalizationEngine::buildCatalogue(const std::string& catalogueName) {
    for (const LanguageRow& row : LANGUAGE_LIST)
        addLanguage(catalogueName + "_" + row.suffix, row.iconLabel, row.shortCode, row.longName);
    loadCookiesOrUseOSlangOrSetDefault();
    reserveDictionary(catalogueName + "_" + LANGUAGE_LIST[0].suffix);
}

void LocalizationEngine::addLanguage(const std::string& assetName, const std::string& iconLabel,
                                     const std::string& shortCode, const std::string& longName) {
    // Each language is a separate heap object, so its address stays the same as the list grows;
    // langNow_ and the check in changeLang depend on that.
    arrLang_.push_back(std::make_unique<LocLanguage>(readTableAsset(assetName), iconLabel, shortCode, longName));
    languageAdded(*arrLang_.back());
}

int LocalizationEngine::sizeAdditive() const { return langNow_ ? sizeOffsetOf(langNow_->short_) : 0; }

void LocalizationEngine::loadCookiesOrUseOSlangOrSetDefault() {
    if (arrLang_.empty()) return;
    std::string code;
    auto stored = rt::LocalStore::open(STORE_NAME)->get(STORE_KEY);
    if (stored && stored->is_string()) code = stored->get<std::string>();
    if (code.empty()) code = rt::device().language;
    // Cuts a locale name to its code: "en-US" becomes "EN".
    code = upper(firstCodePoints(code, 2));

    const LocLanguage* chosen = nullptr;
    if (!code.empty()) {
        // Searching from the back lets the last row win where a code is shared, so "EN" picks the
        // en_uk row and "AR" the Arabic one.
        for (auto it = arrLang_.rbegin(); it != arrLang_.rend(); ++it) {
            if ((*it)->short_ == code) {
                chosen = it->get();
                break;
            }
        }
    }
    // An unknown code falls back to the first row. changeLang also stores the result, so once that
    // is saved the device language is no longer asked.
    changeLang(chosen ? *chosen : *arrLang_.front());
}

void LocalizationEngine::storeChoice(const std::string& code) {
    auto store = rt::LocalStore::open(STORE_NAME);
    store->set(STORE_KEY, code);
    // A failed save is only logged; the language change goes on.
    if (!store->flush()) rt::log(std::string(LOG_PREFIX) + "the language choice could not be stored: " + code);
}

void LocalizationEngine::changeLang(const LocLanguage& lang) {
    // Compared by address and not by code, because codes are shared. A copy of a language is
    // therefore ignored.
    auto ours = std::find_if(arrLang_.begin(), arrLang_.end(), [&](const auto& l) { return l.get() == &lang; });
    if (ours == arrLang_.end()) return;  // not one of this engine's languages
    // The order matters: locText and sizeAdditive read langNow_, and the redraw needs the new
    // table. The hook and the event come last, when the fields already show the new language.
    langNow_ = &lang;
    storeChoice(lang.short_);
    parseAndFillDic(lang.strFile);
    redrawTextFieldsText();
    languageChanged(lang);
    if (changeLangEvent) changeLangEvent();
}

std::string LocalizationEngine::applyCase(const std::string& text, const std::string& toCase) {
    if (toCase == CASE_UP) return upper(text);
    if (toCase == CASE_LOW) return lower(text);
    if (toCase == CASE_UP_FIRST) return upperWordStarts(text, true);
    if (toCase == CASE_UP_FIRST_ALL) return upperWordStarts(text, false);
    return text;
}

// Horizontal over vertical scale as seen on the screen, such as 0.75 for a = 0.75 and d = 1. A
// zero d or a non-finite result counts as unscaled.
double LocalizationEngine::ratioAD(const rt::TextField& tf) {
    rt::Matrix m = tf.concatenatedMatrix();
    if (m.d == 0) return 1;
    double r = m.a / m.d;
    return std::isfinite(r) ? r : 1;
}

// The first call with setY lists the field and stores its arguments. From then on the stored
// record wins over the arguments, key included, which lets redrawTextFieldsText pass an empty key
// and 0 lines.
void LocalizationEngine::locText(const std::shared_ptr<rt::TextField>& tf, const std::string& dicKey, int maxLine,
                                 bool setY, const std::string& toCase, bool toCenter) {
    if (!tf || !langNow_) return;
    int startSize = int(tf->getTextFormat().size.value_or(12)) + 1;

    redrawList_.prune();
    if (!redrawList_.listed(tf.get())) {
        redrawList_.list.push_back({tf, tf.get()});
    } else {
        setY = false;
    }

    // The centre is taken before anything is written and kept, so repeated redraws do not make the
    // field drift.
    LocRecord rec{dicKey, int(tf->y() + tf->height() / 2), maxLine, toCase, startSize, toCenter};
    if (setY) {
        rec.maxLine = clampLines(maxLine);
        redrawList_.setRecord(tf, rec);
    } else if (const LocRecord* stored = redrawList_.record(tf.get())) {
        rec = *stored;
    }

    std::optional<std::string> found = getTxt(rec.dicKey);
    // A missing or empty text shows its key on the screen, as in "!!!play!!!" before the case is
    // applied.
    std::string text = found && !found->empty() ? *found : "!!!" + rec.dicKey + "!!!";
    text = applyCase(text, rec.toCase);

    // Centring is off here because it is done below from the record's own centre; the last flag
    // keeps the field out of the area list.
    writeInArea(tf, text, rec.maxLine, rec.startSize, false, false, true);

    if (rec.toCenter) {
        double h = measure_->measure(*tf, tf->text()).height;
        // With a centre of 100, a text height of 40 and a ratio of 1, y becomes -2 + 100 - 20 =
        // 78.
        tf->setY(-2 + rec.centerLine - (h * ratioAD(*tf)) / 2);
    }
}

void LocalizationEngine::lcTxt(const std::shared_ptr<rt::TextField>& tf, const std::string& dicKey, int maxLine,
                               const std::string& toCase) {
    locText(tf, dicKey, maxLine, true, toCase, true);
}

// Tries ever smaller sizes until the text fits the field's width, height and line limit. Direct
// calls list the field for redrawAreas; calls from locText do not.
void LocalizationEngine::writeInArea(const std::shared_ptr<rt::TextField>& tf, const std::string& str, int maxLine,
                                     double size, bool toCenter, bool setY, bool fromLoc) {
    if (!tf) return;
    rt::TextFormat format = tf->getTextFormat();
    format.bold = true;
    int w = int(tf->width());
    int h = int(tf->height());
    double centerLine = tf->y() + tf->height() / 2;

    if (fromLoc) {
        setY = false;
    } else {
        redrawListAreas_.prune();
        if (!redrawListAreas_.listed(tf.get())) {
            redrawListAreas_.list.push_back({tf, tf.get()});
        } else {
            setY = false;
        }
    }

    // The loop subtracts 1 before its first try, so the start is one too high: a size of -1 with a
    // font of 20 gives 21, and 20 is tried first.
    double start = size == -1 ? double(int(format.size.value_or(12)) + 1) : size + 1;
    double startToRemember = start;
    if (!setY) {
        // The recorded start size lets the text grow again; starting from the fitted size, each
        // redraw could only shrink it.
        if (const AreaRecord* rec = redrawListAreas_.record(tf.get())) {
            centerLine = rec->centerLine;
            maxLine = rec->maxLine;
            start = rec->startSize;
            toCenter = rec->toCenter;
        }
    }
    if (start < 0) start = 30;

    int lines = LINES_START;
    int tries = 0;
    double r = ratioAD(*tf);
    long r100 = std::lround(std::floor(r * 100 + 0.5));
    // Must be set before the loop, since claclLen reads it too. At a ratio of 0.75 or 0.80 widths
    // count 10% more.
    dSclX_ = (r100 == 75 || r100 == 80) ? 1.1 : 1;

    double current = start;
    bool tried = false;  // whether the loop set a size; if not, the field keeps its own
    auto noFit = [&] {
        if (lines > maxLine) return true;
        TextMeasure::Extent e = measure_->measure(*tf, tf->text());
        // In a box 50 high a text of 46 is refused, as 46 + 5 exceeds 50.
        return e.height + MARGIN > h || e.width * dSclX_ + MARGIN > w;
    };
    while (noFit()) {
        // Each try starts again from the unbroken string, because claclLen leaves its line breaks
        // in the field. When no size fits, the field keeps this unbroken text at the last size.
        tf->setText(str);
        if (++tries > TRIES) break;
        // Below the smallest size every further try is the same try: end as the last one would.
        if (current <= MIN_FONT_SIZE && tries > 1) break;
        current = std::max(MIN_FONT_SIZE, current - 1);
        format.size = current;
        tried = true;
        tf->setTextFormat(format);
        lines = claclLen(*tf, format);
    }

    std::string fitted = tf->text();
    const double fittedSize = tried ? current : format.size.value_or(current);
    // The language's offset comes after fitting: a fitted 20 becomes 18 for "SV", and the size
    // never drops below 1.
    format.size = std::max(MIN_FONT_SIZE, fittedSize + sizeAdditive());
    tf->setTextFormat(format);

    if (setY) redrawListAreas_.setRecord(tf, AreaRecord{fitted, centerLine, clampLines(maxLine), startToRemember, toCenter});

    if (toCenter) {
        double th = measure_->measure(*tf, tf->text()).height;
        tf->setY(-2 + centerLine - (th * r) / 2);
    }
}

// Returns the number of lines the text needs at this format, and leaves the field holding the
// broken text.
int LocalizationEngine::claclLen(rt::TextField& tf, const rt::TextFormat& format) {
    std::string s = tf.text();
    tf.setText("");
    int boxW = int(tf.width());
    tf.setText(s);
    tf.setTextFormat(format);

    // Taken once, after the format is set, and reused for every measurement below; a later change
    // to the field's format would make it stale.
    const std::string config = measure_->configKey(tf);
    auto over = [&](const std::string& text) {
        return int(measure_->measure(tf, config, text, false).width * dSclX_) + WIDTH_MARGIN > boxW;
    };

    int lines = 1;
    if (!over(s)) return lines;

    // Character by character: each time the text overflows, the last space becomes a line
    // break (or, with no space, the character just added). The field ends holding the text
    // as it was last measured.
    std::string built;
    std::string measured;
    built.reserve(s.size() + 8);
    for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
        std::size_t at = built.size();
        built.append(p, std::size_t(g_utf8_next_char(p) - p));
        measured = built;
        if (!over(built)) continue;
        ++lines;
        std::size_t space = built.rfind(' ');
        if (space != std::string::npos) {
            // If "one two t" is the first to overflow, it becomes "one two" and "t" on a second
            // line, and the count is 2.
            built[space] = '\n';
        } else {
            // The break takes the place of the character. A first such break gives at least 1002
            // lines, so the caller rejects the size and restores the full string.
            built.resize(at);
            built.push_back('\n');
            lines += LINES_IN_WORD;
        }
    }
    tf.setText(measured);
    return lines;
}

void LocalizationEngine::redrawTextFieldsText() {
    redrawList_.prune();
    auto fields = redrawList_.liveFields();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        // A field listed without a record has nothing to be filled from.
        if (redrawList_.record(it->get())) locText(*it, "", 0, false);
    }
    // Area fields come second and are fitted again with the text they already hold, not looked up
    // by key.
    redrawAreas();
}

void LocalizationEngine::redrawAreas() {
    redrawListAreas_.prune();
    auto fields = redrawListAreas_.liveFields();
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) {
        // Without a record the 0 passed as line limit would stand, and no text could fit.
        if (!redrawListAreas_.listed(it->get()) || !redrawListAreas_.record(it->get())) continue;
        writeInArea(*it, (*it)->text(), 0, -1);
    }
}

std::size_t LocalizationEngine::redrawListSize() {
    redrawList_.prune();
    return redrawList_.list.size();
}

std::size_t LocalizationEngine::areaListSize() {
    redrawListAreas_.prune();
    return redrawListAreas_.list.size();
}

void LocalizationEngine::clearMeasureMemo() { measure_->clear(); }

void LocalizationEngine::removeFromAreaList(const rt::TextField* tf) {
    // Only the listing goes; the record stays until the field dies or a new one replaces it.
    std::erase_if(redrawListAreas_.list, [tf](const FieldRef& f) { return f.raw == tf || f.field.expired(); });
}

void LocalizationEngine::mcToBtn(const std::shared_ptr<rt::MovieClip>& clip) {
    if (!clip) return;
    std::erase_if(buttonClips_, [](const auto& c) { return c.expired(); });
    // A clip already set up is left alone, so its listeners are not added twice.
    for (const auto& c : buttonClips_)
        if (c.lock() == clip) return;
    clip->buttonMode = true;
    clip->useHandCursor = true;
    clip->mouseChildren = false;
    // The listeners hold the clip weakly; a shared pointer stored in the clip's own listeners
    // would keep it alive forever.
    std::weak_ptr<rt::MovieClip> weak = clip;
    clip->addEventListener(rt::MouseEvent::MOUSE_OVER, rt::ListenerKey::unique(), [weak](rt::Event&) {
        if (auto c = weak.lock()) c->gotoAndStop(2);
    });
    clip->addEventListener(rt::MouseEvent::MOUSE_OUT, rt::ListenerKey::unique(), [weak](rt::Event&) {
        if (auto c = weak.lock()) c->gotoAndStop(1);
    });
    buttonClips_.push_back(clip);
}

}  // namespace localization
