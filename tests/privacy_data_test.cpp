// Popup data: cutting of pairs and blocks, parse, popups, attributes, scaling, disposal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "library/Library.h"
#include "privacy/CtrlEU.h"
#include "privacy/PopupText.h"
#include "privacy/elements/TalEf.h"
#include "privacy/elements/TalPopup.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"
#include "privacy_fixture.h"

namespace {

using privacy::CtrlEU;
using privacy::NamedText;
using privacy::PopupText;
using privacy::TalEf;
using rt::Value;

// The file is read in binary mode, so its line breaks and bytes reach the parser unchanged. A file
// that cannot be opened gives an empty text and no error here; the caller's own expectations then
// fail.
std::string readAsset(const std::string& relative) {
    std::ifstream in(library::assetPath(relative), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The result is compared as an ordered list, not as a map, so the table also fixes the order of
// the pairs and keeps repeated names: a:'it''s' must give two entries named a, first "it" and then
// "s".
TEST(PrivacyDataCutting, PairsTable) {
    struct Case {
        const char* text;
        std::vector<NamedText> pairs;
    };
    const Case cases[] = {
        {"a:'1' b:'2'", {{"a", "1"}, {"b", "2"}}},
        {"a:'1',b:'2'\tc:'3'", {{"a", "1"}, {"b", "2"}, {"c", "3"}}},
        {"x a :'1'", {{"", "1"}}},                 // a blank before the ":": the empty name
        {"a:b:'1'", {{"a", "1"}}},                 // several colons: the name ends at the first
        {"a:  '1'", {{"a", "1"}}},                 // blanks after the ":" are ignored
        {"'1'", {{"", "1"}}},                      // no ":" before it
        {"a:'1", {}},                              // left open: dropped
        {"a:'x:y' b:'2'", {{"a", "x:y"}, {"b", "2"}}},
        {"a:'it''s'", {{"a", "it"}, {"a", "s"}}},  // quotes open and close alternately
        {"\nb:'1'", {{"\nb", "1"}}},               // a line break is no separator
        {"btnMainConsent.scaleX:'0', onStart:' x=1;'", {{"btnMainConsent.scaleX", "0"}, {"onStart", " x=1;"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PopupText::readPairs(c.text), c.pairs);
    }
}

// A block ends where the count of open braces returns to zero, and its inner text comes back
// uncut, so nested blocks need another readBlocks call on that text. In p:{a:{x:'1'} b:{}} q:{}
// the depth runs 1, 2, 1, 2, 1, 0, and p closes only at that 0. In p:{a:'}'} the quoted brace
// already brings the depth to 0, which leaves a:' as the block.
TEST(PrivacyDataCutting, BlocksTable) {
    struct Case {
        const char* text;
        std::vector<NamedText> blocks;
    };
    const Case cases[] = {
        {"p:{a:{x:'1'} b:{}} q:{}", {{"p", "a:{x:'1'} b:{}"}, {"q", ""}}},
        {"} p:{1}", {{"p", "1"}}},           // a "}" with no open block is ignored
        {"p:{ {", {}},                       // left open: dropped
        {"p:{a:'}'}", {{"p", "a:'"}}},       // braces count inside quotes too
        {"p{1}", {{"", "1"}}},
        {"popup_group:{ age:{ txt_a:{} } }", {{"popup_group", " age:{ txt_a:{} } "}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PopupText::readBlocks(c.text), c.blocks);
    }
    // The cut is made at the first popup_group. The head keeps its trailing blank, and the second
    // part starts with the key itself and runs to the end of the text, so a repeated group stays
    // in it.
    auto [head, group] = PopupText::splitGroup("a:'1' popup_group:{} popup_group:{}");
    EXPECT_EQ(head, "a:'1' ");
    EXPECT_EQ(group, "popup_group:{} popup_group:{}");
    EXPECT_EQ(PopupText::splitGroup("a:'1'").second, "");
}

class PrivacyData : public PrivacyEngineTest {
protected:
    PrivacyData() : PrivacyEngineTest("tardimo-popups-") {}
    // Gives null both for a name the engine does not hold and for an element that is no TalEf.
    // Callers that use the result directly must know that the element was built.
    TalEf* el(const char* name) const { return dynamic_cast<TalEf*>(engine_->element(name)); }
};

TEST_F(PrivacyData, BuiltInData) {
    int closed = 0;
    engine_->hooks.allFormsClosed = [&] { ++closed; };
    // Set to 1 first, so that the 0 expected below can only come from the parsed data.
    engine_->btnMainConsent->setScaleX(1);
    engine_->parse(CtrlEU::BUILT_IN_DATA);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(engine_->btnMainConsent->scaleX(), 0);
    const std::pair<const char*, const char*> want[] = {
        {"int_callback", "0"}, {"int_iba", "0"}, {"int_age", "null"}, {"str_country", "null"},
        {"int_agree", "null"}, {"int_coppa", "1"}, {"int_coppa_wr", "1"}, {"int_coppa_eu", "1"},
        {"int_parental_check", "0"}, {"int_fundingchoice", "1"}, {"int_skip_fundingchoice", "1"},
    };
    // An ASSERT, because the loop below indexes the entries by position and would run past the end
    // of a shorter list.
    ASSERT_EQ(engine_->dicVal.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        EXPECT_EQ(engine_->dicVal.entries()[i].first, want[i].first);  // in the order they ran
        EXPECT_EQ(privacy::textOf(engine_->getVal(want[i].first)), want[i].second) << want[i].first;
    }
    EXPECT_TRUE(rt::LocalStore::open(CtrlEU::STORE_NAME)->has(CtrlEU::ENTRY_LEVEL));
    EXPECT_EQ(rt::LocalStore::open(CtrlEU::STORE_NAME)->get(CtrlEU::ENTRY_DEFAULT_DATA), CtrlEU::BUILT_IN_DATA);
    // The built-in data opens no popup, so the three signs of a shown one are checked together:
    // the frame handler, the children of the container and the shadow on the stage.
    EXPECT_FALSE(engine_->frameHandlerOn());
    EXPECT_EQ(engine_->curPopUp->numChildren(), 0);
    EXPECT_EQ(engine_->shadow()->parent(), nullptr);
}

TEST_F(PrivacyData, HeadAndGroupRules) {
    rt::LogCapture log;
    // With several popups in a group, the first in the order of the text is opened.
    engine_->parse("popup_group:{p1:{ ctrl_a:{}} p2:{ ctrl_b:{}}}");
    EXPECT_EQ(engine_->currentPopup(), "p1");
    EXPECT_TRUE(engine_->frameHandlerOn());
    EXPECT_EQ(engine_->shadow()->parent(), engine_.get());
    // No group: the head applies and the earlier group stays.
    engine_->parse("x:'7'");
    EXPECT_EQ(engine_->x(), 7);
    ASSERT_EQ(engine_->popupGroup().size(), 2u);
    // Agreed: the head runs, no popup is shown, the kept data stays.
    engine_->parse("onStart:'int_agree=1;'");
    // Taken after int_agree became 1. The two parses that follow carry new groups, and this copy
    // shows that neither replaces the kept data.
    std::string kept = engine_->defaultSettingsData;
    engine_->parse("onStart:'goto=game;' popup_group:{q:{ ctrl_c:{}}}");
    engine_->parse("onStart:'int_age=4;' popup_group:{q:{ ctrl_c:{}}}");
    EXPECT_EQ(engine_->getVal("int_age").toInt32(), 4);
    EXPECT_EQ(engine_->currentPopup(), "");
    EXPECT_EQ(engine_->defaultSettingsData, kept);
    // The list of popups does change to the new group, although no popup of it is shown and the
    // kept data still holds the older text.
    EXPECT_EQ(engine_->popupGroup().front().name, "q");
    // A failing head pair: logged with the group text, the next pair follows.
    log.clear();
    engine_->parse("nope:'1' y:'3' popup_group:{}");
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:mainParse: no parameter in element ''->popup_group:{} nope"));
    EXPECT_EQ(engine_->y(), 3);
    // The engine's own members by path.
    engine_->parse("btnMainConsent.scaleX:'0.5' aspectStageWH:'abc' curPopUp.y:'9'");
    EXPECT_EQ(engine_->btnMainConsent->scaleX(), 0.5);
    // The text abc is no number; the aspect reads 1 after it, and the pair that follows is still
    // applied.
    EXPECT_EQ(engine_->aspectStageWH, 1);
    EXPECT_EQ(engine_->curPopUp->y(), 9);
}

TEST_F(PrivacyData, OversizedDataIsRefused) {
    rt::LogCapture log;
    // The 18 characters of the pair plus MAX_DATA blanks put the text over the limit. The pair
    // stands at the very start, so int_a would exist if the text were cut to size and not refused
    // whole.
    engine_->parse("onStart:'int_a=1;'" + std::string(PopupText::MAX_DATA, ' '));
    EXPECT_FALSE(engine_->dicVal.has("int_a"));
    EXPECT_TRUE(log.contains("bytes refused"));
    EXPECT_EQ(engine_->defaultSettingsData, CtrlEU::BUILT_IN_DATA);
}

TEST_F(PrivacyData, ElementsAndTheirAttributes) {
    rt::LogCapture log;
    engine_->parse(readAsset("services/consent/test-broken.txt"));
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:no parameter in element 'ctrl_a'->x"));  // "abc": not finite
    EXPECT_TRUE(el("ctrl_a")->visible());   // the text false is a non-empty text
    EXPECT_EQ(engine_->element("ctrl_c"), nullptr);  // building stopped at wrong_b
    EXPECT_EQ(engine_->curPopUp->numChildren(), 1);
    EXPECT_EQ(engine_->getVal("int_a").toInt32(), 1);
    // One block names ctrl_a twice to show how duplicates are held: each gets its own object in
    // the container, while the lookup by name keeps the later one. The empty text for visible
    // counts as false, unlike the text false above.
    engine_->parse("popup_group:{p:{ ctrl_a:{visible:'' x:'1e9' scaleY:'-1e9'} ctrl_a:{x:'2'}}}");
    EXPECT_EQ(engine_->curPopUp->numChildren(), 2);     // both are shown
    EXPECT_EQ(engine_->element("ctrl_a")->x(), 2);      // the name reaches the second
    // This raw pointer keeps nothing alive. The disposed() check at the end of the test relies on
    // a removed element living on until the next tick, so no frame may be stepped in between.
    auto* first = dynamic_cast<TalEf*>(engine_->curPopUp->getChildAt(0));
    EXPECT_FALSE(first->visible());
    EXPECT_EQ(first->x(), TalEf::MAX_OFFSET);
    EXPECT_EQ(first->scaleY(), -TalEf::MAX_SCALE);
    EXPECT_EQ(first->name, "ctrl_a");
    // A popup the group does not hold: logged, the shadow up, nothing built.
    log.clear();
    EXPECT_FALSE(engine_->gotoPopup("nothing"));
    EXPECT_TRUE(log.contains("\t!!!\t[CtrlEU]:findBody >> no key in arr "));
    EXPECT_EQ(engine_->curPopUp->numChildren(), 0);
    EXPECT_EQ(engine_->shadow()->parent(), engine_.get());
    EXPECT_TRUE(first->disposed());
}

TEST_F(PrivacyData, FramesByPath) {
    auto def = std::make_shared<rt::TimelineDef>();
    // Three frames with the label end on the third: the text 2 is taken as a frame number, end as
    // a label, and 99 lies past the last frame and is refused. frameS leaves the clip stopped,
    // frameP leaves it playing.
    def->frames(3).label("end", 3);
    auto inner = std::make_shared<rt::MovieClip>(def);
    inner->name = "inner";
    auto outer = rt::create<rt::MovieClip>();
    outer->addChild(inner);
    EXPECT_TRUE(CtrlEU::applyAttribute(*outer, "inner.frameS", Value("2")));
    EXPECT_EQ(inner->currentFrame(), 2);
    EXPECT_FALSE(inner->isPlaying());
    EXPECT_TRUE(CtrlEU::applyAttribute(*outer, "inner.frameP", Value("end")));
    EXPECT_EQ(inner->currentFrame(), 3);
    EXPECT_TRUE(inner->isPlaying());
    EXPECT_FALSE(CtrlEU::applyAttribute(*outer, "inner.frameS", Value("nolabel")));
    EXPECT_FALSE(CtrlEU::applyAttribute(*outer, "inner.frameS", Value("99")));
    EXPECT_FALSE(CtrlEU::applyAttribute(*outer, "frameS", Value("2")));  // an ordinary member name
    EXPECT_FALSE(CtrlEU::applyAttribute(*outer, "missing.frameS", Value("2")));
}

TEST_F(PrivacyData, PopupScaling) {
    struct Case {
        int w, h;
        double aspect, size;
        double scaleX, scaleY;
    };
    // The rows fit scaleX = aspect / (w / h) * size and scaleY = size. For the 1000 x 1000 screen
    // that is 1.667 / 1 * 1, so only the width is stretched. A size that is not a number counts as
    // 1, and a huge one is held at MAX_SCALE.
    const Case cases[] = {
        {1280, 768, 1280.0 / 768, 1, 1, 1},
        {1000, 1000, 1280.0 / 768, 1, 1280.0 / 768, 1},
        {1280, 768, 1280.0 / 768, 2, 2, 2},
        {1280, 768, 1280.0 / 768, std::nan(""), 1, 1},
        {1280, 768, 1280.0 / 768, 1e9, TalEf::MAX_SCALE, TalEf::MAX_SCALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " size " + std::to_string(c.size));
        // Both scales go back to 1 so that no row starts from the result of the row before it.
        engine_->curPopUp->setScaleX(1);
        engine_->curPopUp->setScaleY(1);
        rt::stage().setScreenSize(c.w, c.h);
        engine_->aspectStageWH = c.aspect;
        // The row is captured by reference and lives in the table until the test body ends, so the
        // hook must not be called later than that. The parse below is what makes the engine ask
        // for the size.
        engine_->hooks.popupSize = [&] { return c.size; };
        engine_->parse("x:'0'");
        EXPECT_NEAR(engine_->curPopUp->scaleX(), c.scaleX, 1e-9);
        EXPECT_NEAR(engine_->curPopUp->scaleY(), c.scaleY, 1e-9);
    }
}

TEST_F(PrivacyData, GotoInsideAPressDisposesSafely) {
    engine_->parse("popup_group:{p1:{ ctrl_a:{onPress:'goto=p2; ctrl_b.x=5;'} ctrl_a:{} } p2:{ ctrl_b:{} }}");
    // Weak pointers, so that the test does not itself keep the elements alive and the expiry
    // checks below mean something.
    std::weak_ptr<rt::DisplayObject> first = engine_->curPopUp->getChildAtShared(0);
    std::weak_ptr<rt::DisplayObject> second = engine_->curPopUp->getChildAtShared(1);
    // Press the first ctrl_a (the one replaced in the table).
    rt::MouseEvent down(rt::MouseEvent::MOUSE_DOWN, true);
    // The temporary from lock() holds the element just for this statement. That it is still alive
    // afterwards must therefore come from the program's own delayed release.
    first.lock()->dispatchEvent(down);
    EXPECT_EQ(engine_->currentPopup(), "p2");
    EXPECT_EQ(engine_->element("ctrl_b")->x(), 5);  // commands after the goto reach the new popup
    ASSERT_FALSE(first.expired());                  // alive until the event is over...
    EXPECT_TRUE(dynamic_cast<TalEf*>(first.lock().get())->disposed());
    EXPECT_TRUE(dynamic_cast<TalEf*>(second.lock().get())->disposed());  // the replaced one too
    rt::Runtime::get().stepFrame();
    EXPECT_TRUE(first.expired());                   // ...and gone after the next tick
    EXPECT_TRUE(second.expired());
}

TEST_F(PrivacyData, FramePassSkipsWhatAGotoRemoved) {
    engine_->parse("popup_group:{p1:{ ctrl_a:{onEf:'goto=p2;'} ctrl_b:{onEf:'int_ran=1;'} } p2:{ ctrl_c:{onEf:'int_c=1;'} }}");
    rt::Runtime::get().stepFrame();
    EXPECT_EQ(engine_->currentPopup(), "p2");
    // ctrl_b comes after ctrl_a in the same pass, but the goto has removed it by then, so its list
    // must not run.
    EXPECT_FALSE(engine_->dicVal.has("int_ran"));
    rt::Runtime::get().stepFrame();
    EXPECT_EQ(engine_->getVal("int_c").toInt32(), 1);
    // A failing list ends the pass; the next tick starts a new one.
    engine_->parse("popup_group:{p3:{ ctrl_a:{onEf:'int_n=ctrl_a.nothing;'} ctrl_b:{onEf:'int_b=1;'} }}");
    rt::Runtime::get().stepFrame();
    EXPECT_FALSE(engine_->dicVal.has("int_b"));
    // Back and forth through onEf lists, one jump per tick.
    engine_->parse("popup_group:{p4:{ ctrl_a:{onEf:'goto=p5;'} } p5:{ ctrl_b:{onEf:'goto=p4;'} }}");
    // The parse opens p4, and each tick makes one jump: p5 after the first, p4 after the second.
    // An even count such as 50 ends on p4; an odd one would end on p5.
    for (int i = 0; i < 50; ++i) rt::Runtime::get().stepFrame();
    EXPECT_EQ(engine_->currentPopup(), "p4");
}

TEST_F(PrivacyData, SampleFlowParses) {
    rt::LogCapture log;
    engine_->parse(readAsset("services/consent/popup-data.txt"));
    EXPECT_EQ(engine_->currentPopup(), "age");
    std::vector<std::string> popups;
    // The names are copied out, so the loop at the end does not walk the engine's own list while
    // gotoPopup is working on it.
    for (auto& p : engine_->popupGroup()) popups.push_back(p.name);
    EXPECT_EQ(popups, (std::vector<std::string>{"age", "agekeys", "parents", "failed", "consent"}));
    for (auto& line : log.lines()) EXPECT_EQ(line.find("[CtrlEU]"), std::string::npos) << line;
    for (const char* name : {"vec_panel", "txt_title", "scroll_year", "btn_ok", "txt_keys", "txt_hint"})
        EXPECT_NE(engine_->element(name), nullptr) << name;
    EXPECT_EQ(engine_->getVal("str_country").toString(), "EU");
    // An entry can exist and hold no value. has() tells that apart from a name that was not set at
    // all, which getVal alone does not show here.
    EXPECT_TRUE(engine_->dicVal.has("int_callback"));
    EXPECT_TRUE(engine_->getVal("int_callback").isNone());
    // Every popup of the flow builds without a failing attribute.
    for (const std::string& p : popups) {
        // Cleared for each popup, so a message is reported under the popup that caused it.
        log.clear();
        EXPECT_TRUE(engine_->gotoPopup(p)) << p;
        for (auto& line : log.lines()) EXPECT_EQ(line.find("[CtrlEU]"), std::string::npos) << p << ": " << line;
    }
}

}  // namespace
