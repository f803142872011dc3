// The consent popups' elements: attributes by name, input, tints, links and disposal. The
// popup engine is stood in for by a recorder of the command lists the elements hand over.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/PopupElementSymbols.h"
#include "privacy/elements/ElementFactory.h"
#include "privacy/elements/GM.h"
#include "privacy/elements/TalAge20Btn.h"
#include "privacy/elements/TalAge9Btn.h"
#include "privacy/elements/TalButton.h"
#include "privacy/elements/TalParentsTask.h"
#include "privacy/elements/TalPicBase.h"
#include "privacy/elements/TalPicture.h"
#include "privacy/elements/TalPopup.h"
#include "privacy/elements/TalScroll.h"
#include "privacy/elements/TalText.h"
#include "privacy/elements/TalVector.h"
#include "runtime/PropertyTable.h"
#include "runtime/Random.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"

namespace {

using namespace privacy;

// Each test gets a fresh stage with an empty popup container on it. In place of the engine, a
// recorder takes the command lists: they are kept in the order they were run, and a test can react
// to one while the element is still inside its handler by setting onList.
class PopupElements : public ::testing::Test {
protected:
    void SetUp() override {
        // The runtime and its stage are shared by the whole process, so they are reset before the
        // test as well as after it; listeners or children left over would change pointer targets
        // and frame steps.
        rt::Runtime::get().reset();
        popup = rt::create<TalPopup>();
        rt::stage().addChild(popup);
        // The runner is static and captures this fixture, so it must be taken away again before
        // the fixture is destroyed. Returning true tells the element that its list succeeded;
        // AFailingOnStartListFailsItsAttribute puts in a runner that returns false.
        TalEf::setCommandRunner([this](const std::string& list) {
            lists.push_back(list);
            if (onList) onList(list);
            return true;
        });
    }
    void TearDown() override {
        // The runner goes first, so that nothing released by the runtime reset below can call into
        // a fixture that is on its way out. The random source is global too and may have been
        // replaced by a test.
        TalEf::setCommandRunner(nullptr);
        rt::resetRandomSource();
        rt::Runtime::get().reset();
    }

    // An element made as the engine makes it: by name, added to the container on the stage.
    template <class T> std::shared_ptr<T> add(const std::string& name) {
        // A name that makes no element, or one of another class, is reported and gives null. The
        // test goes on after that, so T has to match the prefix of the name.
        auto el = std::dynamic_pointer_cast<T>(ElementFactory::make(name));
        EXPECT_TRUE(el) << name;
        if (el) popup->addChild(el);
        return el;
    }
    bool set(rt::DisplayObject& obj, const std::string& path, rt::Value v) { return rt::setPath(obj, path, v); }
    rt::Value get(rt::DisplayObject& obj, const std::string& path) {
        // A member that is missing or cannot be read gives an empty value, not a failure. Tests of
        // write-only attributes rely on this when they check that the result is no boolean or
        // number.
        auto v = rt::getPath(obj, path);
        return v ? *v : rt::Value();
    }
    // A tap as the headless driver makes one: down at the middle of the object, a frame, up.
    void tap(const rt::DisplayObject& obj) {
        // The point is worked out in stage coordinates before the press, and obj is not touched
        // afterwards, because the list run by the press may dispose the object. The object needs a
        // visible area, and nothing may lie over its middle.
        rt::Rect b = obj.getBounds(&rt::stage());
        double x = b.x + b.width / 2, y = b.y + b.height / 2;
        rt::stage().pointerMove(x, y);
        rt::stage().pointerDown(x, y);
        rt::Runtime::get().stepFrame();
        rt::stage().pointerUp(x, y);
    }
    static rt::DisplayObject& child(rt::DisplayObject& in, const std::string& path) {
        auto p = rt::resolvePath(in, path + ".x");
        EXPECT_TRUE(p) << path;
        return *p->object;
    }
    static rt::TextField& field(rt::DisplayObjectContainer* in, const std::string& name) {
        auto* tf = in ? in->child<rt::TextField>(name) : nullptr;
        EXPECT_TRUE(tf) << name;
        static rt::TextField none;
        return tf ? *tf : none;
    }

    std::shared_ptr<TalPopup> popup;
    std::vector<std::string> lists;
    std::function<void(const std::string&)> onList;
};

// ---- Making elements ---------------------------------------------------------------------------------

TEST_F(PopupElements, ThePrefixOfTheNameChoosesTheClassAndTheNameIsTheInstanceName) {
    // The prefix ends at the first underscore, so txt_title_2 is still a text, and a name without
    // any underscore is all prefix. The prefix must match whole and in its letter case: picture_x
    // does not count as pic, Txt_a does not count as txt, and _txt has an empty prefix.
    struct Row {
        const char* name;
        const char* className;  // "" for none
    };
    const Row rows[] = {
        {"ctrl_poll", "TalEf"},         {"pic_bg", "TalPicture"},        {"vec_panel", "TalVector"},
        {"txt_title_2", "TalText"},     {"btn_ok", "TalButton"},         {"scroll_year", "TalScroll"},
        {"prtask_math", "TalParentsTask"}, {"agebtns9_age", "TalAge9Btn"}, {"agebtns20_age", "TalAge20Btn"},
        {"txt", "TalText"},             {"agebtns", ""},                 {"picture_x", ""},
        {"", ""},                       {"_txt", ""},                    {"Txt_a", ""},
    };
    for (const Row& r : rows) {
        auto el = ElementFactory::make(r.name);
        EXPECT_EQ(ElementFactory::classOf(ElementFactory::prefixOf(r.name)), r.className) << r.name;
        // A prefix without a class must make no element at all, so there is nothing further to
        // check for such a row.
        if (!*r.className) {
            EXPECT_FALSE(el) << r.name;
            continue;
        }
        ASSERT_TRUE(el) << r.name;
        EXPECT_EQ(el->name, r.name);
        EXPECT_EQ(rt::PropertyTable::of(*el).className(), r.className);
    }
}

TEST_F(PopupElements, EachClassNamesExactlyItsOwnAttributes) {
    // Own members beyond TalEf's; TalEf's beyond the display properties.
    auto own = [](const rt::PropertyTable& t, const rt::PropertyTable& base) {
        std::vector<std::string> out;
        // A member is counted as own if the base lacks it or finds a different entry for it. So
        // the width that TalPicture overrides is listed, while the x it takes over unchanged from
        // TalEf is not.
        for (auto& n : t.memberNames())
            if (!base.find(n) || t.find(n) != base.find(n)) out.push_back(n);
        return out;
    };
    using V = std::vector<std::string>;
    const auto& ef = TalEf::properties();
    // The temporary clip is gone after this statement, but the table belongs to the class and
    // stays, which is why its address can be compared with the base of TalEf's table.
    const auto& clip = rt::PropertyTable::of(rt::MovieClip());
    EXPECT_EQ(ef.base(), &clip);
    EXPECT_EQ(own(ef, clip),
              (V{"clicked", "height", "onEf", "onPress", "onStart", "scaleX", "scaleY", "width", "x", "y"}));
    EXPECT_EQ(own(TalPicture::properties(), ef), (V{"color", "defPic", "height", "scale", "width"}));
    EXPECT_EQ(own(TalVector::properties(), ef), (V{"color", "defPic", "height", "scale", "width"}));
    EXPECT_EQ(own(TalText::properties(), ef),
              (V{"align", "color", "font", "height", "text", "textColor", "textSize", "width"}));
    EXPECT_EQ(own(TalButton::properties(), ef), (V{"color", "text", "textColor", "textSize"}));
    EXPECT_EQ(own(TalScroll::properties(), ef), (V{"ageAdult", "mc", "userAge", "yearMoved", "yearUser"}));
    EXPECT_EQ(own(TalAge9Btn::properties(), ef), (V{"ageAdult", "correctValue", "mc", "userAge"}));
    EXPECT_EQ(own(TalAge20Btn::properties(), ef), (V{"ageAdult", "correctValue", "mc", "userAge"}));
    EXPECT_EQ(own(TalParentsTask::properties(), ef), (V{"errorK", "errorMax", "mc", "result", "state", "version"}));
    EXPECT_TRUE(own(TalPopup::properties(), clip).empty());
}

// ---- Hooks and presses ----------------------------------------------------------------------------------

TEST_F(PopupElements, HooksGoToTheEngineAndAPressSetsClickedBeforeItsList) {
    auto el = add<TalPicture>("pic_face");
    // The picture gives the element an area; without one, tap would have no place to press.
    ASSERT_TRUE(set(*el, "defPic", "BmpBgDark"));
    bool clickedWhenRun = false;
    // Notes the flag while a list is running. Reading it after the tap could not show whether
    // clicked was set before the list or after it.
    onList = [&](const std::string&) { clickedWhenRun = el->clicked; };

    ASSERT_TRUE(set(*el, "onStart", "int_a=1;"));
    EXPECT_EQ(lists, std::vector<std::string>{"int_a=1;"});
    EXPECT_FALSE(el->clicked);
    EXPECT_FALSE(get(*el, "onStart").isBool());  // write-only: no value read

    ASSERT_TRUE(set(*el, "onPress", "int_b=2;"));
    // The element just stores this list and gives it back. Each tap below steps a frame, and still
    // the text does not turn up among the lists that were run, since running onEf is left to the
    // engine's frame pass.
    ASSERT_TRUE(set(*el, "onEf", "if(int_b==2)[goto=game;];"));
    EXPECT_EQ(get(*el, "onEf").toString(), "if(int_b==2)[goto=game;];");
    tap(*el);
    tap(*el);
    EXPECT_TRUE(el->clicked);
    EXPECT_TRUE(get(*el, "clicked").toBoolean());
    EXPECT_TRUE(clickedWhenRun);
    EXPECT_EQ(lists, (std::vector<std::string>{"int_a=1;", "int_b=2;", "int_b=2;"}));
    EXPECT_FALSE(set(*el, "clicked", false));  // it never turns back
}

TEST_F(PopupElements, AFailingOnStartListFailsItsAttribute) {
    auto el = add<TalEf>("ctrl_x");
    // Replaces the recorder for this test. The result of the list becomes the result of setting
    // the attribute, which is how a broken onStart reaches the code that applies attributes.
    TalEf::setCommandRunner([](const std::string&) { return false; });
    EXPECT_FALSE(set(*el, "onStart", "if(a==b)[goto=x;"));
}

TEST_F(PopupElements, NumbersThatAreNotFiniteAreRefusedAndSizesAndScalesAreClamped) {
    auto pic = add<TalPicture>("pic_a");
    set(*pic, "defPic", "BmpBtnHoney");
    auto txt = add<TalText>("txt_a");
    auto btn = add<TalButton>("btn_a");
    // Three classes are tried because their sizes work differently: the picture and the text have
    // their own width and height, while the button uses those of TalEf.
    for (rt::DisplayObject* el : {static_cast<rt::DisplayObject*>(pic.get()), static_cast<rt::DisplayObject*>(txt.get()),
                                  static_cast<rt::DisplayObject*>(btn.get())}) {
        for (const char* member : {"x", "y", "width", "height", "scaleX", "scaleY"}) {
            double before = get(*el, member).toNumber();
            // The texts cover no number at all, a number with something after it, and both
            // infinities. Each must fail and leave the old value in place, unlike numbers that are
            // merely too large, which are accepted and clamped.
            for (const char* bad : {"abc", "1x", "Infinity", "-Infinity"}) {
                EXPECT_FALSE(set(*el, member, bad)) << el->name << "." << member << " = " << bad;
                EXPECT_EQ(get(*el, member).toNumber(), before) << el->name << "." << member;
            }
        }
        // The limit works in both directions and keeps the sign, so a mirrored element stays
        // mirrored: -1e9 becomes -MAX_SCALE.
        EXPECT_TRUE(set(*el, "scaleX", "1e9"));
        EXPECT_EQ(el->scaleX(), TalEf::MAX_SCALE);
        EXPECT_TRUE(set(*el, "scaleX", "-1e9"));
        EXPECT_EQ(el->scaleX(), -TalEf::MAX_SCALE);
        EXPECT_TRUE(set(*el, "x", "1e300"));
        EXPECT_EQ(el->x(), TalEf::MAX_OFFSET);
        EXPECT_TRUE(set(*el, "scaleX", "1"));
    }
    EXPECT_TRUE(set(*pic, "width", "1e12"));
    EXPECT_DOUBLE_EQ(get(*pic, "width").toNumber(), TalEf::MAX_EXTENT);
    // A negative size is accepted and becomes 0, whereas a scale may be negative.
    EXPECT_TRUE(set(*pic, "height", "-5"));
    EXPECT_DOUBLE_EQ(get(*pic, "height").toNumber(), 0);
    EXPECT_FALSE(set(*pic, "scale", "NaN"));
    EXPECT_TRUE(set(*pic, "scale", "500"));
    EXPECT_EQ(pic->scaleY(), TalEf::MAX_SCALE);
    EXPECT_TRUE(set(*txt, "width", "1e12"));
    EXPECT_DOUBLE_EQ(txt->tf().boxWidth(), TalEf::MAX_EXTENT);
    EXPECT_FALSE(set(*txt, "textSize", "abc"));
    EXPECT_TRUE(set(*txt, "textSize", "100000"));
    EXPECT_EQ(get(*txt, "textSize").toNumber(), TalText::MAX_SIZE);
    EXPECT_TRUE(set(*txt, "textSize", "-3"));
    EXPECT_EQ(get(*txt, "textSize").toNumber(), TalText::MIN_SIZE);
    EXPECT_FALSE(set(*txt, "textColor", "abc"));
    EXPECT_FALSE(set(*btn, "textSize", "abc"));
}

// ---- Tints ----------------------------------------------------------------------------------------

TEST_F(PopupElements, TintTextsGiveTheMultipliersOfTheirChannels) {
    struct Row {
        const char* text;
        double r, g, b;
    };
    // Each channel is divided by 255 and rounded to hundredths: in 0xFF9715 the green 0x97 is 151
    // / 255 = 0.592, so 0.59, and the blue 0x15 is 21 / 255 = 0.082, so 0.08. Digits without 0x or
    // # that are no decimal number give 0, which is black. Bits above the lowest 24 are ignored,
    // so 0x1FF0000 is plain red, and -1 has every channel full.
    const Row rows[] = {
        {"0xFF9715", 1.0, 0.59, 0.08}, {"#FF9715", 1.0, 0.59, 0.08}, {"FF9715", 0, 0, 0},
        {"0xFFFFFF", 1, 1, 1},         {"#ffffff", 1, 1, 1},         {"16777215", 1, 1, 1},
        {"0x000000", 0, 0, 0},         {"abc", 0, 0, 0},             {"", 0, 0, 0},
        {"#", 0, 0, 0},                {"0x808080", 0.5, 0.5, 0.5},  {"0x7F0180", 0.5, 0, 0.5},
        {"-1", 1, 1, 1},               {" 0x00FF00 ", 0, 1, 0},      {"0x1FF0000", 1, 0, 0},
    };
    auto pic = add<TalPicture>("pic_t");
    auto vec = add<TalVector>("vec_t");
    auto btn = add<TalButton>("btn_t");
    for (const Row& r : rows) {
        for (rt::DisplayObject* el : {static_cast<rt::DisplayObject*>(pic.get()), static_cast<rt::DisplayObject*>(vec.get())}) {
            // Offsets and alpha stay as they are.
            rt::ColorTransform start;
            // Values that a new transform does not have, so that a tint which replaced the whole
            // transform, and not just its three multipliers, would be noticed.
            start.alphaMultiplier = 0.5;
            start.redOffset = 7;
            el->setColorTransform(start);
            ASSERT_TRUE(set(*el, "color", r.text));
            const rt::ColorTransform& ct = el->colorTransform();
            EXPECT_DOUBLE_EQ(ct.redMultiplier, r.r) << r.text;
            EXPECT_DOUBLE_EQ(ct.greenMultiplier, r.g) << r.text;
            EXPECT_DOUBLE_EQ(ct.blueMultiplier, r.b) << r.text;
            EXPECT_EQ(ct.alphaMultiplier, 0.5);
            EXPECT_EQ(ct.redOffset, 7);
        }
        ASSERT_TRUE(set(*btn, "color", r.text));
        EXPECT_DOUBLE_EQ(btn->bg().colorTransform().greenMultiplier, r.g) << r.text;
        EXPECT_TRUE(btn->colorTransform().isIdentity());  // the background only, not the label
    }
    // Halves round up, in whole hundredths: channel 128 is 50.196 hundredths, 192 is 75.29.
    EXPECT_DOUBLE_EQ(GM::colorHex(128), 0.5);
    EXPECT_DOUBLE_EQ(GM::colorHex(192), 0.75);
    EXPECT_DOUBLE_EQ(GM::colorHex(255), 1);
    // Splits the number by bytes, from the highest of the three down: 0x12 is red, 0x34 green and
    // 0x56 blue.
    EXPECT_EQ(GM::HEXtoRGB(0x123456), (GM::RGB{0x12, 0x34, 0x56}));
}

// ---- Pictures ---------------------------------------------------------------------------------------

TEST_F(PopupElements, PicturesTakeTheNamedBitmapsAndKeepWantedSizesForLaterPictures) {
    auto& base = TalPicBase::INS();
    for (const char* name : library::POPUP_BITMAPS) {
        ASSERT_TRUE(base.getPic(name)) << name;
        EXPECT_EQ(base.getPic(name), base.getPic(name));  // one shared bitmap
    }
    // Bitmaps and vector pictures have separate sets of names; asking one lookup for a name of the
    // other kind gives nothing.
    EXPECT_FALSE(base.getPic("VecBgHoney"));
    EXPECT_FALSE(base.getVec("BmpBgDark"));
    ASSERT_TRUE(base.getVec("VecBgBlue"));
    EXPECT_NE(base.getVec("VecBgBlue"), base.getVec("VecBgBlue"));  // made anew

    auto pic = add<TalPicture>("pic_bg");
    EXPECT_EQ(get(*pic, "width").toNumber(), 0);
    // An unknown picture name is no failure of the attribute. The element just stays empty, so the
    // return value cannot tell a wrong name from a right one.
    ASSERT_TRUE(set(*pic, "defPic", "NoSuchPicture"));
    EXPECT_FALSE(pic->bmp().bitmapData);
    // The width is set while no picture is there. It has to be remembered and applied once defPic
    // brings one; the height was not asked for, so the picture keeps its natural height.
    ASSERT_TRUE(set(*pic, "width", "300"));
    ASSERT_TRUE(set(*pic, "defPic", "BmpBgHoney"));
    EXPECT_EQ(pic->bmp().bitmapData, base.getPic("BmpBgHoney"));
    EXPECT_DOUBLE_EQ(get(*pic, "width").toNumber(), 300);
    const double naturalH = base.getPic("BmpBgHoney")->height();
    EXPECT_DOUBLE_EQ(get(*pic, "height").toNumber(), naturalH);
    ASSERT_TRUE(set(*pic, "height", "120"));
    // A different picture takes over both wanted sizes, 300 by 120, whatever its own size is.
    ASSERT_TRUE(set(*pic, "defPic", "BmpFlagUp"));
    EXPECT_DOUBLE_EQ(get(*pic, "width").toNumber(), 300);
    EXPECT_DOUBLE_EQ(get(*pic, "height").toNumber(), 120);
    // A wanted 0 applies to the picture shown but counts as unset for later ones.
    ASSERT_TRUE(set(*pic, "width", "0"));
    EXPECT_DOUBLE_EQ(get(*pic, "width").toNumber(), 0);
    // The wanted width 0 counts as unset, so the new picture is not fitted to any width. The
    // horizontal scale is still 0 from the call before, and so the width still reads 0.
    ASSERT_TRUE(set(*pic, "defPic", "BmpBgDark"));
    EXPECT_DOUBLE_EQ(get(*pic, "width").toNumber(), 0);  // the scale stays as it was
    ASSERT_TRUE(set(*pic, "scale", "0.5"));
    EXPECT_EQ(pic->scaleX(), 0.5);
    EXPECT_EQ(pic->scaleY(), 0.5);
    EXPECT_FALSE(get(*pic, "scale").isNumber());  // write-only

    pic->dispose();
    EXPECT_FALSE(pic->bmp().bitmapData);
    ASSERT_TRUE(set(*pic, "defPic", "BmpBgHoney"));
    EXPECT_FALSE(pic->bmp().bitmapData);  // a disposed picture stays empty
}

TEST_F(PopupElements, VectorPicturesAreMadeAnewAndReportNoSizeWithoutAClip) {
    auto vec = add<TalVector>("vec_bg");
    // Accepted and remembered although there is no clip yet. Until there is one the width reads 0,
    // and with the first real clip it becomes 480.
    ASSERT_TRUE(set(*vec, "width", "480"));
    ASSERT_TRUE(set(*vec, "defPic", "BmpBgHoney"));  // a bitmap name is no vector picture
    EXPECT_EQ(vec->mc(), nullptr);
    EXPECT_EQ(get(*vec, "width").toNumber(), 0);
    EXPECT_EQ(get(*vec, "height").toNumber(), 0);
    ASSERT_TRUE(set(*vec, "defPic", "VecBgHoney"));
    ASSERT_NE(vec->mc(), nullptr);
    EXPECT_DOUBLE_EQ(get(*vec, "width").toNumber(), 480);
    ASSERT_TRUE(set(*vec, "defPic", "VecBgBlue"));
    // The new clip must take the place of the old one. If clips were added on top, the older one
    // would still show and would count towards the element's size.
    EXPECT_EQ(vec->numChildren(), 1);  // the old clip is gone
    EXPECT_EQ(vec->mc()->symbolName(), "VecBgBlue");
    EXPECT_DOUBLE_EQ(get(*vec, "width").toNumber(), 480);
    vec->dispose();
    EXPECT_EQ(vec->numChildren(), 0);
    EXPECT_EQ(get(*vec, "width").toNumber(), 0);
}

// ---- Texts and links ----------------------------------------------------------------------------------

TEST_F(PopupElements, LinkTextsAreCutWithinTheirBoundsWhateverTheyHold) {
    struct Row {
        std::string text;
        std::optional<std::string> shown;  // none: no link, shown as given
        // Both positions index the shown text, and the end is one past the label. They count
        // UTF-16 units, not bytes: in the emoji row the emoji takes 2 and the blank 1, so the
        // label begins at 3 and its three letters end at 6, where bytes would give 5 and 10.
        int labelBegin = 0, labelEnd = 0;
        std::optional<unsigned> color = std::nullopt;
        bool underline = false;
        std::optional<int> size = std::nullopt;
        std::optional<std::string> onPress = std::nullopt;
    };
    // Attributes are searched in the whole text, not just inside the tag, so color=0x1 after the
    // link still colours it. A colour takes the next eight characters, a size drops its fraction
    // and stops at 400, and a list ends at the first closing bracket, which cuts a nested one
    // short. The row with the zero byte gives its length, 14, because the literal would otherwise
    // end at that byte.
    const std::vector<Row> rows = {
        {"plain text", std::nullopt},
        {"Read <a color=0xFF9715 underline=1 onPress=[goto=privacy;]>our policy</a> now.", "Read our policy now.", 5, 15,
         0xFF9715u, true, std::nullopt, "goto=privacy;"},
        {"<a>x</a>", "x", 0, 1},
        {"no gt <a href", std::nullopt},
        {"no close <a>label", std::nullopt},
        {"close first </a> then <a>b", std::nullopt},
        {"<a></a>", "", 0, 0},
        {"<a<a>>x</a>", ">x", 0, 2},
        {"short <a color=0xF>x</a>", "short x", 6, 7, 0u},  // "0xF>x</a" is no number
        {"<a>x</a>color=0x1", "xcolor=0x1", 0, 1, 1u},
        {"<a>x</a>color=", "xcolor=", 0, 1, 0u},
        {"<a>x</a>underline=", "xunderline=", 0, 1},
        {"<a underline=2>x</a>", "x", 0, 1},
        {"<a textSize=48.9>x</a>", "x", 0, 1, std::nullopt, false, 48},
        {"<a textSize=.>x</a>", "x", 0, 1},
        {"<a textSize=>x</a>", "x", 0, 1},
        {"<a textSize=99999999999999999999>x</a>", "x", 0, 1, std::nullopt, false, 400},
        {"<a onPress=[goto=a;>x</a>", "x", 0, 1},  // unclosed list: no list
        {"<a onPress=[]>x</a>", "x", 0, 1},
        {"<a>x</a> onPress=[", "x onPress=[", 0, 1},
        {"<a onPress=[if(a==1)[goto=b;];]>x</a>", "x", 0, 1, std::nullopt, false, std::nullopt, "if(a==1)[goto=b;"},
        {"\xF0\x9F\x98\x80 <a>\xC3\xA9t\xC3\xA9</a>", "\xF0\x9F\x98\x80 \xC3\xA9t\xC3\xA9", 3, 6},
        {std::string("bad \xFF <a>x</a>"), "bad \xEF\xBF\xBD x", 6, 7},
        {std::string("nul \0 <a>x</a>", 14), "nul \xEF\xBF\xBD x", 6, 7},
    };
    for (const Row& r : rows) {
        auto link = TalText::parseLink(r.text);
        // An ASSERT, since the lines below read the link whenever the row expects one.
        ASSERT_EQ(link.has_value(), r.shown.has_value()) << r.text;
        if (!link) continue;
        EXPECT_EQ(link->shown, *r.shown) << r.text;
        EXPECT_EQ(link->labelBegin, r.labelBegin) << r.text;
        EXPECT_EQ(link->labelEnd, r.labelEnd) << r.text;
        EXPECT_EQ(link->color, r.color) << r.text;
        EXPECT_EQ(link->underline, r.underline) << r.text;
        EXPECT_EQ(link->size, r.size) << r.text;
        EXPECT_EQ(link->onPress, r.onPress) << r.text;
    }
    // Every text of the table also sets as an attribute, and the field shows a text.
    auto txt = add<TalText>("txt_any");
    for (const Row& r : rows) {
        ASSERT_TRUE(set(*txt, "text", rt::Value(r.text))) << r.text;
        // A text without a complete link is shown exactly as given, with its tags visible.
        EXPECT_EQ(txt->tf().text(), r.shown ? *r.shown : r.text);
    }
}

TEST_F(PopupElements, ALinkIsFormattedAndAnInvisibleButtonOverItsLabelRunsItsList) {
    auto txt = add<TalText>("txt_link");
    // Moved away from the corner so that positions inside the element differ from stage positions;
    // a mix-up of the two would show in the button bounds below.
    txt->setPosition(100, 100);
    ASSERT_TRUE(set(*txt, "width", "900"));
    ASSERT_TRUE(set(*txt, "height", "80"));
    ASSERT_TRUE(set(*txt, "textSize", "30"));
    ASSERT_TRUE(set(*txt, "color", "0x333333"));
    ASSERT_TRUE(set(*txt, "onPress", "int_text=1;"));
    const std::string text = "Please read <a color=0xFF9715 underline=1 onPress=[goto=privacy;]>the privacy policy</a> first.";
    ASSERT_TRUE(set(*txt, "text", rt::Value(text)));
    EXPECT_EQ(get(*txt, "text").toString(), text);
    const rt::TextField& tf = txt->tf();
    EXPECT_EQ(tf.text(), "Please read the privacy policy first.");
    // "Please read " has 12 characters and the label 18, so the label covers 12 up to, but not
    // including, 30.
    const int b = 12, e = 30;  // "the privacy policy"
    rt::TextFormat label = tf.getTextFormat(b, e);
    EXPECT_EQ(label.color, 0xFF9715u);
    EXPECT_EQ(label.underline, true);
    EXPECT_EQ(label.size, 30);
    EXPECT_EQ(tf.getTextFormat(0, b).color, 0x333333u);
    EXPECT_NE(tf.getTextFormat(0, b).underline, true);
    EXPECT_EQ(tf.getTextFormat(0, b).bold, true);

    TalButton* btn = txt->btn();
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->name, "btn");
    // With alpha 0 the button cannot be seen but still takes the pointer, as the tap on it below
    // shows.
    EXPECT_EQ(btn->alpha(), 0);
    EXPECT_EQ(btn->parent(), txt.get());
    EXPECT_EQ(txt->getChildIndex(btn), txt->numChildren() - 1);  // above the field
    // The label's width is the distance from its first character to the one after it. This holds
    // because the field is 900 wide and the whole sentence stays on one line.
    auto first = tf.getCharBoundaries(b), after = tf.getCharBoundaries(e);
    ASSERT_TRUE(first && after);
    rt::Rect r = btn->getBounds(txt.get());
    EXPECT_NEAR(r.x, first->x, 0.01);
    EXPECT_NEAR(r.y, first->y, 0.01);
    EXPECT_NEAR(r.width, after->x - first->x, 0.01);
    EXPECT_NEAR(r.height, after->height, 0.01);

    // The link's list, then the element's own press.
    tap(*btn);
    EXPECT_EQ(lists, (std::vector<std::string>{"goto=privacy;", "int_text=1;"}));
    EXPECT_TRUE(txt->clicked);
    // Emptied so that the next press is judged alone. The element stands at 100, 100, so the stage
    // point 110, 120 is 10 right and 20 down inside it, on the words before the link.
    lists.clear();
    // A press beside the link is the element's only.
    rt::stage().pointerDown(110, 120);
    rt::stage().pointerUp(110, 120);
    EXPECT_EQ(lists, std::vector<std::string>{"int_text=1;"});

    // Format attributes after the text recolour the label too; the underline stays.
    ASSERT_TRUE(set(*txt, "color", "0x0000FF"));
    EXPECT_EQ(tf.getTextFormat(b, e).color, 0x0000FFu);
    EXPECT_EQ(tf.getTextFormat(b, e).underline, true);
    // The two attributes set the same colour but read back differently: color gives the text it
    // was set with, textColor gives the number.
    EXPECT_EQ(get(*txt, "color").toString(), "0x0000FF");
    ASSERT_TRUE(set(*txt, "textColor", "0x00FF00"));
    EXPECT_EQ(tf.getTextFormat(0, tf.length()).color, 0x00FF00u);
    EXPECT_EQ(get(*txt, "textColor").toNumber(), 0x00FF00);

    // A later text without a link keeps the button; the old label's format is gone.
    ASSERT_TRUE(set(*txt, "text", "Please read the privacy policy first."));
    // The button made for the earlier link is kept as the same object, so its presence does not
    // mean that the current text has a link.
    EXPECT_EQ(txt->btn(), btn);
    EXPECT_NE(tf.getTextFormat(b, e).underline, true);
}

TEST_F(PopupElements, ALinkWithoutListIsOnlyFormattedAndALinkEndingTheTextIsCovered) {
    auto txt = add<TalText>("txt_a");
    ASSERT_TRUE(set(*txt, "width", "600"));
    ASSERT_TRUE(set(*txt, "text", "see <a color=0xFF0000>here</a>"));
    // A button is made just for a link that carries a command list; colour and underline alone
    // need none.
    EXPECT_EQ(txt->btn(), nullptr);
    EXPECT_EQ(txt->tf().getTextFormat(4, 8).color, 0xFF0000u);
    EXPECT_EQ(txt->tf().getTextFormat(0, 4).color.value_or(0), 0u);  // the element's colour: none, black

    ASSERT_TRUE(set(*txt, "text", "see <a onPress=[int_x=1;]>here</a>"));
    ASSERT_NE(txt->btn(), nullptr);
    // The label "here" covers 4 to 8 and ends the text, so there is no character after it to
    // measure to. The right edge of the last letter, number 7, is used in its place.
    auto first = txt->tf().getCharBoundaries(4), last = txt->tf().getCharBoundaries(7);
    rt::Rect r = txt->btn()->getBounds(txt.get());
    EXPECT_NEAR(r.width, last->x + last->width - first->x, 0.01);
    EXPECT_NEAR(r.height, last->height, 0.01);
}

TEST_F(PopupElements, ATextIsNoPointerTargetSoAPressReachesItsElement) {
    auto txt = add<TalText>("txt_body");
    ASSERT_TRUE(set(*txt, "text", "Hello"));
    // The press must land on the element, whose own handler sets clicked and runs its list. If the
    // field took the pointer, the target below would be the field.
    EXPECT_FALSE(txt->tf().selectable);
    EXPECT_EQ(rt::stage().pointerTargetAt(20, 20), txt.get());
}

// ---- Buttons --------------------------------------------------------------------------------------

TEST_F(PopupElements, ANewButtonShowsAcceptCentredOnTheHoneyBackground) {
    auto btn = add<TalButton>("btn_ok");
    TalPicture& bg = btn->bg();
    TalText& label = btn->label();
    EXPECT_EQ(bg.bmp().bitmapData, TalPicBase::INS().getPic("BmpBtnHoney"));
    EXPECT_EQ(label.tf().text(), "Accept");
    EXPECT_EQ(label.textSize(), TalButton::DFL_SIZE);
    EXPECT_EQ(label.tf().getTextFormat().color, 0u);
    EXPECT_EQ(label.tf().getTextFormat().align, "center");
    // The label takes nine tenths of the background's width and is centred in both directions. On
    // a background 400 wide it would be 360 wide and start at 20.
    const double bw = bg.picWidth(), bh = bg.picHeight();
    EXPECT_DOUBLE_EQ(label.tf().width(), 0.9 * bw);
    EXPECT_DOUBLE_EQ(label.tf().height(), 46);
    EXPECT_DOUBLE_EQ(label.x(), (bw - 0.9 * bw) / 2);
    EXPECT_DOUBLE_EQ(label.y(), (bh - 46) / 2);
    EXPECT_EQ(btn->getChildIndex(&label), btn->getChildIndex(&bg) + 1);

    ASSERT_TRUE(set(*btn, "textSize", "24"));
    EXPECT_EQ(label.textSize(), 24);
    // A new size lays the label out again by its own rule: at 24 the box is 34 high, and it sits 2
    // higher than exact centring would put it, since 3 + (bh - 34 - 10) / 2 equals (bh - 34) / 2 -
    // 2.
    EXPECT_DOUBLE_EQ(label.tf().height(), 34);
    EXPECT_DOUBLE_EQ(label.y(), 3 + (bh - 34 - 10) / 2);
    ASSERT_TRUE(set(*btn, "text", "Yes, I agree"));
    ASSERT_TRUE(set(*btn, "textColor", "0xFFFFFF"));
    EXPECT_EQ(label.tf().text(), "Yes, I agree");
    EXPECT_EQ(label.tf().getTextFormat().color, 0xFFFFFFu);
    ASSERT_TRUE(set(*btn, "width", "400"));
    // The width is reached by scaling the button, so it is compared with a small tolerance.
    EXPECT_NEAR(btn->width(), 400, 1e-9);
    // Its parts are reached by path.
    EXPECT_EQ(get(*btn, "txt.text").toString(), "Yes, I agree");

    ASSERT_TRUE(set(*btn, "onPress", "int_ok=1;"));
    tap(*btn);
    EXPECT_TRUE(btn->clicked);
    tap(*btn);
    EXPECT_TRUE(btn->clicked);
    // The list runs on each press; clicked being true already does not hold it back.
    EXPECT_EQ(lists, (std::vector<std::string>{"int_ok=1;", "int_ok=1;"}));
}

// ---- Disposal ------------------------------------------------------------------------------------

TEST_F(PopupElements, DisposedElementsNoLongerReactAndTheEmptiedContainerIsEmpty) {
    auto btn = add<TalButton>("btn_a");
    auto txt = add<TalText>("txt_a");
    set(*btn, "onPress", "int_a=1;");
    set(*txt, "onPress", "int_t=1;");
    set(*txt, "text", "x <a onPress=[int_link=1;]>link</a>");
    ASSERT_NE(txt->btn(), nullptr);
    // The order the engine's goto uses as well: first each element, then the container. Disposing
    // the container takes the elements off it, while the test's own pointers keep them alive for
    // the checks below.
    btn->dispose();
    txt->dispose();
    popup->dispose();
    EXPECT_EQ(popup->numChildren(), 0);
    EXPECT_TRUE(btn->disposed());
    // The text element disposes its link button with itself but still holds it, which is what lets
    // this test ask for the button and tap it afterwards.
    EXPECT_TRUE(txt->btn()->disposed());
    EXPECT_EQ(btn->numChildren(), 0);
    // Pressing the text anyway (put back on the stage), on its body and on its link, does nothing.
    rt::stage().addChild(txt);
    tap(*txt);
    tap(*txt->btn());
    EXPECT_FALSE(txt->clicked);
    EXPECT_TRUE(lists.empty());
    // Setting attributes on a disposed element still reports success, so a list of attributes
    // being applied is not broken off when one of them disposed the element.
    ASSERT_TRUE(set(*txt, "onStart", "int_b=1;"));  // accepted, nothing runs
    ASSERT_TRUE(set(*txt, "text", "<a onPress=[int_c=1;]>again</a>"));
    EXPECT_TRUE(lists.empty());
}

TEST_F(PopupElements, APressWhoseListRebuildsThePopupLeavesEveryElementSafe) {
    // The engine's goto: dispose every element, empty the container, make new ones. The
    // pressed element and its ancestors must survive their handlers.
    std::vector<std::weak_ptr<TalEf>> gone;
    std::vector<std::shared_ptr<TalEf>> table;
    auto rebuild = [&] {
        for (auto& el : table) {
            gone.push_back(el);
            el->dispose();
        }
        // The table and the container both drop their hold here, in the middle of the press. From
        // this point on, the pressed element lives just as long as the event handling itself holds
        // it.
        table.clear();
        popup->dispose();
        auto again = ElementFactory::make("btn_again");
        popup->addChild(again);
        table.push_back(again);
    };
    auto btn = add<TalButton>("btn_go");
    auto txt = add<TalText>("txt_go");
    auto scroll = add<TalScroll>("scroll_go");
    table = {btn, txt, scroll};
    set(*btn, "onPress", "goto=next;");
    set(*txt, "text", "<a onPress=[goto=next;]>go</a>");
    // Any other list is recorded without a rebuild. The element's own press could add one, and the
    // check after the tap shows that it does not.
    onList = [&](const std::string& l) {
        if (l == "goto=next;") rebuild();
    };
    TalButton* link = txt->btn();
    // The test lets go of these two, so that no pointer of its own keeps them alive during the
    // tap. btn stays held until later to cover an element that outlives the rebuild.
    txt.reset();
    scroll.reset();
    tap(*link);  // the link's list rebuilds; the text element's press then finds it disposed
    EXPECT_EQ(lists, std::vector<std::string>{"goto=next;"});
    for (auto& w : gone) EXPECT_TRUE(w.expired() || w.lock()->disposed());
    ASSERT_EQ(popup->numChildren(), 1);
    EXPECT_EQ(popup->getChildAt(0)->name, "btn_again");
    btn.reset();
    // Two frames give delayed releases time to happen. A frame listener left behind by the
    // scroller would be called here on a disposed object.
    rt::Runtime::get().stepFrames(2);  // the disposed scroller's frame step is gone too
    for (auto& w : gone) EXPECT_TRUE(w.expired());
}

TEST_F(PopupElements, AnOnStartThatDisposesItsOwnElementEndsSafely) {
    auto el = add<TalText>("txt_self");
    // A plain pointer to make the call with. The element is destroyed by the time the call has
    // returned, so raw must not be used after it.
    TalText* raw = el.get();
    onList = [&](const std::string&) {
        raw->dispose();
        popup->dispose();
    };
    std::weak_ptr<TalText> weak = el;
    el.reset();  // only the container holds it now
    ASSERT_TRUE(set(*raw, "onStart", "goto=self;"));
    // No frame is stepped here: the element must survive its own onStart, but be gone as soon as
    // setting the attribute is over.
    EXPECT_TRUE(weak.expired());
}

// ---- The birth-year scroller --------------------------------------------------------------------------

class Scroller : public PopupElements {
protected:
    void SetUp() override {
        PopupElements::SetUp();
        scroll = add<TalScroll>("scroll_year");
        // Taken from the class under test, so that the expected years follow the clock and do not
        // go stale.
        year = TalScroll::currentYear();
    }
    std::string lines() { return field(scroll->mc.get(), "txt").text(); }
    rt::DisplayObject& up() { return *scroll->mc->getChildByName("btnUp"); }
    rt::DisplayObject& down() { return *scroll->mc->getChildByName("btnDown"); }
    // Works like tap, but with a chosen number of frames between press and release. The press
    // itself already makes one step, before any frame has passed.
    void hold(rt::DisplayObject& b, int frames) {
        rt::Rect r = b.getBounds(&rt::stage());
        rt::stage().pointerMove(r.x + r.width / 2, r.y + r.height / 2);
        rt::stage().pointerDown(r.x + r.width / 2, r.y + r.height / 2);
        rt::Runtime::get().stepFrames(frames);
        rt::stage().pointerUp(r.x + r.width / 2, r.y + r.height / 2);
    }
    std::shared_ptr<TalScroll> scroll;
    int year = 0;
};

TEST_F(Scroller, FirstShowsTheAdultYearAboveDashesAndItsFirstEarlierStepSelectsIt) {
    ASSERT_TRUE(scroll->mc);
    // The middle line is the chosen year, and dashes stand there while none is chosen. If the
    // current year were 2024, the lines would be 2006, dashes and 2007, and the age would read 18
    // already.
    EXPECT_EQ(lines(), std::to_string(year - 18) + "\n---\n" + std::to_string(year - 17) + "\n");
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 18);
    EXPECT_FALSE(get(*scroll, "yearMoved").toBoolean());
    tap(up());
    EXPECT_TRUE(get(*scroll, "yearMoved").toBoolean());
    // The first step up turns the dashes into the year shown above them and leaves the age at 18.
    // With 2024 again, the lines become 2005, 2006 and 2007; the second step then gives 19.
    EXPECT_EQ(get(*scroll, "yearUser").toInt32(), year - 18);
    EXPECT_EQ(lines(), std::to_string(year - 19) + "\n" + std::to_string(year - 18) + "\n" + std::to_string(year - 17) + "\n");
    EXPECT_EQ(scroll->mode(), TalScroll::Mode::Idle);
    tap(up());
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 19);
}

TEST_F(Scroller, HoldingAButtonRepeatsItsStepEveryEighthFrame) {
    // The press selects 18, frame 8 makes it 19 and frame 16 makes it 20.
    hold(up(), 16);  // the press's own step (selecting), then two more
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 20);
    rt::Runtime::get().stepFrames(20);  // released: no more steps
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 20);
    // Seven frames are one short of a repeat, so just the press counts and 20 becomes 19. With
    // eight frames below, the press and one repeat take 19 down to 17.
    hold(down(), 7);
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 19);
    hold(down(), 8);
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 17);
}

TEST_F(Scroller, NoYearIsLaterThanTheCurrentOne) {
    // The press and 25 repeats make 26 steps, well beyond the 18 years between the start and the
    // current year, so it must be the limit that stops them. The line under the current year then
    // stays empty.
    hold(down(), 8 * 25);
    EXPECT_EQ(get(*scroll, "yearUser").toInt32(), year);
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 0);
    EXPECT_EQ(lines(), std::to_string(year - 1) + "\n" + std::to_string(year) + "\n\n");
    tap(down());
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 0);
}

TEST_F(Scroller, ADragStepsFasterTheFartherTheFingerStays) {
    rt::Rect r = scroll->getBounds(&rt::stage());
    const double x = r.x + r.width / 2, y = r.y + r.height / 2;
    rt::stage().pointerMove(x, y);
    rt::stage().pointerDown(x, y);
    EXPECT_EQ(scroll->mode(), TalScroll::Mode::Drag);
    // 30 up a frame: earlier years, a step each frame (the first step only selects).
    double at = y;
    for (int i = 0; i < 3; ++i) {
        rt::stage().pointerMove(x, at -= 30);
        rt::Runtime::get().stepFrame();
    }
    // Three steps in three frames: one that selects 18 and two that add a year each. The four
    // slower frames that follow make two steps back, so the age returns to 18.
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 18 + 2);
    // 11 down a frame: a later year every second frame.
    for (int i = 0; i < 4; ++i) {
        rt::stage().pointerMove(x, at += 11);
        rt::Runtime::get().stepFrame();
    }
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 18);
    // Holding still after a step: no more steps.
    rt::Runtime::get().stepFrames(10);
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 18);
    rt::stage().pointerUp(x, y);
    EXPECT_EQ(scroll->mode(), TalScroll::Mode::Idle);
    // A large move after the release: with the drag over, the position of the pointer must no
    // longer count.
    rt::stage().pointerMove(x, 0);
    rt::Runtime::get().stepFrames(5);
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 18);
}

TEST_F(Scroller, AgeAdultShowsItsYearAgainAndKeepsYearMoved) {
    // One step first, so that yearMoved is true before the adult age changes. Setting the age
    // brings the dashes back, yet the record that the user has moved the year remains.
    tap(up());
    ASSERT_TRUE(set(*scroll, "ageAdult", "21"));
    EXPECT_EQ(lines(), std::to_string(year - 21) + "\n---\n" + std::to_string(year - 20) + "\n");
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 21);
    EXPECT_TRUE(scroll->yearMoved);
    // The largest and smallest int are clamped to MAX_ADULT_AGE and 0. Used as they are, the
    // smallest would overflow when taken from the current year.
    ASSERT_TRUE(set(*scroll, "ageAdult", "2147483647"));
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), TalScroll::MAX_ADULT_AGE);
    ASSERT_TRUE(set(*scroll, "ageAdult", "-2147483648"));
    EXPECT_EQ(get(*scroll, "userAge").toInt32(), 0);
    EXPECT_FALSE(set(*scroll, "userAge", "3"));
}

TEST_F(Scroller, ADisposedScrollerStopsListeningAndStepping) {
    hold(up(), 1);
    // Holds the clip beyond the disposal, which sets scroll->mc to null, so that its button can
    // still be asked about its listeners.
    auto held = scroll->mc;
    // Measured before the disposal, because up() goes through scroll->mc. The rectangle is used
    // later to press the place where the button was.
    rt::Rect r = up().getBounds(&rt::stage());
    scroll->dispose();
    EXPECT_EQ(scroll->mc, nullptr);
    EXPECT_EQ(scroll->numChildren(), 0);
    EXPECT_FALSE(scroll->hasEventListener(rt::Event::ENTER_FRAME));
    EXPECT_FALSE(rt::stage().hasEventListener(rt::MouseEvent::MOUSE_UP));
    EXPECT_FALSE(held->getChildByName("btnUp")->hasEventListener(rt::MouseEvent::MOUSE_DOWN));
    int age = scroll->userAge();
    rt::stage().pointerDown(r.x + 5, r.y + 5);
    rt::Runtime::get().stepFrames(30);
    EXPECT_EQ(scroll->userAge(), age);
}

TEST_F(Scroller, AScrollerDestroyedWithoutDisposalLeavesNoStageListener) {
    // Makes sure that the listener is there to begin with; without this the last check would pass
    // for a scroller that had not registered at all.
    ASSERT_TRUE(rt::stage().hasEventListener(rt::MouseEvent::MOUSE_UP));
    // The test's pointer and the container's are the two holders. Once both are gone the
    // destructor runs without dispose() having been called, and it has to take the listener off
    // the stage, which outlives the scroller.
    scroll.reset();
    popup->dispose();
    EXPECT_FALSE(rt::stage().hasEventListener(rt::MouseEvent::MOUSE_UP));
}

// ---- The age keypads -----------------------------------------------------------------------------------

class Keypads : public PopupElements {
protected:
    // The child is used without a check, so the name must exist in the clip: b and a number for
    // the keys, bb for the backspace.
    rt::DisplayObject& key(TalAgeBtn& a, const std::string& name) { return *a.mc->getChildByName(name); }
    std::string label(TalAgeBtn& a, const std::string& name) {
        return field(dynamic_cast<rt::DisplayObjectContainer*>(&key(a, name)), "txt").text();
    }
    rt::TextField& shown(TalAgeBtn& a) { return field(a.mc.get(), "txt_age"); }
};

TEST_F(Keypads, TheKeypadTakesTwoDigitsAndABackspace) {
    auto pad = add<TalAge9Btn>("agebtns9_age");
    ASSERT_TRUE(pad->mc);
    for (int n = 0; n <= 9; ++n) EXPECT_EQ(label(*pad, "b" + std::to_string(n)), std::to_string(n));
    EXPECT_EQ(label(*pad, "bb"), "\u2190");
    EXPECT_EQ(get(*pad, "userAge").toInt32(), 0);  // the entered age, none yet
    EXPECT_EQ(get(*pad, "correctValue").toInt32(), 0);

    struct Step {
        const char* key;
        const char* shown;
        int age, correct;
        unsigned color;
    };
    // The rows build on each other, so their order matters. Digits are joined as text and then
    // read as a number: 0 and 7 show 07 and give 7. With two digits entered, b5 is ignored. An
    // entered 0 is shown in red and is not correct, while an empty entry is grey and not correct
    // either.
    const Step steps[] = {
        {"bb", "", 0, 0, TalAgeBtn::GREY},  // backspace on nothing does nothing
        {"b0", "0", 0, 0, TalAgeBtn::RED},   {"b7", "07", 7, 1, TalAgeBtn::GREY},
        {"b5", "07", 7, 1, TalAgeBtn::GREY}, {"bb", "0", 0, 0, TalAgeBtn::RED},
        {"bb", "", 0, 0, TalAgeBtn::GREY},   {"b9", "9", 9, 1, TalAgeBtn::GREY},
        {"b9", "99", 99, 1, TalAgeBtn::GREY}, {"bb", "9", 9, 1, TalAgeBtn::GREY},
        {"b1", "91", 91, 1, TalAgeBtn::GREY},
    };
    for (const Step& s : steps) {
        tap(key(*pad, s.key));
        EXPECT_EQ(shown(*pad).text(), s.shown) << s.key;
        EXPECT_EQ(get(*pad, "userAge").toInt32(), s.age) << s.key;
        EXPECT_EQ(get(*pad, "correctValue").toInt32(), s.correct) << s.key;
        EXPECT_EQ(shown(*pad).textColor(), s.color) << s.key;
    }
    // Unlike the scroller, which goes to the new adult year at once, the keypad does not change
    // its entered age when ageAdult is set.
    ASSERT_TRUE(set(*pad, "ageAdult", "21"));  // stored; the result stays
    EXPECT_EQ(get(*pad, "userAge").toInt32(), 91);
    // A press on a key also reaches the keypad element itself, which marks it as clicked.
    EXPECT_TRUE(pad->clicked);
}

TEST_F(Keypads, AKeypadWithAMissingDigitEndsItsSetUpThere) {
    // A clip without b6: b9..b7 are wired, b5..b0 and the backspace are not.
    rt::ClassRegistry::remove(library::SYMBOL_MC_AGE9);
    rt::ClassRegistry::add(library::SYMBOL_MC_AGE9, [] {
        auto mc = rt::create<rt::MovieClip>();
        // The set-up goes from b9 downwards and ends at the first digit it cannot find, so the
        // keys below the gap and the backspace are in the clip but stay without label and
        // reaction.
        for (const char* n : {"b9", "b8", "b7", "b5", "b0", "bb"}) {
            auto b = rt::create<rt::MovieClip>();
            b->name = n;
            b->graphics().beginFill(0xFFFFFF);
            b->graphics().drawRect(0, 0, 10, 10);
            auto t = std::make_shared<rt::TextField>();
            t->name = "txt";
            // Without this the label would take the press meant for the key under it.
            t->mouseEnabled = false;
            t->setBoxSize(10, 10);
            b->addChild(t);
            // Set before the key is added, so the keys stand at 0, 20, 40 and so on. They are 10
            // wide and do not overlap, which tap needs to hit the right one.
            b->setX(20 * mc->numChildren());
            mc->addChild(b);
        }
        auto t = std::make_shared<rt::TextField>();
        t->name = "txt_age";
        t->setY(100);
        mc->addChild(t);
        return mc;
    });
    auto pad = add<TalAge9Btn>("agebtns9_x");
    // The registry is shared by all tests, so the real symbols are put back as soon as the pad has
    // been made. Waiting until the end would leave the cut-down clip behind if the test ended
    // early.
    rt::ClassRegistry::remove(library::SYMBOL_MC_AGE9);
    library::definePopupElementSymbols();
    EXPECT_EQ(label(*pad, "b7"), "7");
    EXPECT_EQ(label(*pad, "b5"), "");
    // The value from before any update. The complete keypad reads 0 at this point, because its
    // set-up reaches the end and updates once.
    EXPECT_EQ(get(*pad, "userAge").toInt32(), -1);  // no update
    tap(key(*pad, "b5"));
    tap(key(*pad, "bb"));
    EXPECT_EQ(pad->entered(), "");
    tap(key(*pad, "b8"));
    EXPECT_EQ(get(*pad, "userAge").toInt32(), 8);
}

TEST_F(Keypads, TheAgeButtonsShowNineteenDownToZeroAndEighteenPlus) {
    auto pad = add<TalAge20Btn>("agebtns20_age");
    ASSERT_TRUE(pad->mc);
    // Key number n stands for the age 19 - n, so b0 is 19 and b19 is 0. b1 differs in its label
    // alone: it shows 18+ and gives 18.
    EXPECT_EQ(label(*pad, "b0"), "19");
    EXPECT_EQ(label(*pad, "b1"), "18+");
    EXPECT_EQ(label(*pad, "b2"), "17");
    EXPECT_EQ(label(*pad, "b19"), "0");
    struct Step {
        const char* key;
        const char* shown;
        int age, correct;
        unsigned color;
    };
    // Each key replaces the whole entry, where the keypad above joins digits. So 0 followed by 7
    // shows 7, and a single backspace clears 19 completely; a second one changes nothing.
    const Step steps[] = {
        {"b1", "18+", 18, 1, TalAgeBtn::GREY}, {"b19", "0", 0, 0, TalAgeBtn::RED},
        {"b12", "7", 7, 1, TalAgeBtn::GREY},   {"b0", "19", 19, 1, TalAgeBtn::GREY},
        {"bb", "", 0, 0, TalAgeBtn::GREY},     {"bb", "", 0, 0, TalAgeBtn::GREY},
    };
    for (const Step& s : steps) {
        tap(key(*pad, s.key));
        EXPECT_EQ(shown(*pad).text(), s.shown) << s.key;
        EXPECT_EQ(get(*pad, "userAge").toInt32(), s.age) << s.key;
        EXPECT_EQ(get(*pad, "correctValue").toInt32(), s.correct) << s.key;
        EXPECT_EQ(shown(*pad).textColor(), s.color) << s.key;
    }
    pad->dispose();
    EXPECT_EQ(pad->mc, nullptr);
    EXPECT_EQ(pad->numChildren(), 0);
}

// ---- The parental task -------------------------------------------------------------------------------

class ParentsTask : public PopupElements {
protected:
    // Random draws from a list, then 0.
    void draws(std::vector<double> v) {
        // The list and the position are shared pointers because the lambda outlives this call and
        // may be copied; the copies must go on from one common position.
        auto seq = std::make_shared<std::vector<double>>(std::move(v));
        auto at = std::make_shared<size_t>(0);
        rt::setRandomSource([seq, at] { return *at < seq->size() ? (*seq)[(*at)++] : 0.0; });
    }
    rt::DisplayObjectContainer& answer(TalParentsTask& t, int i) {
        return *dynamic_cast<rt::DisplayObjectContainer*>(t.mc->getChildByName("b" + std::to_string(i)));
    }
    std::string answerText(TalParentsTask& t, int i) { return field(&answer(t, i), "txt").text(); }
    // A button showing something other than the result.
    int wrongButton(TalParentsTask& t) {
        // Buttons are compared by the text they show. A decoy can happen to equal the result, and
        // such a button counts as right here. If no wrong button exists the result is -1, which is
        // no valid button number.
        for (int i = 0; i < TalParentsTask::ANSWERS; ++i)
            if (answerText(t, i) != std::to_string(t.result)) return i;
        return -1;
    }
    int rightButton(TalParentsTask& t) {
        for (int i = 0; i < TalParentsTask::ANSWERS; ++i)
            if (answerText(t, i) == std::to_string(t.result)) return i;
        return -1;
    }
};

TEST_F(ParentsTask, AProductOfTwoDigitsWithSixAnswersOneOfThemRight) {
    // a = 7, b = 8; the six decoys 0.1 .. 0.6 of 0-99; the right one on button 3.
    draws({0.7, 0.8, 0.10, 0.20, 0.30, 0.40, 0.50, 0.60, 0.55});
    // Made after the draws are set, because the new element draws its first task at once. Nine
    // draws are used: two factors, six decoys and the place of the right answer.
    auto task = add<TalParentsTask>("prtask_math");
    EXPECT_EQ(get(*task, "state").toInt32(), -1);
    EXPECT_EQ(get(*task, "result").toInt32(), 56);
    auto* mc = task->mc.get();
    EXPECT_EQ(field(mc, "txt_task").text(), "7 x 8 = ");
    EXPECT_EQ(field(mc, "txt_X").text(), "");
    EXPECT_DOUBLE_EQ(field(mc, "txt_task").y(), field(mc, "txt_X").y() - 35);
    EXPECT_FALSE(field(mc, "txt_wrong").visible());
    // The decoys 10 to 60 go to b5 first and b0 last. The final draw, 0.55 * 6 = 3.3, picks b3,
    // where 56 replaces the decoy 30.
    const char* expected[] = {"60", "50", "40", "56", "20", "10"};  // drawn for b5 down to b0
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(answerText(*task, i), expected[i]) << i;
        EXPECT_FALSE(field(&answer(*task, i), "txt").mouseEnabled);
    }
    // A press beside the answers does nothing.
    tap(field(mc, "txt_task"));
    EXPECT_EQ(get(*task, "state").toInt32(), -1);
    tap(answer(*task, 3));
    EXPECT_EQ(get(*task, "state").toInt32(), 1);
}

TEST_F(ParentsTask, WrongAnswersGiveANewTaskUntilErrorMaxThenFail) {
    auto task = add<TalParentsTask>("prtask_math");
    // The limit is the number of wrong answers that ends in failure: the first gives state 2 with
    // a new task, the second reaches the limit and gives state 3.
    ASSERT_TRUE(set(*task, "errorMax", "2"));
    int first = task->result;
    (void)first;
    tap(answer(*task, wrongButton(*task)));
    EXPECT_EQ(get(*task, "state").toInt32(), 2);
    EXPECT_EQ(get(*task, "errorK").toInt32(), 1);
    EXPECT_TRUE(field(task->mc.get(), "txt_wrong").visible());
    // The new task has new answers, so the button to press must be looked up again and not taken
    // over from the first task.
    ASSERT_GE(wrongButton(*task), 0);
    tap(answer(*task, wrongButton(*task)));
    EXPECT_EQ(get(*task, "state").toInt32(), 3);
    // The task that remains after the failure. A further wrong answer must not replace it, since
    // state 3 makes no new tasks.
    int result = task->result;
    tap(answer(*task, wrongButton(*task)));  // a wrong one keeps 3, no new task
    EXPECT_EQ(get(*task, "state").toInt32(), 3);
    EXPECT_EQ(task->result, result);
    tap(answer(*task, rightButton(*task)));  // a right one still gives 1
    EXPECT_EQ(get(*task, "state").toInt32(), 1);
    // The right answer does not take down the notice shown after the earlier wrong ones.
    EXPECT_TRUE(field(task->mc.get(), "txt_wrong").visible());
    EXPECT_FALSE(set(*task, "state", "1"));
    EXPECT_FALSE(set(*task, "result", "1"));
}

TEST_F(ParentsTask, VersionTwoAsksForAMissingTerm) {
    auto task = add<TalParentsTask>("prtask_math");
    // X = 11 + 0.5 * 50 = 36, a = X + 0.25 * 39 = 45 -> "45 - X = 9"
    draws({0.5, 0.25});
    // The element was made before the draws were set, so both go to this new task. The 9.75 of the
    // second draw is cut to 9, which gives 36 + 9 = 45.
    ASSERT_TRUE(set(*task, "version", "2"));
    EXPECT_EQ(task->form(), 2);
    auto* mc = task->mc.get();
    EXPECT_EQ(field(mc, "txt_task").text(), "45 - X = 9");
    EXPECT_EQ(field(mc, "txt_X").text(), "X=?");
    EXPECT_EQ(task->result, 36);
    EXPECT_DOUBLE_EQ(field(mc, "txt_task").y(), field(mc, "txt_X").y() - 70);
    rt::resetRandomSource();
    for (int round = 0; round < 50; ++round) {
        // There is no form 7. The value is accepted, the form stays at 2 and a new task is drawn,
        // which the loop uses to try 50 random tasks.
        ASSERT_TRUE(set(*task, "version", "7"));  // keeps the form, a new task
        EXPECT_EQ(task->form(), 2);
        EXPECT_GE(task->result, 11);
        // The draw lies below 1, so 11 plus the whole part of 50 times the draw gives 11 to 60.
        // The answers shown may go up to 99.
        EXPECT_LE(task->result, 60);
        for (int i = 0; i < 6; ++i) {
            int v = std::stoi(answerText(*task, i));
            EXPECT_GE(v, 11);
            EXPECT_LE(v, 99);
        }
        EXPECT_GE(rightButton(*task), 0);
    }
    ASSERT_TRUE(set(*task, "version", "1"));
    EXPECT_EQ(task->form(), 1);
    // The first form does not use this line, so it must be emptied when the form changes back;
    // otherwise X=? would stay beside a product.
    EXPECT_EQ(field(mc, "txt_X").text(), "");
    task->dispose();
    EXPECT_EQ(task->mc, nullptr);
    ASSERT_TRUE(set(*task, "version", "2"));  // disposed: nothing happens, nothing fails
}

}  // namespace
