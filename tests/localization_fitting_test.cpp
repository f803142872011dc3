// Text fitting of the localization engine: sizes tried, tries, width factor, size offsets,
// centring, the records of a field's first fill, weak registration, case modes, and the
// fast measuring agreeing exactly with the text field's own measuring.
#include <gtest/gtest.h>

#include "temp_dir.h"
#include <glib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "localization/LanguageList.h"
#include "localization/Localization.h"
#include "localization/TextMeasure.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "runtime/TextField.h"

namespace fs = std::filesystem;
using localization::Localization;

namespace {

// Tables of a test catalogue "FitCat" in a temporary assets folder; every row holds the
// same entries.
const char* const kEntries =
    "IDS_TR_PLAY=play\r\n"
    "IDS_TR_MORE_GAMES=more games\r\n"
    "IDS_TR_OTHER=something else\r\n"
    "IDS_TR_LONG=a rather long text that needs several lines\r\n"
    "IDS_TR_FR=français\r\n"
    "// end of document DO NOT REMOVE THAT LINE\r\n";

// The base constructor takes the selector's column count and alignment; buildCatalogue reads the
// FitCat tables and picks the language from the stored code, so a code has to be stored before
// construction.
class FitCatalogue : public Localization {
public:
    FitCatalogue() : Localization(2, MENU_ALIGNMENT_LEFT) { buildCatalogue("FitCat"); }
};

// An engine with no language at all.
class BareEngine : public Localization {
public:
    BareEngine() : Localization() {}
};

class LocalizationFitting : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = makeTempDir("loc_fit_");
        fs::create_directories(base_ / "assets" / "text");
        // All languages get the same texts, so after a switch a changed size comes from the
        // language's size offset and not from a longer word.
        for (const auto& row : localization::LANGUAGE_LIST) {
            std::ofstream(base_ / "assets" / "text" / (std::string("FitCat_") + row.suffix + ".txt"), std::ios::binary)
                << "\xEF\xBB\xBF" << kEntries;
        }
        if (const char* prev = std::getenv("TARDIMO_ASSETS")) previousAssets_ = prev;
        ::setenv("TARDIMO_ASSETS", (base_ / "assets").c_str(), 1);
        rt::setDataRoot(base_ / "data");
        rt::LocalStore::resetAllForTests();
        rt::Runtime::get().reset();
    }
    void TearDown() override {
        rt::LocalStore::resetAllForTests();
        rt::setDataRoot({});
        if (previousAssets_) ::setenv("TARDIMO_ASSETS", previousAssets_->c_str(), 1);
        else ::unsetenv("TARDIMO_ASSETS");
        rt::Runtime::get().reset();
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // A catalogue whose current language is the row with `code` ("DE": German, "SV" ...).
    std::unique_ptr<FitCatalogue> catalogueIn(const std::string& code) {
        rt::LocalStore::open("localization")->set("loc", code);
        return std::make_unique<FitCatalogue>();
    }
    static void switchTo(FitCatalogue& cat, const std::string& code) {
        // Loading the stored code again also refits the fields registered so far; the tests read
        // the new sizes right after this call.
        rt::LocalStore::open("localization")->set("loc", code);
        cat.loadCookiesOrUseOSlangOrSetDefault();
    }

    static std::shared_ptr<rt::TextField> field(double w, double h, double size, double y = 100) {
        auto tf = std::make_shared<rt::TextField>();
        tf->setBoxSize(w, h);
        rt::TextFormat f;
        f.size = size;
        tf->defaultTextFormat.merge(f);
        tf->setTextFormat(f);
        tf->setY(y);
        return tf;
    }
    static double sizeOf(const rt::TextField& tf) { return tf.getTextFormat().size.value_or(-1); }

    fs::path base_;
    std::optional<std::string> previousAssets_;
};

TEST_F(LocalizationFitting, TextsThatFitAtOnceKeepTheFirstSizeTried) {
    struct Case {
        const char* name;
        const char* lang;
        bool fromKey;
        int maxLine;
        double fieldSize;
        double given;  // writeInArea's size
        double expected;
    };
    // The start lies one above the first size tried, because a try takes off one point before
    // measuring. From a key, a field of 20 starts at 22 and tries 21; writeInArea starts at 21 and
    // tries 20. The field's size is cut to a whole number first, so 20.7 also tries 20. With a
    // limit of 10000 lines or more no try is made, so neither the given 15 nor the cut applies,
    // yet the Swedish offset still takes 20 to 18.
    const Case cases[] = {
        {"a key's text: the field's size plus 1", "DE", true, 2, 20, -1, 21},
        {"writeInArea with the field's size", "DE", false, 1, 20, -1, 20},
        {"writeInArea with a given size", "DE", false, 1, 20, 15, 15},
        {"writeInArea with a fractional field size", "DE", false, 1, 20.7, -1, 20},
        // At 10000 lines or more nothing is tried: the field keeps its own size.
        {"writeInArea trying nothing", "DE", false, 10000, 20, -1, 20},
        {"writeInArea trying nothing with a given size", "DE", false, 10000, 20, 15, 20},
        {"writeInArea trying nothing with a fractional size", "DE", false, 20000, 20.7, -1, 20.7},
        {"writeInArea trying nothing, then the offset", "SV", false, 10000, 20, -1, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cat = catalogueIn(c.lang);
        auto tf = field(600, 200, c.fieldSize);
        if (c.fromKey) cat->locText(tf, "IDS_TR_PLAY", c.maxLine);
        else cat->writeInArea(tf, "play", c.maxLine, c.given);
        EXPECT_EQ(c.expected, sizeOf(*tf));
        EXPECT_TRUE(tf->getTextFormat().bold.value_or(false));
        // Trying nothing also leaves the field's own text (here none) standing.
        EXPECT_EQ(c.maxLine < 10000 ? "play" : "", tf->text());
    }
}

TEST_F(LocalizationFitting, ATextThatNeverFitsEndsUnwrappedAfterAHundredTriesAndNeverBelowOne) {
    struct Case {
        const char* lang;
        double fieldSize;
        double expected;
    };
    // In a 3 by 3 box the margin of 5 alone rules out a fit, so the tries run out. Try n has the
    // size 151 - n for a field of 149, which leaves 51 after a hundred. A field of 20 reaches 1 on
    // the way and stays there, and for Swedish 1 - 2 is held at 1 again.
    const Case cases[] = {
        {"DE", 149, 51},  // start 151 from the key: sizes 150 .. 51
        {"DE", 20, 1},    // would reach -79
        {"SV", 20, 1},    // the offset does not take it below 1 either
        {"SV", 149, 49},  // 51 less the Swedish offset
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + std::to_string(c.fieldSize));
        auto cat = catalogueIn(c.lang);
        auto tf = field(3, 3, c.fieldSize);
        cat->locText(tf, "IDS_TR_MORE_GAMES", 3);
        EXPECT_EQ(c.expected, sizeOf(*tf));
        // The text ends with its space and no line break: the pass after the hundredth try puts
        // the plain text back before it gives up.
        EXPECT_EQ("more games", tf->text());
    }
}

TEST_F(LocalizationFitting, MeasuredWidthsCountMoreOnScreensWithRatioPointEightOrPointSevenFive) {
    auto cat = catalogueIn("DE");
    // A box that takes the text at 30 with the plain width, but not with 1.1 times it.
    auto probe = field(2000, 200, 30);
    cat->writeInArea(probe, "more games", 1, 30);
    const double plain = probe->textWidth();
    // Room for the margin of 5 plus a little: a plain width of 150.4 would give a box of 157,
    // while 1.1 times the width needs 170.44. The assertion below makes sure the box lies below
    // the widened need, or the table would show nothing.
    const double boxW = std::floor(plain + 5) + 2;
    ASSERT_GT(plain * 1.1 + 5, boxW);

    struct Case {
        const char* name;
        int screenW;
        double parentScaleX;
        bool widened;
    };
    // The ratio is the field's scale on the screen, from the stage width over 1280 and the
    // parent's scale. 0.7 is smaller than 0.75 and yet not widened, so the factor belongs to the
    // two ratios and is not a threshold.
    const Case cases[] = {
        {"design screen", 1280, 1, false},
        {"stage 1024x768 (0.8)", 1024, 1, true},
        {"parent scaled 0.75", 1280, 0.75, true},
        {"parent scaled 0.7", 1280, 0.7, false},
        {"stage 1152x768 (0.9)", 1152, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Runtime::get().reset(c.screenW, 768);
        auto holder = std::make_shared<rt::Sprite>();
        holder->setScaleX(c.parentScaleX);
        rt::Runtime::get().stage().addChild(holder);
        auto tf = field(boxW, 200, 30);
        // The field must hang on the stage before it is filled, as its ratio follows from its
        // parents.
        holder->addChild(tf);
        cat->writeInArea(tf, "more games", 1, 30);
        if (c.widened) {
            EXPECT_LT(sizeOf(*tf), 30);
            EXPECT_LE(tf->textWidth() * 1.1 + 5, boxW);
        } else {
            EXPECT_EQ(30, sizeOf(*tf));
        }
        EXPECT_EQ("more games", tf->text());
    }
}

TEST_F(LocalizationFitting, SizeOffsetsComeAfterTheFitAndNeverEnterTheRecord) {
    auto cat = catalogueIn("SV");
    auto byKey = field(600, 200, 20);
    auto direct = field(600, 200, 20);
    cat->locText(byKey, "IDS_TR_PLAY", 2);
    cat->writeInArea(direct, "play", 1, 15);
    // The recorded bases are 21 by key and 15 direct. Swedish takes off 2, French and Polish 1,
    // German nothing. Swedish comes back at the end with 19 and 13 again; had an offset entered
    // the record, the sizes would sink from switch to switch.
    const struct {
        const char* code;
        double byKey, direct;
    } steps[] = {{"SV", 19, 13}, {"FR", 20, 14}, {"DE", 21, 15}, {"PL", 20, 14}, {"SV", 19, 13}};
    bool first = true;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.code);
        if (!first) switchTo(*cat, s.code);
        first = false;
        EXPECT_EQ(s.byKey, sizeOf(*byKey));
        EXPECT_EQ(s.direct, sizeOf(*direct));
    }
}

TEST_F(LocalizationFitting, TheTextBlockIsCentredOnTheCentreLineOfTheFirstFill) {
    struct Case {
        const char* name;
        int screenW;
        double y, boxH;
        double ratio;
    };
    // Values with fractions and below zero show how the centre line is cut. 100.6 + 20.5 = 121.1
    // becomes 121, and -50.5 + 15 = -35.5 becomes -35, towards zero, where rounding down would
    // give -36.
    const Case cases[] = {
        {"design screen", 1280, 100.6, 41, 1.0},
        {"stage 1024x768", 1024, 33, 60, 0.8},
        {"negative y", 1280, -50.5, 30, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::Runtime::get().reset(c.screenW, 768);
        auto cat = catalogueIn("DE");
        auto tf = field(400, c.boxH, 20, c.y);
        rt::Runtime::get().stage().addChild(tf);
        const int centre = int(c.y + c.boxH / 2);
        cat->locText(tf, "IDS_TR_LONG", 3);
        // The block is centred on the line and then raised by 2. The text height is scaled by the
        // ratio, so on the 1024 stage a height of 50 counts as 40 and half of that, 20, is taken
        // off.
        EXPECT_DOUBLE_EQ(-2 + centre - tf->textHeight() * c.ratio / 2, tf->y());

        // Refits centre on the remembered line, wherever the field is now.
        tf->setY(500);
        switchTo(*cat, "IT");
        EXPECT_DOUBLE_EQ(-2 + centre - tf->textHeight() * c.ratio / 2, tf->y());

        auto area = field(400, c.boxH, 20, c.y);
        rt::Runtime::get().stage().addChild(area);
        cat->writeInArea(area, "more games", 1);
        // writeInArea keeps the fraction of the centre line, unlike locText: 121.1 stays 121.1.
        EXPECT_DOUBLE_EQ(-2 + (c.y + c.boxH / 2) - area->textHeight() * c.ratio / 2, area->y());
    }
}

TEST_F(LocalizationFitting, AFlattenedFieldIsFittedWithoutBreakingItsPlace) {
    auto cat = catalogueIn("DE");
    auto holder = std::make_shared<rt::Sprite>();
    holder->setScaleY(0);  // d = 0 on the screen
    rt::Runtime::get().stage().addChild(holder);
    auto tf = field(300, 60, 20, 40);
    holder->addChild(tf);
    cat->locText(tf, "IDS_TR_PLAY", 2);
    // A scale of 0 can turn a ratio into infinity or NaN, and either would lose the field's place.
    EXPECT_TRUE(std::isfinite(tf->y()));
    EXPECT_GE(sizeOf(*tf), 1);
}

TEST_F(LocalizationFitting, UncentredFillsLeaveTheFieldWhereItIs) {
    auto cat = catalogueIn("DE");
    auto byKey = field(400, 40, 20, 77);
    auto direct = field(400, 40, 20, 78);
    cat->locText(byKey, "IDS_TR_PLAY", 2, true, Localization::CASE_NO, false);
    cat->writeInArea(direct, "play", 1, -1, false);
    EXPECT_EQ(77, byKey->y());
    EXPECT_EQ(78, direct->y());
}

TEST_F(LocalizationFitting, AFieldKeepsTheKeyAndParametersOfItsFirstFill) {
    auto cat = catalogueIn("DE");
    auto tf = field(600, 200, 20, 100);
    cat->locText(tf, "IDS_TR_PLAY", 2, true, Localization::CASE_UP);
    const double firstY = tf->y();
    EXPECT_EQ("PLAY", tf->text());

    // Another key, line count, case and start size: the field is only filled again.
    rt::TextFormat bigger;
    bigger.size = 40;
    tf->setTextFormat(bigger);
    tf->setY(300);
    // The field is already registered, so the record of the first fill decides: its key, upper
    // case, centring and a start from size 20. The size is 21 again and not 41, although the field
    // was set to 40 in between.
    cat->locText(tf, "IDS_TR_OTHER", 1, true, Localization::CASE_LOW, false);
    EXPECT_EQ("PLAY", tf->text());
    EXPECT_EQ(21, sizeOf(*tf));
    EXPECT_DOUBLE_EQ(firstY, tf->y());

    // The same for a field filled directly: its first start size and centre line stay.
    auto area = field(600, 200, 20, 100);
    cat->writeInArea(area, "first", 1, 15);
    const double areaY = area->y();
    area->setY(0);
    // For a direct fill the text is new, but size 15 and the centre line come from the record.
    // Both texts stand on one line at the same size, so y is the same too.
    cat->writeInArea(area, "second", 1, 30, true, true);
    EXPECT_EQ("second", area->text());
    EXPECT_EQ(15, sizeOf(*area));
    EXPECT_DOUBLE_EQ(areaY, area->y());
}

TEST_F(LocalizationFitting, LineLimitsAreClampedInTheRecord) {
    auto cat = catalogueIn("DE");
    // The long text needs several lines in this box; with one line it has to shrink.
    auto clampedLow = field(160, 400, 24);
    auto oneLine = field(160, 400, 24);
    auto clampedHigh = field(160, 400, 24);
    auto many = field(160, 400, 24);
    // 0 is raised to 1 and 2000 is lowered to 999, so these two fields must match the ones filled
    // with 1 and 999.
    cat->locText(clampedLow, "IDS_TR_LONG", 0);
    cat->locText(oneLine, "IDS_TR_LONG", 1);
    cat->locText(clampedHigh, "IDS_TR_LONG", 2000);
    cat->locText(many, "IDS_TR_LONG", 999);
    EXPECT_EQ(sizeOf(*oneLine), sizeOf(*clampedLow));
    EXPECT_EQ(oneLine->text(), clampedLow->text());
    EXPECT_EQ(sizeOf(*many), sizeOf(*clampedHigh));
    EXPECT_EQ(many->text(), clampedHigh->text());
    // Guards the comparisons above: if both limits gave the same size, equal results would not
    // show any clamping.
    EXPECT_LT(sizeOf(*oneLine), sizeOf(*many));
    EXPECT_NE(std::string::npos, many->text().find('\n'));
}

TEST_F(LocalizationFitting, MissingTextsShowTheKeyAndNothingHappensWithoutALanguage) {
    auto cat = catalogueIn("DE");
    auto tf = field(800, 200, 20);
    cat->locText(tf, "IDS_TR_NOWHERE", 1);
    EXPECT_EQ("!!!IDS_TR_NOWHERE!!!", tf->text());

    BareEngine bare;
    auto untouched = field(800, 200, 20);
    untouched->setText("as it was");
    // locText stops before it touches or registers the field, as the empty redraw list shows.
    bare.locText(untouched, "IDS_TR_PLAY", 1);
    EXPECT_EQ("as it was", untouched->text());
    EXPECT_EQ(20, sizeOf(*untouched));
    EXPECT_EQ(0u, bare.redrawListSize());
}

TEST_F(LocalizationFitting, FreedFieldsAreDroppedAndNeverFilledAgain) {
    auto cat = catalogueIn("DE");
    auto kept = field(600, 200, 20);
    auto keptArea = field(600, 200, 20);
    cat->locText(kept, "IDS_TR_PLAY", 2);
    cat->writeInArea(keptArea, "kept", 1);
    // Eight screens' worth of replays: each visit makes new fields and frees the old ones.
    for (int visit = 0; visit < 8; ++visit) {
        // These pointers are the last owners, so both fields are freed at the end of the round.
        // The engine must hold weak references: a count of 2 is the kept field plus this round's,
        // with earlier rounds already dropped.
        auto a = field(600, 200, 20);
        auto b = field(600, 200, 20);
        cat->locText(a, "IDS_TR_PLAY", 2);
        cat->writeInArea(b, "gone", 1);
        EXPECT_EQ(2u, cat->redrawListSize());
        EXPECT_EQ(2u, cat->areaListSize());
    }
    EXPECT_EQ(1u, cat->redrawListSize());
    EXPECT_EQ(1u, cat->areaListSize());
    switchTo(*cat, "SV");
    EXPECT_EQ(19, sizeOf(*kept));
    EXPECT_EQ(18, sizeOf(*keptArea));
}

TEST_F(LocalizationFitting, TextsWrapAtSpacesByCodePoint) {
    auto cat = catalogueIn("DE");
    // Narrow enough for one word a line at the first size tried.
    double word = 0;
    for (const char* w : {"très", "élégant", "château"}) {
        auto probe = field(2000, 400, 20);
        cat->writeInArea(probe, w, 1, 20);
        word = std::max(word, probe->textWidth());
    }
    // Wide enough for the widest word and its margin of 5, too narrow for two words. Three lines
    // are allowed, so the text wraps at size 20 without shrinking.
    auto tf = field(std::ceil(word + 8), 400, 20);
    cat->writeInArea(tf, "très élégant château", 3, 20);
    EXPECT_EQ(20, sizeOf(*tf));
    EXPECT_EQ("très\nélégant\nchâteau", tf->text());
    EXPECT_TRUE(g_utf8_validate(tf->text().c_str(), -1, nullptr));
}

TEST_F(LocalizationFitting, CaseModesWorkOnCodePoints) {
    struct Case {
        const char* text;
        const char* mode;
        const char* expected;
    };
    // The first-letter modes skip leading spaces and leave the other letters as they are, so
    // "mIxED" becomes "MIxED". In CASE_UP_FIRST_ALL a word starts after a space but not after a
    // line break: "ab\ncd ef" gives "Ab\ncd Ef". The digraph takes its full capital and not the
    // title-case form. Scripts without case pass unchanged, as does a text with an unknown mode
    // name.
    const Case cases[] = {
        {"français", Localization::CASE_UP, "FRANÇAIS"},
        {"ÉCOLE ÉTÉ", Localization::CASE_LOW, "école été"},
        {"привет мир", Localization::CASE_UP, "ПРИВЕТ МИР"},
        {"élan vital", Localization::CASE_UP_FIRST, "Élan vital"},
        {"  élan vital", Localization::CASE_UP_FIRST, "  Élan vital"},
        {"élan  vital ôte", Localization::CASE_UP_FIRST_ALL, "Élan  Vital Ôte"},
        {"ab\ncd ef", Localization::CASE_UP_FIRST_ALL, "Ab\ncd Ef"},
        {"mIxED wORDS", Localization::CASE_UP_FIRST_ALL, "MIxED WORDS"},
        {"  ", Localization::CASE_UP_FIRST_ALL, "  "},
        {"ǆemal", Localization::CASE_UP_FIRST, "Ǆemal"},
        {"中文 日本語", Localization::CASE_UP_FIRST_ALL, "中文 日本語"},
        {"same text", Localization::CASE_NO, "same text"},
        {"same text", "noSuchMode", "same text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.mode);
        EXPECT_EQ(c.expected, Localization::applyCase(c.text, c.mode));
    }
    auto cat = catalogueIn("DE");
    auto tf = field(800, 200, 20);
    cat->locText(tf, "IDS_TR_FR", 1, true, Localization::CASE_UP);
    EXPECT_EQ("FRANÇAIS", tf->text());
}

// ---- the fast measuring against the text field's own ----

TEST(LocalizationMeasure, AgreesExactlyWithTheTextField) {
    // These are places where a faster way could drift from the field: leading and trailing spaces,
    // empty lines, a carriage return, a tab, joined and stacked scripts, and lines mixing both
    // directions.
    const std::vector<std::string> texts = {
        "play", "More Games", "trailing space ", " leading", "a\nbb\nccc", "two\n\nempty\n", "\n",
        "français élégant", "اللعب مرة أخرى", "เล่นอีกครั้ง", "もっとゲーム", "더 많은 게임", "और खेल", "中文 日本語 한국어",
        "mixed العربية and latin", "العربية\nlatin text that is longer\nمرة", "Ärger über Öl\nÜbung", "line\r\nwith cr", "tab\tbed",
    };
    struct Format {
        double size;
        bool bold;
        const char* align;
        bool wordWrap;
    };
    const Format formats[] = {{20, true, "left", false}, {13.5, false, "left", false}, {31, true, "center", false},
                              {18, true, "right", false}, {16, true, "left", true}};
    // One measurer serves all formats, so an answer remembered for one size or weight must not
    // come back for another.
    localization::TextMeasure measure;
    for (const Format& f : formats) {
        for (const std::string& t : texts) {
            SCOPED_TRACE(t + " @" + std::to_string(f.size) + " " + f.align);
            rt::TextField tf;
            tf.setBoxSize(120, 80);
            tf.wordWrap = f.wordWrap;
            rt::TextFormat fmt;
            fmt.size = f.size;
            fmt.bold = f.bold;
            fmt.align = f.align;
            tf.setTextFormat(fmt);
            tf.setText(t);
            auto e = measure.measure(tf, t);
            // Exact equality matters because the fit cuts widths to whole numbers before
            // comparing; a tiny difference near a whole number could add a line.
            EXPECT_EQ(tf.textWidth(), e.width);
            EXPECT_EQ(tf.textHeight(), e.height);
            // Memoised answers are the same answers.
            EXPECT_EQ(tf.textWidth(), measure.width(tf, t));
        }
    }
}

// The rules of the fitting, measured on the field itself character by character: the
// engine's answers must be the same, to the letter and the point.
struct NaiveFit {
    // Wraps the field's text at the given format and returns the line count, 1 if it fits whole.
    // The field's text and format are changed on the way, so the caller measures the field as this
    // leaves it.
    static int wrap(rt::TextField& tf, const rt::TextFormat& format, double factor) {
        std::string s = tf.text();
        // The box width is read while the field is empty, so the text cannot influence it.
        tf.setText("");
        int boxW = int(tf.width());
        tf.setText(s);
        tf.setTextFormat(format);
        int lines = 1;
        if (int(tf.textWidth() * factor) <= boxW) return lines;
        std::string built;
        for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
            std::size_t at = built.size();
            built.append(p, std::size_t(g_utf8_next_char(p) - p));
            tf.setText(built);
            tf.setTextFormat(format);
            if (int(tf.textWidth() * factor) > boxW) {
                ++lines;
                auto space = built.rfind(' ');
                if (space != std::string::npos) built[space] = '\n';
                else {
                    // With no space to break at, the character that did not fit gives way to a
                    // line break and 1000 lines are added. The count is then at least 1002, above
                    // the highest recorded limit of 999, so the try fails; fit puts the full text
                    // back on its next pass.
                    built.resize(at);
                    built += '\n';
                    lines += 1000;
                }
            }
        }
        return lines;
    }
    // Searches downwards for the fitting size, one point per try. A size of -1 means the field's
    // own size, cut to a whole number: 20.7 starts at 21 and tries 20 first.
    static void fit(rt::TextField& tf, const std::string& str, int maxLine, double size) {
        rt::TextFormat format = tf.getTextFormat();
        format.bold = true;
        int w = int(tf.width()), h = int(tf.height());
        double start = size == -1 ? int(format.size.value_or(12)) + 1 : size + 1;
        // 10000 lines make the condition true before anything was measured, so at least one try is
        // made for a smaller limit.
        int lines = 10000, tries = 0;
        double cur = start;
        while (lines > maxLine || tf.textHeight() + 5 > h || tf.textWidth() + 5 > w) {
            // The last try may have left line breaks in the field, so the full text goes back in
            // before the next. This stands ahead of the limit check, which is why a text that does
            // not fit ends unwrapped.
            tf.setText(str);
            if (++tries > 100) break;
            cur = std::max(1.0, cur - 1);
            format.size = cur;
            tf.setTextFormat(format);
            lines = wrap(tf, format, 1);
        }
        format.size = cur;
        tf.setTextFormat(format);
    }
};

TEST(LocalizationMeasure, FitsGiveTheSameResultsAsCharacterByCharacterMeasuring) {
    struct Case {
        const char* text;
        double boxW, boxH, size;
        int maxLine;
        const char* align;
    };
    // The rows reach different ends of the search: texts with spaces to wrap at, one long word
    // without a space, which meets the thousand-line branch at sizes too wide for its box, and a 3
    // by 3 box that uses up all hundred tries.
    const Case cases[] = {
        {"PLAY", 140, 60, 32, 2, "center"},
        {"MORE GAMES", 150, 70, 30, 3, "center"},
        {"WEITERE SPIELE", 120, 60, 30, 3, "left"},
        {"PLUS DE JEUX AMUSANTS ICI", 130, 90, 28, 3, "center"},
        {"ЕЩЁ ИГРЫ ДЛЯ ДЕВОЧЕК", 110, 80, 26, 3, "left"},
        {"もっとゲーム", 60, 40, 30, 2, "center"},
        {"ألعاب أخرى رائعة", 90, 70, 30, 3, "left"},
        {"เล่นเกมอื่น ๆ อีก", 80, 70, 30, 3, "center"},
        {"और भी खेल खेलें", 90, 70, 28, 3, "left"},
        {"Supercalifragilistic", 60, 200, 40, 3, "left"},
        {"a b c d e f g h i j k", 40, 200, 30, 999, "left"},
        {"never fits", 3, 3, 20, 1, "left"},
    };
    // With no language there is no size offset, so the engine's result can be compared with the
    // plain search.
    class Bare : public localization::Localization {
    public:
        Bare() : Localization() {}
    } engine;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto make = [&] {
            auto tf = std::make_shared<rt::TextField>();
            tf->setBoxSize(c.boxW, c.boxH);
            rt::TextFormat f;
            f.size = c.size;
            f.align = c.align;
            tf->setTextFormat(f);
            return tf;
        };
        auto fast = make();
        auto naive = make();
        // Centring is off because NaiveFit does not move its field.
        engine.writeInArea(fast, c.text, c.maxLine, -1, false);
        NaiveFit::fit(*naive, c.text, c.maxLine, -1);
        EXPECT_EQ(naive->text(), fast->text());
        EXPECT_EQ(naive->getTextFormat().size, fast->getTextFormat().size);
    }
}

}  // namespace
