// Text fields: measurement, line breaking, formats, HTML text and scripts of every language.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/TextField.h"

namespace {

// Each test gets a reset runtime before and after it. Some tests add children and listeners to the
// shared rt::stage(), so without the reset one test's objects could take another test's pointer
// presses.
class Text : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
};

// Builds the field that many tests start from. The box is 400 by 100, and several tests size their
// bitmaps and pick their pixels by those numbers, so a change here must be carried into them. The
// format is set while the text is still empty and must carry over to the text set last.
std::shared_ptr<rt::TextField> field(const std::string& text, double size = 20, bool bold = false) {
    auto tf = std::make_shared<rt::TextField>();
    rt::TextFormat f;
    f.size = size;
    f.bold = bold;
    tf->setTextFormat(f);
    tf->setBoxSize(400, 100);
    tf->setText(text);
    return tf;
}

// True when some pixel of the field's box differs from the white background.
bool hasInk(const rt::TextField& tf) {
    // The bitmap is opaque and starts white, so a pixel of another colour can only come from the
    // drawing. getPixel is compared without alpha, hence 0xFFFFFF rather than the 0xFFFFFFFF of
    // the fill.
    rt::BitmapData bd(int(tf.boxWidth()), int(tf.boxHeight()), false, 0xFFFFFFFF);
    bd.draw(tf);
    for (int y = 0; y < bd.height(); ++y)
        for (int x = 0; x < bd.width(); ++x)
            if (bd.getPixel(x, y) != 0xFFFFFF) return true;
    return false;
}

TEST_F(Text, MeasuredWidthGrowsWithTheText) {
    // Each string begins with the one before it, so the width must rise strictly at every step. As
    // prev starts at 0, the first string also proves that a single narrow letter has a width.
    const std::vector<std::string> texts = {"i", "iW", "iW Make", "iW Makeover Salon"};
    double prev = 0;
    for (const auto& t : texts) {
        auto tf = field(t);
        EXPECT_GT(tf->textWidth(), prev) << t;
        EXPECT_GT(tf->textHeight(), 15) << t;  // about a line of 20-point text
        EXPECT_LT(tf->textHeight(), 40) << t;
        prev = tf->textWidth();
    }
    // An empty text measures exactly 0: the margin that an auto-sized field adds around its text
    // is not part of textWidth.
    EXPECT_EQ(0, field("")->textWidth());
}

TEST_F(Text, BiggerAndBolderTextIsWider) {
    const std::string t = "Doll Makeover";
    EXPECT_GT(field(t, 20, true)->textWidth(), field(t, 20, false)->textWidth());
    // Twice the size should give about twice the width. The bound is 1.8 so that glyph advances
    // that do not scale exactly still pass.
    EXPECT_GT(field(t, 40)->textWidth(), 1.8 * field(t, 20)->textWidth());
    EXPECT_GT(field(t, 40)->textHeight(), field(t, 20)->textHeight());
}

TEST_F(Text, WithoutWrapLinesBreakOnlyAtLineBreaks) {
    struct Case {
        std::string text;
        bool wrap;
        // An exact count for the unwrapped cases but only a lower bound for the wrapped one,
        // because where a line wraps depends on the widths of the font in use.
        int lines;
    };
    const std::vector<Case> cases = {
        {"one two three four five six seven eight nine ten", false, 1},
        {"one\ntwo\nthree", false, 3},
        {"one two three four five six seven eight nine ten", true, 2},  // at least
    };
    for (const auto& c : cases) {
        auto tf = std::make_shared<rt::TextField>();
        tf->multiline = true;
        tf->wordWrap = c.wrap;
        tf->setBoxSize(120, 300);
        tf->setText(c.text);
        if (c.wrap) {
            EXPECT_GE(tf->numLines(), c.lines) << c.text;
        } else {
            EXPECT_EQ(c.lines, tf->numLines()) << c.text;
        }
    }
    // A long unwrapped line is measured whole, beyond its box.
    auto tf = std::make_shared<rt::TextField>();
    // wordWrap is left at its default here, so the test also relies on wrapping being off unless
    // asked for. The bound of 150 is three times the box width, which a measurement cut off at the
    // box could not reach.
    tf->setBoxSize(50, 30);
    tf->setText("a line much longer than its little box");
    EXPECT_GT(tf->textWidth(), 150);
    // Centred text is measured the same as left-aligned text.
    auto centred = std::make_shared<rt::TextField>();
    rt::TextFormat f;
    f.align = "center";
    centred->setTextFormat(f);
    centred->setBoxSize(50, 30);
    centred->setText("a line much longer than its little box");
    EXPECT_EQ(1, centred->numLines());
    EXPECT_NEAR(tf->textWidth(), centred->textWidth(), 0.5);
}

TEST_F(Text, EveryScriptRendersWithAFontThatCoversIt) {
    struct Case {
        const char* script;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"Latin", "Make-up Salon \xC3\xA9\xC3\xB1"},
        {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},                  // Привет
        {"Greek", "\xCE\x93\xCE\xB5\xCE\xB9\xCE\xB1"},                                      // Γεια
        {"Chinese", "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C"},                    // 你好世界
        {"Japanese", "\xE3\x81\x93\xE3\x82\x93\xE3\x81\xAB\xE3\x81\xA1\xE3\x81\xAF"},      // こんにちは
        {"Korean", "\xEC\x95\x88\xEB\x85\x95\xED\x95\x98\xEC\x84\xB8\xEC\x9A\x94"},        // 안녕하세요
        {"Arabic", "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"},                             // مرحبا
        {"Thai", "\xE0\xB8\xAA\xE0\xB8\xA7\xE0\xB8\xB1\xE0\xB8\xAA\xE0\xB8\x94\xE0\xB8\xB5"},  // สวัสดี
        {"Devanagari", "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87"},  // नमस्ते
        {"Hebrew", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},                                     // שלום
        {"Turkish", "\xC4\x9E\xC3\xBC\xC5\x9F\xC4\xB1\xC3\xA7"},                            // Ğüşıç
    };
    for (const auto& c : cases) {
        auto tf = field(c.text, 24);
        // The three checks cover each other. A placeholder glyph for an uncovered character would
        // still have width and ink, so only missingGlyphs exposes it, while the width and the
        // pixels show that the text was really laid out and drawn.
        EXPECT_EQ(0, tf->missingGlyphs()) << c.script;
        EXPECT_GT(tf->textWidth(), 10) << c.script;
        EXPECT_TRUE(hasInk(*tf)) << c.script;
    }
    // A character no font has is reported.
    EXPECT_GT(field("\xF3\xB0\x80\x80")->missingGlyphs(), 0);  // a private-use code point
}

// Left and right mean the sides of the box, not the start and end of the reading direction. Arabic
// runs from right to left, yet "left" must still put its ink on the left.
TEST_F(Text, AlignmentIsOnTheBoxSidesForEveryScript) {
    struct Case {
        std::string text;
        const char* align;
        const char* side;  // where the ink is: "left", "middle" or "right" of a 400-wide box
    };
    const std::string arabic = "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7";
    const std::vector<Case> cases = {
        {"Salon", "left", "left"},  {"Salon", "center", "middle"}, {"Salon", "right", "right"},
        {arabic, "left", "left"},   {arabic, "center", "middle"},  {arabic, "right", "right"},
    };
    for (const auto& c : cases) {
        auto tf = field(c.text, 24);
        rt::TextFormat f;
        // Only the alignment is set in this second format, so the size of 24 given by field() is
        // left alone.
        f.align = c.align;
        tf->setTextFormat(f);
        rt::BitmapData bd(400, 100, false, 0xFFFFFFFF);
        bd.draw(*tf);
        // The start values lie outside the columns 0 to 399 on the opposite ends, so the first ink
        // found replaces both.
        int first = 400, last = -1;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 400; ++x)
                if (bd.getPixel(x, y) != 0xFFFFFF) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        // Ink that ends before column 200 is left and ink that starts after it is right. Ink
        // across the centre counts as middle only if it stays between 100 and 300: 170..230 is
        // "middle", but 90..230 gives "?" and fails with the range in the message.
        std::string side = last < 200 ? "left" : first > 200 ? "right" : (first > 100 && last < 300) ? "middle" : "?";
        EXPECT_EQ(c.side, side) << c.align << " " << c.text << " (ink " << first << ".." << last << ")";
    }
}

// The characters used here take one UTF-16 unit each, so code points and units give the same
// number. LengthsAndIndicesCountUtf16Units has the texts where the two differ, and there the units
// count.
TEST_F(Text, LengthCountsCodePoints) {
    EXPECT_EQ(3, field("\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97")->length());
    // Six bytes but five characters: the accented letter takes two bytes and counts once, and the
    // line break counts like a letter.
    EXPECT_EQ(5, field("abc\xC3\xA9\n")->length());
    EXPECT_EQ(0, field("")->length());
}

TEST_F(Text, TheDefaultFormatAppliesToTextSetAfterIt) {
    auto tf = std::make_shared<rt::TextField>();
    tf->setText("Salon");
    double small = tf->textWidth();
    rt::TextFormat big;
    big.size = 36;
    big.bold = true;
    // merge takes over only what `big` sets. The change is made on the default format after the
    // first text was measured, and it is the next setText that must pick it up.
    tf->defaultTextFormat.merge(big);
    tf->setText("Salon!");
    EXPECT_EQ(36, tf->getTextFormat().size.value());
    EXPECT_TRUE(tf->getTextFormat().bold.value());
    EXPECT_GT(tf->textWidth(), 2 * small);
    // A format set on the text stays when the text changes.
    rt::TextFormat red;
    // Only the colour is set, so after the next setText the size must still be the 36 that came
    // from the default format, next to the new red.
    red.color = 0xFF0000;
    tf->setTextFormat(red);
    tf->setText("Salon?");
    EXPECT_EQ(0xFF0000u, tf->getTextFormat().color.value());
    EXPECT_EQ(36, tf->getTextFormat().size.value());
}

TEST_F(Text, ColourAndBackground) {
    auto tf = field("MMMM", 30);
    rt::TextFormat f;
    f.color = 0xFF0000;
    tf->setTextFormat(f);
    tf->background = true;
    tf->backgroundColor = 0x0000FF;
    // The bitmap starts fully transparent, so the expected 0xFF0000FF proves that the background
    // was painted opaque. On a white opaque bitmap the alpha would tell nothing.
    rt::BitmapData bd(400, 100, true, 0);
    bd.draw(*tf);
    EXPECT_EQ(0xFF0000FFu, bd.getPixel32(390, 90));  // background in the box's corner
    bool red = false;
    // The text starts at the top left, so a 100 by 50 corner is enough. The pixel must be pure
    // opaque red, which the inside of a thick stroke gives and a smoothed edge does not.
    for (int y = 0; y < 50 && !red; ++y)
        for (int x = 0; x < 100 && !red; ++x) red = bd.getPixel32(x, y) == 0xFFFF0000;
    EXPECT_TRUE(red);
}

TEST_F(Text, BoxSizeHitAndAutoSize) {
    auto tf = field("Hello", 20);
    tf->setBoxSize(200, 40);
    EXPECT_EQ(200, tf->width());
    EXPECT_EQ(40, tf->height());
    tf->setWidth(300);  // setting the size changes the box, not the scale
    EXPECT_EQ(300, tf->boxWidth());
    EXPECT_EQ(1, tf->scaleX());
    tf->setScale(2);
    // The width seen by the parent is the box times the scale: 300 * 2 = 600. The scale then goes
    // back to 1 so that the pointer positions below are plain offsets.
    EXPECT_EQ(600, tf->width());
    tf->setScale(1);
    tf->setPosition(100, 100);
    rt::stage().addChild(tf);
    // With the field at (100, 100) this is the point (250, 20) inside its 300 by 40 box, well to
    // the right of the short word, so the hit comes from the box and not from the glyphs.
    EXPECT_EQ(tf.get(), rt::stage().pointerTargetAt(350, 120));  // anywhere in the box
    tf->mouseEnabled = false;
    // A field that takes no pointer is passed over, and the stage itself becomes the target.
    EXPECT_EQ(&rt::stage(), rt::stage().pointerTargetAt(350, 120));
    EXPECT_TRUE(tf->selectable);
    tf->selectable = false;
    EXPECT_FALSE(tf->selectable);

    auto grow = field("A fairly long line of text for its box", 20);
    grow->setBoxSize(20, 5);
    grow->autoSize = "left";
    // An auto-sized field ignores its 20 by 5 box and takes the text size plus a margin of 2 on
    // each side, so a text 300 wide gives a field 304 wide.
    EXPECT_NEAR(grow->textWidth() + 4, grow->width(), 1e-6);
    EXPECT_NEAR(grow->textHeight() + 4, grow->height(), 1e-6);
}

TEST_F(Text, HtmlTextKeepsThePlainTextAndItsLinks) {
    auto tf = std::make_shared<rt::TextField>();
    tf->setBoxSize(600, 60);
    tf->setHtmlText("<p><b>Privacy</b> &amp; rules:<br/>read <a href=\"https://example.org/p\">here</a></p>");
    EXPECT_EQ("Privacy & rules:\nread here", tf->text());
    EXPECT_EQ(2, tf->numLines());
    // The link is found under the pointer on the second line, right of "read ".
    double lineH = tf->textHeight() / 2;
    std::string found;
    // The sweep goes right in steps of 2 until a link answers, so the test need not know how wide
    // "read " is in the font in use.
    for (double x = 2; x < 200 && found.empty(); x += 2) found = tf->linkAt(x, 2 + lineH * 1.5);
    EXPECT_EQ("https://example.org/p", found);
    EXPECT_EQ("", tf->linkAt(4, 2 + lineH * 0.5));
    // Links take the field's link style.
    auto styled = std::make_shared<rt::TextField>();
    styled->setBoxSize(300, 40);
    rt::TextFormat big;
    big.size = 30;
    styled->setTextFormat(big);
    styled->setHtmlText("<a href=\"x\">MMMM</a>");
    // Looks for the exact colour at full opacity on a transparent bitmap, so blended edge pixels
    // do not count. The letters must be large enough to have solid strokes, hence the 30-point
    // M's.
    auto hasColour = [](const rt::TextField& t, unsigned rgb) {
        rt::BitmapData bd(int(t.boxWidth()), int(t.boxHeight()), true, 0);
        bd.draw(t);
        for (int y = 0; y < bd.height(); ++y)
            for (int x = 0; x < bd.width(); ++x)
                if (bd.getPixel32(x, y) == (0xFF000000u | rgb)) return true;
        return false;
    };
    double plainWidth = styled->textWidth();
    // The style is set after the HTML text, so it must restyle links that are already laid out.
    // That is why the width is measured before this call and compared after it.
    styled->setLinkStyle({0xFF9715, true, false});
    EXPECT_TRUE(hasColour(*styled, 0xFF9715));
    EXPECT_GT(styled->textWidth(), plainWidth);  // bold
    // The text colour of the whole field.
    auto coloured = field("MMMM", 30);
    coloured->setTextColor(0x00AA00);
    EXPECT_EQ(0x00AA00u, coloured->textColor());
    EXPECT_TRUE(hasColour(*coloured, 0x00AA00));
    // Broken markup does not throw; the text is kept.
    tf->setHtmlText("<b>open <font color=\"#FF0000\">and unclosed");
    EXPECT_EQ("open and unclosed", tf->text());
    EXPECT_GT(tf->textWidth(), 0);
}

// The UTF-16 index of the first occurrence of `part` in the field's text.
int indexOf(const rt::TextField& tf, const std::string& part) {
    size_t at = tf.text().find(part);
    // EXPECT is used because gtest's ASSERT macros return without a value and so do not compile in
    // a function that returns int.
    EXPECT_NE(std::string::npos, at) << part;
    return rt::byteOffsetToUtf16(tf.text(), at);
}

TEST_F(Text, APressOnAnEventLinkSendsItsTargetAndNothingElseDoes) {
    rt::Stage& st = rt::stage();
    auto holder = std::make_shared<rt::Sprite>();
    // The holder is moved and scaled so that stage coordinates differ from the field's own. A tap
    // that skipped the conversion would miss its character.
    holder->setPosition(100, 50);
    holder->setScale(1.5);
    auto tf = std::make_shared<rt::TextField>();
    tf->setBoxSize(700, 80);
    rt::TextFormat size;
    size.size = 24;
    tf->setTextFormat(size);
    tf->setHtmlText("Read the <a href=\"event:hndShowPrivacy\">Learn More</a> or <a href=\"https://example.org/\">site</a>");
    holder->addChild(tf);
    st.addChild(holder);
    std::vector<std::string> links;
    int presses = 0;
    // The listener sits on the parent, not on the field, so a link is recorded only if the event
    // bubbles up from the field.
    holder->addEventListener(rt::TextEvent::LINK, rt::ListenerKey::unique(), [&](rt::Event& e) { links.push_back(static_cast<rt::TextEvent&>(e).text); });
    tf->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [&](rt::Event&) { ++presses; });
    // A tap at the centre of a character's box, in stage coordinates.
    auto tapOn = [&](int index) {
        std::optional<rt::Rect> box = tf->getCharBoundaries(index);
        EXPECT_TRUE(box) << index;
        rt::Point local{box->x + box->width / 2, box->y + box->height / 2};
        EXPECT_TRUE(box->contains(local.x, local.y));
        // Checks that the two lookups are inverses: the centre of the box reported for a character
        // must lead back to the same index.
        EXPECT_EQ(index, tf->getCharIndexAtPoint(local.x, local.y));
        // The holder's scale and position apply here: the local point (10, 20) becomes (100 + 15,
        // 50 + 30) = (115, 80) on the stage.
        rt::Point p = tf->localToGlobal(local);
        st.pointerDown(p.x, p.y);
        st.pointerUp(p.x, p.y);
    };
    struct Case {
        const char* on;  // the text tapped
        std::vector<std::string> links;
    };
    const std::vector<Case> cases = {
        {"Learn", {"hndShowPrivacy"}},
        {"More", {"hndShowPrivacy"}},
        {"Read", {}},
        {" or", {}},
        {"site", {}},  // other addresses deliver nothing
    };
    for (const Case& c : cases) {
        links.clear();
        int before = presses;
        // Taps the second character of the searched text. For " or" that is the "o"; the leading
        // space is needed because a search for "or" would first match inside "More".
        tapOn(indexOf(*tf, c.on) + 1);
        // The listener gets the address without its "event:" prefix. The https link is a link too,
        // but it sends no event.
        EXPECT_EQ(c.links, links) << c.on;
        EXPECT_EQ(before + 1, presses) << c.on;  // the press itself reaches the field in every case
    }
    // Beside the text, and on a field that takes no pointer: nothing.
    links.clear();
    // This point is inside the 700 by 80 box but beyond the end of the text, so it presses the
    // field without touching a character.
    rt::Point right = tf->localToGlobal({690, 40});
    st.pointerDown(right.x, right.y);
    // The same word delivered its link above, so an empty list now is due to mouseEnabled alone.
    // The one check at the end covers this tap and the press beside the text.
    tf->mouseEnabled = false;
    tapOn(indexOf(*tf, "Learn"));
    EXPECT_TRUE(links.empty());
}

TEST_F(Text, FormatsOverARangeDrawThatRangeOnly) {
    auto tf = field("MMMM MMMM", 30);
    rt::TextFormat redBold;
    redBold.color = 0xFF0000;
    redBold.bold = true;
    double plainWidth = tf->textWidth();
    // Ranges are half open: in "MMMM MMMM" the second word has the indices 5 to 8, so its range is
    // 5 to 9 and the space at 4 stays out.
    tf->setTextFormat(redBold, 5, 9);
    EXPECT_GT(tf->textWidth(), plainWidth);
    // The second word, and only it, is red; the first stays black.
    auto inkColumns = [](const rt::TextField& t, unsigned rgb) {
        rt::BitmapData bd(int(t.boxWidth()), int(t.boxHeight()), true, 0);
        bd.draw(t);
        std::vector<int> xs;
        for (int x = 0; x < bd.width(); ++x)
            for (int y = 0; y < bd.height(); ++y)
                if (bd.getPixel32(x, y) == (0xFF000000u | rgb)) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    rt::Rect first = *tf->getCharBoundaries(5), last = *tf->getCharBoundaries(8);
    std::vector<int> red = inkColumns(*tf, 0xFF0000), black = inkColumns(*tf, 0x000000);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(black.empty());
    // One pixel of slack on each side allows for rounding the fractional box edges to whole
    // columns.
    EXPECT_GE(red.front(), int(first.x) - 1);
    EXPECT_LE(red.back(), int(last.right()) + 1);
    EXPECT_LT(black.back(), int(first.x));
    EXPECT_GT(tf->getCharBoundaries(5)->width, tf->getCharBoundaries(0)->width);  // bold is wider
    // What the range shares, and what a stretch across it does not.
    EXPECT_EQ(0xFF0000u, tf->getTextFormat(5, 9).color.value());
    EXPECT_TRUE(tf->getTextFormat(5, 9).bold.value());
    EXPECT_EQ(0u, tf->getTextFormat(0, 4).color.value());
    // A property that differs within the stretch comes back unset: 0 to 9 holds black and red, so
    // there is no colour, while the size is the same throughout and is reported.
    EXPECT_FALSE(tf->getTextFormat(0, 9).color.has_value());
    EXPECT_EQ(30, tf->getTextFormat(0, 9).size.value());
    // A format of the whole text reaches into the range; the range keeps what it does not set.
    rt::TextFormat small;
    small.size = 20;
    // Without indices the format goes to the whole text and overrides the range too, but only in
    // the properties it sets: the size becomes 20 and the range stays red.
    tf->setTextFormat(small);
    EXPECT_EQ(20, tf->getTextFormat(5, 9).size.value());
    EXPECT_EQ(0xFF0000u, tf->getTextFormat(5, 9).color.value());
    // The text colour recolours everything; new text drops the ranges.
    tf->setTextColor(0x00AA00);
    EXPECT_EQ(0x00AA00u, tf->getTextFormat(0, 9).color.value());
    EXPECT_TRUE(tf->getTextFormat(5, 9).bold.value());
    tf->setText("MMMM MMMM!");
    EXPECT_FALSE(tf->getTextFormat(5, 9).bold.value());
    // Overlapping ranges split and merge; an empty or reversed range changes nothing.
    rt::TextFormat under, italic;
    under.underline = true;
    italic.italic = true;
    // Underline on 2 to 7 and italic on 4 to 10 must give three pieces: 2 to 4 underlined, 4 to 7
    // both, 7 to 10 italic.
    tf->setTextFormat(under, 2, 7);
    tf->setTextFormat(italic, 4, 10);
    // The range 3 to 3 is empty and 8 to 2 is reversed. If either made a single character bold,
    // the whole-text check below would find bold mixed and hold no value.
    tf->setTextFormat(redBold, 3, 3);
    tf->setTextFormat(redBold, 8, 2);
    EXPECT_TRUE(tf->getTextFormat(2, 4).underline.value());
    EXPECT_FALSE(tf->getTextFormat(2, 4).italic.value());
    EXPECT_TRUE(tf->getTextFormat(4, 7).underline.value() && tf->getTextFormat(4, 7).italic.value());
    EXPECT_FALSE(tf->getTextFormat(7, 10).underline.value());
    EXPECT_TRUE(tf->getTextFormat(7, 10).italic.value());
    EXPECT_FALSE(tf->getTextFormat(0, 10).bold.value());
    // One character by its index alone.
    tf->setTextFormat(redBold, 0);
    EXPECT_TRUE(tf->getTextFormat(0, 1).bold.value());
    EXPECT_FALSE(tf->getTextFormat(1, 2).bold.value());
}

TEST_F(Text, ItalicAndRangesOnHtmlTextDraw) {
    // Returns the whole drawing as one list, so two fields can be compared pixel by pixel. That
    // makes sense only for boxes of equal size, which field() provides.
    auto pixels = [](const rt::TextField& t) {
        rt::BitmapData bd(int(t.boxWidth()), int(t.boxHeight()), true, 0);
        bd.draw(t);
        std::vector<unsigned> px;
        for (int y = 0; y < bd.height(); ++y)
            for (int x = 0; x < bd.width(); ++x) px.push_back(bd.getPixel32(x, y));
        return px;
    };
    auto upright = field("Italic", 30);
    auto slanted = field("Italic", 30);
    rt::TextFormat it;
    it.italic = true;
    slanted->setTextFormat(it);
    EXPECT_TRUE(slanted->getTextFormat().italic.value());
    EXPECT_NE(pixels(*upright), pixels(*slanted));
    auto html = field("", 30);
    html->setHtmlText("<i>Italic</i>");
    // The tag and the format must lead to the same drawing, down to the pixel. This also needs the
    // 30-point format, set while the field was empty, to hold for HTML text.
    EXPECT_EQ(pixels(*slanted), pixels(*html));
    // A range over a link of HTML text takes the range's colour over the link style's.
    html->setHtmlText("See <a href=\"event:x\">MMM</a>");
    rt::TextFormat orange;
    orange.color = 0xFF9715;
    html->setTextFormat(orange, indexOf(*html, "MMM"), html->length());
    std::vector<unsigned> px = pixels(*html);
    EXPECT_NE(px.end(), std::find(px.begin(), px.end(), 0xFFFF9715u));
    // No pixel may keep the link style's own colour, which shows that the range replaced it over
    // the whole link and not just in part.
    EXPECT_EQ(px.end(), std::find(px.begin(), px.end(), 0xFF000000u | html->linkStyle().color));
}

TEST_F(Text, AFadedFieldFadesItsRangesToo) {
    // Turned, so that the field is drawn directly rather than from its cached raster.
    for (double turn : {0.0, 10.0}) {
        auto root = std::make_shared<rt::Sprite>();
        auto tf = field("MMMM", 30);
        rt::TextFormat red;
        red.color = 0xFF0000;
        tf->setTextFormat(red, 0, 2);
        tf->setAlpha(0.5);
        tf->setRotation(turn);
        root->addChild(tf);
        rt::BitmapData bd(400, 200, true, 0);
        bd.draw(*root);
        // Smoothed edges have less alpha than the inside of a stroke, so the highest alpha among
        // the red pixels is what tells how far the text is faded.
        unsigned most = 0;
        for (int y = 0; y < bd.height(); ++y)
            for (int x = 0; x < bd.width(); ++x)
                if ((bd.getPixel32(x, y) & 0xFFFFFF) == 0xFF0000) most = std::max(most, bd.getPixel32(x, y) >> 24);
        // Half of 255 is about 128. A fade that skipped the range would give 255, and one applied
        // twice about 64, so both fall outside 100 to 130.
        EXPECT_GT(most, 100u) << turn;
        EXPECT_LE(most, 130u) << turn;
    }
}

TEST_F(Text, LengthsAndIndicesCountUtf16Units) {
    struct Case {
        const char* what;
        std::string text;
        int length;
        // Indices outside the text are clamped to its ends: in "abc" index 9 gives byte 3 and
        // index -1 gives byte 0.
        std::vector<std::pair<int, size_t>> indexToByte;  // UTF-16 index -> byte offset
    };
    const std::vector<Case> cases = {
        {"ASCII", "abc", 3, {{0, 0}, {2, 2}, {3, 3}, {9, 3}, {-1, 0}}},
        {"accented", "caf\xC3\xA9!", 5, {{3, 3}, {4, 5}}},
        {"CJK", "\xE4\xBD\xA0\xE5\xA5\xBD\xE5\x90\x97", 3, {{1, 3}, {2, 6}, {3, 9}}},
        {"one emoji", "\xF0\x9F\x98\x80", 2, {{0, 0}, {2, 4}}},
        {"emoji between letters", "a\xF0\x9F\x98\x80" "b", 4, {{1, 1}, {3, 5}, {4, 6}}},
        {"emoji with a skin tone", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 4, {{2, 4}}},
        {"a family joined by ZWJ", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 8,
         {{2, 4}, {3, 7}, {5, 11}, {6, 14}}},
        {"CJK and emoji", "\xE4\xBD\xA0\xF0\x9F\x98\x80\xE5\xA5\xBD", 4, {{1, 3}, {3, 7}}},
        {"empty", "", 0, {{0, 0}, {5, 0}}},
    };
    for (const Case& c : cases) {
        auto tf = field(c.text);
        EXPECT_EQ(c.length, tf->length()) << c.what;
        EXPECT_EQ(c.length, rt::utf16Length(c.text)) << c.what;
        for (auto [index, byte] : c.indexToByte) {
            EXPECT_EQ(byte, rt::utf16ToByteOffset(c.text, index)) << c.what << " @" << index;
            // A clamped index cannot be converted back: 9 becomes byte 3, which is index 3. The
            // round trip is therefore checked only inside the text.
            if (index >= 0 && index <= c.length) {
                EXPECT_EQ(index, rt::byteOffsetToUtf16(c.text, byte)) << c.what << " @" << index;
            }
        }
        // Every character has a box, one after the other on the line; none past the end.
        double lastX = -1;
        for (int i = 0; i < c.length; ++i) {
            std::optional<rt::Rect> box = tf->getCharBoundaries(i);
            ASSERT_TRUE(box) << c.what << " @" << i;
            // Equal positions are allowed, because both halves of a surrogate pair belong to one
            // character and need not have places of their own.
            EXPECT_GE(box->x, lastX) << c.what << " @" << i;
            lastX = box->x;
        }
        EXPECT_FALSE(tf->getCharBoundaries(c.length)) << c.what;
        EXPECT_FALSE(tf->getCharBoundaries(-1)) << c.what;
    }
    // Inside a surrogate pair: the start of its character, or its end when rounding up.
    const std::string pair = "a\xF0\x9F\x98\x80" "b";
    EXPECT_EQ(1u, rt::utf16ToByteOffset(pair, 2));
    EXPECT_EQ(5u, rt::utf16ToByteOffset(pair, 2, true));
    EXPECT_EQ(1, rt::byteOffsetToUtf16(pair, 3));
    // A range that ends inside a pair covers the whole character.
    auto tf = field(pair, 30);
    rt::TextFormat red;
    red.color = 0xFF0000;
    // The end index 2 falls inside the pair and is rounded up to byte 5, so the emoji is red as a
    // whole and "b" at index 3 keeps its black.
    tf->setTextFormat(red, 0, 2);
    EXPECT_EQ(0xFF0000u, tf->getTextFormat(1, 3).color.value());
    EXPECT_EQ(0u, tf->getTextFormat(3, 4).color.value());
    // Ranges after an emoji land on the characters a reader counts.
    auto mixed = field("\xF0\x9F\x98\x80 MMM \xE4\xBD\xA0\xE5\xA5\xBD", 30);
    rt::TextFormat big;
    big.size = 60;
    // The emoji takes the indices 0 and 1, the M's 3 to 5 and the two Chinese characters 7 and 8.
    // Counting code points instead would shift the range by one.
    mixed->setTextFormat(big, indexOf(*mixed, "\xE4\xBD\xA0"), mixed->length());
    EXPECT_NEAR(mixed->getCharBoundaries(4)->height, mixed->getCharBoundaries(5)->height, 1e-6);  // "M" and "M"
    EXPECT_GT(mixed->getCharBoundaries(7)->width, 1.5 * mixed->getCharBoundaries(4)->width);       // the big CJK
    // Bytes that are not UTF-8 become replacement characters: one unit each.
    auto broken = field("a\xFF" "b");
    EXPECT_EQ("a\xEF\xBF\xBD" "b", broken->text());
    EXPECT_EQ(3, broken->length());
}

TEST_F(Text, HostileHtmlTextIsReadInOnePassAndNeverBreaksTheField) {
    auto repeat = [](const std::string& s, int n) {
        std::string r;
        r.reserve(s.size() * size_t(n));
        for (int i = 0; i < n; ++i) r += s;
        return r;
    };
    const std::string longUrl = "https://example.org/" + std::string(50000, 'x');
    struct Case {
        const char* what;
        std::string html;
        std::string text;  // the plain text
        // An empty string means that the sweep below must find no link at all on the text.
        std::string link;  // the address found on the text, if any
    };
    // The cases fix these rules. A '>' inside a closed quote belongs to the value, but if the
    // quote never closes the value ends at the '>'. A '<' that starts no complete tag stays as
    // text, as do unknown entities and numbers such as 0 or a surrogate. Unknown tags vanish but
    // their contents stay, and a comment ends at its first '>', which leaves " -->" behind.
    // Control characters are dropped.
    const std::vector<Case> cases = {
        {"a link of 50,000 characters", "<a href=\"" + longUrl + "\">link</a>", "link", longUrl},
        {"100,000 nested tags", repeat("<b>", 100000) + "deep" + repeat("</b>", 100000), "deep", ""},
        {"100,000 nested fonts, never closed", repeat("<font color=\"#FF0000\" size=\"14\">", 100000) + "deep", "deep", ""},
        {"a quote that never closes", "<a href=\"x>here</a> and more", "here and more", "x"},
        {"10,000 quotes that never close", repeat("<a href=\"", 10000) + ">q", "q", "<a href="},
        {"a '>' inside a quoted value", "<a href=\"x>y\">go</a>", "go", "x>y"},
        {"single quotes around a double quote", "<a href='it\"s'>q</a>", "q", "it\"s"},
        {"an unquoted value with an entity", "<a href=a?b=1&amp;c=2>u</a>", "u", "a?b=1&c=2"},
        {"stray '<'", "1 < 2 and 3 > 2 <<<< a<", "1 < 2 and 3 > 2 <<<< a<", ""},
        {"a tag that never ends", "open <b", "open <b", ""},
        {"50,000 tags that never end", repeat("<a", 50000), repeat("<a", 50000), ""},
        {"stray '&' and entities", "Tom & Jerry &amp; &bogus; &#38; &#x26; &#0; &#xD800; &", "Tom & Jerry & &bogus; & & &#0; &#xD800; &", ""},
        {"100,000 '&' with no ';'", std::string(100000, '&'), std::string(100000, '&'), ""},
        {"unknown tags and comments", "<blink>hi</blink><script>x</script>a<!-- c > -->b<?xml?>", "hixa -->b", ""},
        {"upper-case tags", "<B>Bold</B><BR>x</P>", "Bold\nx", ""},
        {"control characters and bytes that are not UTF-8", "a\x01" "b\xFF" "c", "ab\xEF\xBF\xBD" "c", ""},
        {"hostile font attributes", "<font size=\"99999999999\" color=\"red\\\" evil\" face=\"\">x</font>", "x", ""},
    };
    for (const auto& c : cases) {
        auto tf = std::make_shared<rt::TextField>();
        tf->setBoxSize(600, 60);
        tf->setHtmlText(c.html);
        EXPECT_EQ(c.text, tf->text()) << c.what;
        // The markup made of it is one Pango reads: the text is laid out.
        EXPECT_GT(tf->textWidth(), 0) << c.what;
        std::string found;
        // Each expected text starts on the first line at the left margin, so sweeping right from x
        // = 2 at a height of 8 crosses it. For a case with a link the sweep stops at the first
        // hit.
        for (double x = 2; x < 100 && found.empty(); x += 2) found = tf->linkAt(x, 8);
        EXPECT_EQ(c.link, found) << c.what;
    }
}

}  // namespace
