// Member access by name: the property tables, their conversions, class chains and paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "runtime/PropertyTable.h"
#include "runtime/Log.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"

namespace {

// The resets renew the runtime but not the property tables: those stay defined from one test to
// the next.
class Properties : public ::testing::Test {
protected:
    void SetUp() override { rt::Runtime::get().reset(); }
    void TearDown() override { rt::Runtime::get().reset(); }
};

std::shared_ptr<rt::Sprite> box(double w, double h) {
    auto s = std::make_shared<rt::Sprite>();
    s->graphics().beginFill(0x336699);
    s->graphics().drawRect(0, 0, w, h);
    s->graphics().endFill();
    return s;
}

// A class of its own with members beyond the display properties, and one derived from it.
class Badge : public rt::Sprite {
public:
    // Counts how often the fill callback below runs.
    static int fills;
    // Can be called any number of times: the callback fills the table on the first call and later
    // calls return the same one. The table of display properties is its base, so names not found
    // here are looked up there.
    static const rt::PropertyTable& properties() {
        return rt::PropertyTable::define<Badge>("Badge", rt::PropertyTable::displayObject(), [](rt::PropertyTable& t) {
            ++fills;
            t.text<Badge>("label", [](const Badge& b) { return b.label; }, [](Badge& b, std::string v) { b.label = v; });
            // Without a setter a member can be read but not written; without a getter, as for
            // onPress below, it can be written but not read. A clip member has no setter and
            // serves as a step in a path.
            t.boolean<Badge>("clicked", [](const Badge& b) { return b.clicked; }, nullptr);
            t.text<Badge>("onPress", nullptr, [](Badge& b, std::string v) { b.onPress = v; });
            t.clip<Badge>("art", [](const Badge& b) { return b.art.get(); });
        });
    }
    // Registers the table with the first instance, so it is there before a lookup can be given a
    // Badge.
    Badge() { properties(); }
    std::string label, onPress;
    bool clicked = false;
    // Not added as a child, so only the table entry leads to it by name.
    std::shared_ptr<rt::Sprite> art = box(5, 5);
};
int Badge::fills = 0;

class BigBadge : public Badge {
public:
    // Badge's constructor has already run here. The base table is passed by reference, which links
    // the two tables and copies no entries.
    BigBadge() {
        rt::PropertyTable::define<BigBadge>("BigBadge", Badge::properties(), [](rt::PropertyTable& t) {
            // The setter takes a 32-bit integer, so a value given as text, such as "3", has been
            // converted before it arrives.
            t.whole<BigBadge>("stars", [](const BigBadge& b) { return b.stars; }, [](BigBadge& b, std::int32_t v) { b.stars = v; });
            // A derived class may narrow what its base offers.
            t.text<BigBadge>("label", [](const BigBadge& b) { return b.label; }, nullptr);
        });
    }
    std::int32_t stars = 0;
};

TEST_F(Properties, EveryRegisteredPropertyReadsBackWhatWasWritten) {
    auto s = box(10, 20);
    auto tf = std::make_shared<rt::TextField>();
    auto clip = rt::create<rt::MovieClip>();
    struct Case {
        rt::DisplayObject* obj;
        const char* member;
        rt::Value v;
    };
    // The rows share three objects and leave their values behind: afterwards s is still turned by
    // 45 degrees and scaled by 2 and 0.5.
    const std::vector<Case> cases = {
        {s.get(), "x", 3.5},          {s.get(), "y", -4.0},        {s.get(), "scaleX", 2.0},  {s.get(), "scaleY", 0.5},
        {s.get(), "rotation", 45.0},  {s.get(), "alpha", 0.25},    {s.get(), "visible", false},
        {s.get(), "visible", true},   {tf.get(), "text", "hello"}, {tf.get(), "htmlText", "<b>hi</b>"},
        {tf.get(), "textColor", std::int32_t(0xFF9715)},            {tf.get(), "x", 7.0},
        {clip.get(), "alpha", 0.5},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(rt::setMember(*c.obj, c.member, c.v)) << c.member;
        std::optional<rt::Value> got = rt::getMember(*c.obj, c.member);
        ASSERT_TRUE(got) << c.member;
        // Compares loosely, since only the value matters here; the conversion test below is strict
        // about the kind.
        EXPECT_TRUE(got->looseEquals(c.v)) << c.member << ": " << *got;
    }
    // Sizes go through the scale and keep the rest of the transform.
    s->setRotation(0);
    // The box is drawn 10 wide, so a width of 40 means scaleX 4, whatever the scale was before.
    // The rotation is cleared first because the width of a turned box also depends on its height.
    ASSERT_TRUE(rt::setMember(*s, "width", 40.0));
    ASSERT_TRUE(rt::setMember(*s, "height", 10.0));
    EXPECT_NEAR(40, rt::getMember(*s, "width")->toNumber(), 1e-9);
    EXPECT_NEAR(10, rt::getMember(*s, "height")->toNumber(), 1e-9);
    EXPECT_NEAR(4, s->scaleX(), 1e-9);
    // The frame of a clip is read, never written by name.
    EXPECT_EQ(1, rt::getMember(*clip, "currentFrame")->toInt32());
    rt::LogCapture log;
    // The refusal is an ordinary false result plus a log line, so the caller can go on.
    EXPECT_FALSE(rt::setMember(*clip, "currentFrame", 2));
    EXPECT_TRUE(log.contains("MovieClip: member \"currentFrame\" cannot be written"));
    // Kinds of the tables.
    EXPECT_EQ(rt::PropertyKind::Bool, rt::PropertyTable::of(*s).find("visible")->kind);
    EXPECT_EQ(rt::PropertyKind::Text, rt::PropertyTable::of(*tf).find("text")->kind);
    EXPECT_EQ(rt::PropertyKind::Int, rt::PropertyTable::of(*tf).find("textColor")->kind);
    // The list is sorted and joins the text field's own entries with those of its base table.
    EXPECT_EQ((std::vector<std::string>{"alpha", "height", "htmlText", "rotation", "scaleX", "scaleY", "text", "textColor",
                                        "visible", "width", "x", "y"}),
              rt::PropertyTable::of(*tf).memberNames());
}

TEST_F(Properties, WrittenValuesAreConvertedToTheMembersKind) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* member;
        rt::Value in;
        bool accepted;
        rt::Value out;  // read back afterwards (the member starts at its default)
    };
    // Numbers in text may have spaces around them and may be hexadecimal: " 0x10 " gives 16. A
    // value that is not finite is refused and the default stays. Colours lose their fraction, 2.7
    // becoming 2, and keep the low 24 bits, so "-1" becomes 0xFFFFFF. Null is false for a flag but
    // the word "null" as text.
    const std::vector<Case> cases = {
        {"visible", "false", true, true},  // a non-empty text is true
        {"visible", "", true, false},
        {"visible", 0, true, false},
        {"visible", rt::Value::null(), true, false},
        {"x", "12.5", true, 12.5},
        {"x", " 0x10 ", true, 16.0},
        {"x", true, true, 1.0},
        {"x", "", true, 0.0},
        {"x", "abc", false, 0.0},  // NaN: refused, the old value stays
        {"alpha", std::numeric_limits<double>::infinity(), false, 1.0},
        {"scaleX", nan, false, 1.0},
        {"text", 5, true, "5"},
        {"text", 0.1 + 0.2, true, "0.30000000000000004"},
        {"text", rt::Value::null(), true, "null"},
        {"textColor", "0xFF9715", true, std::int32_t(0xFF9715)},
        {"textColor", 2.7, true, 2},
        {"textColor", "-1", true, std::int32_t(0xFFFFFF)},
    };
    for (const Case& c : cases) {
        // A new field for each row, so a refused write must leave the default in place.
        auto tf = std::make_shared<rt::TextField>();
        tf->setText("start");
        EXPECT_EQ(c.accepted, rt::setMember(*tf, c.member, c.in)) << c.member << " = " << c.in;
        // The strict comparison checks the kind as well: "12.5" written to x must come back as a
        // number, not as text.
        EXPECT_TRUE(rt::getMember(*tf, c.member)->strictEquals(c.out)) << c.member << " = " << c.in << " reads "
                                                                         << *rt::getMember(*tf, c.member);
    }
}

TEST_F(Properties, WhatNoTableNamesCannotBeReached) {
    auto s = box(10, 10);
    s->name = "panel";
    auto tf = std::make_shared<rt::TextField>();
    auto badge = std::make_shared<Badge>();
    auto symbol = box(1, 1);
    // A symbol name takes the place of the class name in messages, as the last row expects.
    symbol->setSymbolName("McScroll");
    struct Case {
        rt::DisplayObject* obj;
        const char* member;
        bool write;
        const char* logged;
    };
    // Messages begin with the class or symbol name, followed by the object's own name in quotes if
    // it has one. The text field and the badge have none, so their messages go straight on to the
    // member.
    const std::vector<Case> cases = {
        {s.get(), "colour", false, "DisplayObject \"panel\": member \"colour\" is not one of its properties"},
        {s.get(), "colour", true, "member \"colour\" is not one of its properties"},
        {s.get(), "text", true, "DisplayObject \"panel\": member \"text\" is not one of its properties"},  // a text field's
        {s.get(), "mouseEnabled", true, "member \"mouseEnabled\" is not one of its properties"},
        {s.get(), "name", false, "member \"name\" is not one of its properties"},
        {tf.get(), "label", true, "TextField: member \"label\" is not one of its properties"},
        {badge.get(), "clicked", true, "Badge: member \"clicked\" cannot be written"},
        {badge.get(), "onPress", false, "Badge: member \"onPress\" cannot be read"},
        {badge.get(), "art", false, "Badge: member \"art\" is a clip, not a value"},
        {badge.get(), "art", true, "Badge: member \"art\" cannot be written"},
        {symbol.get(), "btnUp", false, "McScroll: member \"btnUp\" is not one of its properties"},
    };
    for (const Case& c : cases) {
        rt::LogCapture log;
        // The value is 1 whatever the member's kind: these refusals depend on the name and the
        // direction of access.
        if (c.write) EXPECT_FALSE(rt::setMember(*c.obj, c.member, 1)) << c.member;
        else EXPECT_FALSE(rt::getMember(*c.obj, c.member).has_value()) << c.member;
        // One refusal logs one line, so a lookup that fails in several tables must not report each
        // of them.
        ASSERT_EQ(1u, log.lines().size()) << c.member;
        EXPECT_NE(std::string::npos, log.lines()[0].find(c.logged)) << log.lines()[0];
    }
}

TEST_F(Properties, ADerivedClassExtendsItsBasesTable) {
    auto badge = std::make_shared<Badge>();
    auto big = std::make_shared<BigBadge>();
    // Made and dropped at once, just to run the constructor again.
    std::make_shared<Badge>();
    EXPECT_EQ(1, Badge::fills);  // defined once, however many instances
    EXPECT_EQ("Badge", rt::PropertyTable::of(*badge).className());
    EXPECT_EQ("BigBadge", rt::PropertyTable::of(*big).className());
    // Compares addresses: the base is the very table that Badge uses.
    EXPECT_EQ(&rt::PropertyTable::of(*badge), rt::PropertyTable::of(*big).base());
    // Own members, the base's and the display properties.
    EXPECT_TRUE(rt::setMember(*big, "stars", "3"));
    EXPECT_TRUE(rt::setMember(*big, "onPress", "goto=game;"));
    EXPECT_TRUE(rt::setMember(*big, "x", 9));
    // Checks the fields directly, because onPress cannot be read by name. The text "3" has arrived
    // as the number 3.
    EXPECT_EQ(3, big->stars);
    EXPECT_EQ("goto=game;", big->onPress);
    EXPECT_EQ(9, big->x());
    EXPECT_FALSE(rt::getMember(*big, "clicked")->toBoolean());
    // The derived class's own entry wins over its base's.
    EXPECT_TRUE(rt::setMember(*badge, "label", "ok"));
    EXPECT_EQ("ok", rt::getMember(*badge, "label")->toString());
    rt::LogCapture log;
    // The read-only entry of BigBadge hides the writable one of Badge, and the search does not go
    // on to the base after finding it.
    EXPECT_FALSE(rt::setMember(*big, "label", "no"));
    // The base class has none of the derived members; a plain sprite none of either.
    EXPECT_FALSE(rt::setMember(*badge, "stars", 1));
    EXPECT_FALSE(rt::setMember(*box(1, 1), "label", "x"));
    // One line for each of the three refused writes: label on big, stars on badge and label on the
    // plain box.
    EXPECT_EQ(3u, log.lines().size());
    // A class without a table of its own has its nearest base's.
    class Plain : public Badge {};
    // Plain defines nothing, but building one runs Badge's constructor and with it Badge's
    // registration.
    EXPECT_EQ("Badge", rt::PropertyTable::of(Plain()).className());
    EXPECT_EQ("MovieClip", rt::PropertyTable::of(*rt::create<rt::MovieClip>()).className());
    EXPECT_EQ("DisplayObject", rt::PropertyTable::of(rt::Shape()).className());
}

// The tree is root, then panel, which holds inner and txt, with badge inside inner. Each segment
// before the last must lead to a clip, and the last names a member of the clip reached.
TEST_F(Properties, PathsFollowNamedChildrenAndClipMembersToAClip) {
    auto root = box(100, 100);
    auto panel = box(50, 50);
    panel->name = "panel";
    auto inner = std::make_shared<rt::Sprite>();
    inner->name = "inner";
    auto label = std::make_shared<rt::TextField>();
    label->name = "txt";
    auto badge = std::make_shared<Badge>();
    badge->name = "badge";
    root->addChild(panel);
    panel->addChild(inner);
    panel->addChild(label);
    inner->addChild(badge);

    struct Case {
        const char* path;
        rt::Value v;
        const rt::DisplayObject* target;  // nullptr: refused
        const char* logged;
    };
    // "panel.inner.badge.art.alpha" goes through three named children, then finds art in Badge's
    // table and sets alpha on that sprite. An empty segment makes the whole path invalid, wherever
    // it stands, and so does an empty path.
    const std::vector<Case> cases = {
        {"x", 5, root.get(), ""},
        {"panel.y", 6, panel.get(), ""},
        {"panel.inner.visible", false, inner.get(), ""},
        {"panel.inner.badge.label", "hi", badge.get(), ""},
        {"panel.inner.badge.art.alpha", 0.5, badge->art.get(), ""},  // through a clip member
        {"panel.txt.text", "no", nullptr, "member \"txt\" is a text, not a clip"},
        {"panel.missing.x", 1, nullptr, "DisplayObject \"panel\": member \"missing\" names no clip"},
        {"panel.x.y", 1, nullptr, "member \"x\" is a number, not a clip"},
        {"panel..x", 1, nullptr, "is no member path"},
        {"panel.", 1, nullptr, "is no member path"},
        {".x", 1, nullptr, "is no member path"},
        {"", 1, nullptr, "is no member path"},
        {"panel.inner.nothing", 1, nullptr, "member \"nothing\" is not one of its properties"},
    };
    for (const Case& c : cases) {
        rt::LogCapture log;
        bool ok = rt::setPath(*root, c.path, c.v);
        EXPECT_EQ(c.target != nullptr, ok) << c.path;
        if (c.target) {
            std::optional<rt::Value> back = rt::getPath(*root, c.path);
            ASSERT_TRUE(back) << c.path;
            EXPECT_TRUE(back->looseEquals(c.v)) << c.path << " reads " << *back;
            // Tells which object was reached, which reading the value back cannot: many objects
            // have an x or an alpha.
            EXPECT_EQ(c.target, rt::resolvePath(*root, c.path)->object) << c.path;
            EXPECT_TRUE(log.lines().empty()) << c.path;
        } else {
            EXPECT_FALSE(rt::getPath(*root, c.path)) << c.path;
            ASSERT_EQ(2u, log.lines().size()) << c.path;  // one for the write, one for the read
            EXPECT_NE(std::string::npos, log.lines()[0].find(c.logged)) << log.lines()[0];
        }
    }
    // The last segment is left to the caller (a clip's frame commands, for instance).
    std::optional<rt::MemberPath> frame = rt::resolvePath(*root, "panel.inner.frameS");
    ASSERT_TRUE(frame);
    // frameS is neither a child nor a table entry, yet the path resolves. Only setPath and getPath
    // look the last name up, which is why "panel.inner.nothing" fails above.
    EXPECT_EQ(inner.get(), frame->object);
    EXPECT_EQ("frameS", frame->member);
}

}  // namespace
