// The popup command language: cutting, values, conditions, static commands and the caps.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "privacy/CtrlEU.h"
#include "privacy/PopupText.h"
#include "privacy/elements/TalEf.h"
#include "privacy/elements/TalPopup.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"
#include "privacy_fixture.h"

namespace {

using privacy::CtrlEU;
using privacy::PopupText;
using rt::Value;

// Reads store entries back as text, so that one table can compare numbers, booleans, strings, null
// and absence alike.
class PrivacyCommands : public PrivacyEngineTest {
protected:
    PrivacyCommands() : PrivacyEngineTest("tardimo-commands-") {}
    // "absent", "null" (listed without a value) or the text form.
    std::string state(const std::string& name) const {
        // Presence has to be asked first, because a listed name can hold null: "int_a=int_b;"
        // lists int_a as null, while "int_a;" leaves it absent.
        if (!engine_->dicVal.has(name)) return "absent";
        return privacy::textOf(engine_->getVal(name));
    }
};

// The rows show that the first character of a piece is not examined, so in "a=1;;b=2;" the second
// ";" opens the next piece instead of ending one. After a matched bracket exactly one more
// character is taken, whatever it is. That is why "if(x)[a=1;]b=2;" loses its "b" to the first
// piece and leaves "=2;". Text after the last cut is dropped.
TEST(PrivacyCutting, CommandListCuts) {
    struct Case {
        const char* list;
        // No value means the cutting failed on an unmatched bracket, while an empty vector means
        // there was simply nothing to run.
        std::optional<std::vector<std::string>> commands;
    };
    const Case cases[] = {
        {"a=1", std::vector<std::string>{}},
        {"a=1;b=2", std::vector<std::string>{"a=1;"}},
        {"a=1;;b=2;", std::vector<std::string>{"a=1;", ";b=2;"}},
        {"if(x)[a=1;]b=2;", std::vector<std::string>{"if(x)[a=1;]b", "=2;"}},
        {"if(x)[a=1;];b=2;", std::vector<std::string>{"if(x)[a=1;];", "b=2;"}},
        {"if(x)[[a];]];c;", std::vector<std::string>{"if(x)[[a];]]", ";c;"}},
        {"a;[b];", std::vector<std::string>{"a;", "[b];"}},
        {"a=1; [b=2;", std::nullopt},
        {"a=1;[b=2;", std::vector<std::string>{"a=1;", "[b=2;"}},  // the "[" is not scanned here
        {"", std::vector<std::string>{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        auto got = PopupText::cutList(c.list);
        // This must stop the test on a mismatch, since the expected commands are dereferenced
        // below.
        ASSERT_EQ(got.has_value(), c.commands.has_value());
        if (!got) continue;
        std::vector<std::string> texts(got->begin(), got->end());
        EXPECT_EQ(texts, *c.commands);
    }
}

TEST(PrivacyCutting, Tokens) {
    // Walks back from the "=" at index 8 over ";", tab and space to reach "b", then stops at the
    // space before it.
    EXPECT_EQ(PopupText::tokenBefore("  a b \t;=", 8), "b");
    EXPECT_EQ(PopupText::tokenBefore("=", 0), "");
    EXPECT_EQ(PopupText::tokenAfter("= ;\tx y", 1), "x");
    // With only separators left, tokenAfter gives no value, whereas tokenBefore gives an empty
    // string when nothing precedes the position.
    EXPECT_FALSE(PopupText::tokenAfter("a= ;", 2));
    // Inner pairs are counted, so the ")" after "b" does not end the content, and the later "(e)"
    // is ignored. An opening without its match gives no value.
    EXPECT_EQ(PopupText::pairContent("x(a(b)c)d(e)", '(', ')'), "a(b)c");
    EXPECT_FALSE(PopupText::pairContent("x(a", '(', ')'));
}

// Each row runs a list on a fresh store and checks what the store then holds.
TEST_F(PrivacyCommands, TableOfListsAndTheirEffects) {
    struct Case {
        const char* list;
        // What parseCmdList returns. False does not mean that nothing ran: "int_a=1;[int_b=2;"
        // fails but leaves int_a at 1.
        bool ok;
        std::vector<std::pair<const char*, const char*>> want;  // name -> "absent", "null" or text
    };
    // The prefix of the target picks the conversion, so "1x" becomes 0 under int_ but NaN under
    // num_. A str_ source without a stored value yields the rest of its own name: str_country
    // gives "country" until it is set to "EU". An unset int_x equals null, yet both int_x<5 and
    // int_x>=5 are false. Where the "i" of int_b is swallowed, the remaining "nt_b=2;" leaves
    // int_b unset.
    const std::vector<Case> cases = {
        {"int_a=1", true, {{"int_a", "absent"}}},                    // no closing ";": nothing runs
        {"int_a=1;int_b=2", true, {{"int_a", "1"}, {"int_b", "absent"}}},
        {"int_a=1;;int_b=2;", true, {{"int_a", "1"}, {"int_b", "2"}}},
        {" ; int_a=1;", true, {{"int_a", "1"}}},
        {"if(1==1)[int_a=1;]int_b=2;", true, {{"int_a", "1"}, {"int_b", "absent"}}},  // "i" swallowed
        {"if(1==1)[int_a=1;];int_b=2;", true, {{"int_a", "1"}, {"int_b", "2"}}},
        {"if(1==1)[if(2==3)[int_a=1;];];", true, {{"int_a", "absent"}}},
        {"if(1==1)[if(2==2)[int_a=1;];];", true, {{"int_a", "1"}}},
        {"int_a = 5 ;", true, {{"int_a", "5"}}},
        {"if( int_x == null )[int_a=1;];", true, {{"int_a", "1"}}},
        {"if(int_x==null)[int_a=1;];", true, {{"int_a", "1"}}},
        {"if(int_x<5)[int_a=1;];if(int_x>=5)[int_b=1;];", true, {{"int_a", "absent"}, {"int_b", "absent"}}},
        {"int_x=5;if(int_x>=5)[int_a=1;];if(int_x>5)[int_b=1;];if(int_x<=5)[int_c=1;];", true,
         {{"int_a", "1"}, {"int_b", "absent"}, {"int_c", "1"}}},
        {"int_x=5;if(int_x!=5)[int_a=1;];if(int_x!=6)[int_b=1;];", true, {{"int_a", "absent"}, {"int_b", "1"}}},
        {"str_c=str_country;", true, {{"str_c", "country"}}},
        {"str_country=str_EU;str_c=str_country;", true, {{"str_country", "EU"}, {"str_c", "country"}}},
        {"int_a=1; [int_b=2;", false, {{"int_a", "absent"}}},         // unmatched "[": nothing runs
        {"int_a=1;[int_b=2;", false, {{"int_a", "1"}}},               // the "[" fails its own command
        {"if(int_a)[int_b=1;];", true, {{"int_b", "absent"}}},         // no operator: false
        {"iff[int_a=4;];", true, {{"int_a", "absent"}}},               // no condition: false
        {"[int_a=4;];", true, {{"int_a", "4"}}},                       // no "if": one assignment
        {"int_a=0x1F;num_b=.5;int_c=1x;", true, {{"int_a", "31"}, {"num_b", "0.5"}, {"int_c", "0"}}},
        {"num_b=1x;", true, {{"num_b", "NaN"}}},
        {"str_c=cmd_goto=game;", true, {{"str_c", "goto=game;"}}},
        {"int_a=int_b;", true, {{"int_a", "null"}}},
        {"int_a=;", true, {{"int_a", "null"}}},                        // source: the whole command
        {"x.int_a=3;", true, {{"int_a", "3"}}},                        // no element "x": the store
        {"bol_a=true;bol_b=false;str_t=true;", true, {{"bol_a", "true"}, {"bol_b", "false"}, {"str_t", "true"}}},
        {"int_a=1;if(int_a==1)[int_b=2;];", true, {{"int_b", "2"}}},
        {"plain=5;", true, {{"plain", "absent"}}},
        {"int_a;", true, {{"int_a", "absent"}}},                       // no "=": nothing
        {";", true, {}},
        {"int_a=1;if(int_a==1)[int_b=2;];int_c=3;", true, {{"int_a", "1"}, {"int_b", "2"}, {"int_c", "3"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // The rows share one engine, so without this an int_a set by an earlier row would break
        // the rows that expect it absent.
        engine_->dicVal.clear();
        EXPECT_EQ(engine_->parseCmdList(c.list), c.ok);
        for (auto& [name, want] : c.want) EXPECT_EQ(state(name), want) << name;
    }
}

TEST_F(PrivacyCommands, TraceLineAndStaticCommands) {
    rt::LogCapture log;
    // Each tr writes a tab, the name and the value to the log. An unset int_ name shows null,
    // while the unset str_hi shows its own text "hi".
    engine_->parseCmdList("int_a=7;tr=int_a;tr=int_none;tr=str_hi;");
    EXPECT_TRUE(log.contains("\tint_a = 7"));
    EXPECT_TRUE(log.contains("\tint_none = null"));
    EXPECT_TRUE(log.contains("\tstr_hi = hi"));

    EXPECT_TRUE(engine_->parseCmdList("btnMainConsent=1;"));
    EXPECT_EQ(engine_->btnMainConsent->scaleX(), 1);
    // The command also records its value in the store, and identical checks it against a number,
    // not the text "1".
    EXPECT_TRUE(engine_->dicVal.entry("int_btn_consent")->identical(Value(1.0)));
    engine_->parseCmdList("btnMainConsent=0;");
    EXPECT_EQ(engine_->btnMainConsent->scaleX(), 0);
    engine_->parseCmdList("btnMainConsent=abc;");  // not a number: ignored
    EXPECT_EQ(engine_->btnMainConsent->scaleX(), 0);

    // goto=game: int_callback 1 only when it has no value; the store saved; the hook once.
    int closed = 0;
    engine_->hooks.allFormsClosed = [&] { ++closed; };
    // int_callback has no value at this point, so goto=game fills in 1 before the next command
    // runs.
    engine_->parseCmdList("goto=game;int_after=1;");
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(state("int_callback"), "1");
    EXPECT_EQ(state("int_after"), "1");  // commands after goto=game still run
    EXPECT_TRUE(rt::LocalStore::open(CtrlEU::STORE_NAME)->has(CtrlEU::ENTRY_LEVEL));
    // Zero counts as a value, so goto=game must leave it alone instead of replacing it with 1.
    engine_->parseCmdList("int_callback=0;goto=game;");
    EXPECT_EQ(state("int_callback"), "0");

    int privacyShown = 0;
    engine_->hooks.showPrivacy = [&] { ++privacyShown; };
    engine_->parseCmdList("goto=privacy;");
    EXPECT_EQ(privacyShown, 1);
}

TEST_F(PrivacyCommands, ElementMembersAsTargetsAndSources) {
    // Two elements share the name ctrl_a, with x at 10 and 20, to show which of them a lookup
    // finds.
    engine_->parse("popup_group:{p1:{ ctrl_a:{x:'10'} ctrl_a:{x:'20'} ctrl_b:{}}}");
    // The value travels from element to store to element: num_x takes 20 from ctrl_a.x, then
    // ctrl_b.y takes 20 from num_x. The name "this" stands for the current popup.
    EXPECT_TRUE(engine_->parseCmdList("num_x=ctrl_a.x;ctrl_b.y=num_x;this.x=5;"));
    EXPECT_EQ(state("num_x"), "20");  // the later element of the name
    EXPECT_EQ(engine_->element("ctrl_b")->y(), 20);
    EXPECT_EQ(engine_->curPopUp->x(), 5);
    // A hook given a one-command list.
    EXPECT_TRUE(engine_->parseCmdList("ctrl_b.onEf=cmd_int_ef=1;"));
    // Everything after cmd_ is kept as text, including the closing ";". Without that ";" the
    // hook's list would hold no complete command and do nothing when run.
    EXPECT_EQ(dynamic_cast<privacy::TalEf*>(engine_->element("ctrl_b"))->onEf(), "int_ef=1;");
    // A member the element does not have ends the handling; what ran before stays done.
    EXPECT_FALSE(engine_->parseCmdList("int_a=1;ctrl_b.nothing=1;int_b=1;"));
    EXPECT_EQ(state("int_a"), "1");
    EXPECT_EQ(state("int_b"), "absent");
    // An unknown member also fails when it is read, both as a source and inside a condition, where
    // it does not merely count as false.
    EXPECT_FALSE(engine_->parseCmdList("int_c=ctrl_b.nothing;"));
    EXPECT_FALSE(engine_->parseCmdList("if(ctrl_b.nothing==1)[int_d=1;];"));
    EXPECT_EQ(state("int_d"), "absent");
    // A non-finite number is refused; a huge one is clamped.
    EXPECT_FALSE(engine_->parseCmdList("ctrl_b.x=1x;"));
    EXPECT_EQ(engine_->element("ctrl_b")->x(), 0);
    // Unlike the refused value above, a finite number beyond the limit counts as success, and the
    // element ends up at MAX_SCALE.
    EXPECT_TRUE(engine_->parseCmdList("ctrl_b.scaleX=1e9;"));
    EXPECT_EQ(engine_->element("ctrl_b")->scaleX(), privacy::TalEf::MAX_SCALE);
}

TEST_F(PrivacyCommands, DeepNestingIsCapped) {
    rt::LogCapture log;
    std::string list;
    // Every condition is true, so only the depth cap can keep the innermost assignment from
    // running.
    for (int i = 0; i < 5000; ++i) list += "if(1==1)[";
    list += "int_a=1;";
    for (int i = 0; i < 5000; ++i) list += "];";
    EXPECT_FALSE(engine_->parseCmdList(list));
    EXPECT_EQ(state("int_a"), "absent");
    EXPECT_TRUE(log.contains("nested deeper than"));
    // The next handling starts afresh.
    EXPECT_TRUE(engine_->parseCmdList("int_b=1;"));
    EXPECT_EQ(state("int_b"), "1");
    // A nesting within the cap runs.
    std::string ok;
    // Eight levels of the same shape show that the cap, and not the nesting itself, stopped the
    // long list.
    for (int i = 0; i < 8; ++i) ok += "if(1==1)[";
    ok += "int_c=1;";
    for (int i = 0; i < 8; ++i) ok += "];";
    EXPECT_TRUE(engine_->parseCmdList(ok));
    EXPECT_EQ(state("int_c"), "1");
}

TEST_F(PrivacyCommands, PopupLoopsAreCapped) {
    struct Case {
        const char* data;
        const char* why;
    };
    const Case cases[] = {
        {"popup_group:{p1:{ ctrl_a:{onStart:'goto=p1;'}}}", "an onStart going to its own popup"},
        {"popup_group:{p1:{ ctrl_a:{onStart:'goto=p2;'}} p2:{ ctrl_b:{onStart:'goto=p1;'}}}", "two popups going to each other"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        rt::LogCapture log;
        // Parsing already shows the first popup and runs its onStart, so the loop starts and has
        // to be ended within this call.
        engine_->parse(c.data);
        EXPECT_TRUE(log.contains("handling ended"));
        // The engine still works afterwards.
        engine_->dicVal.clear();
        EXPECT_TRUE(engine_->parseCmdList("int_z=1;"));
        EXPECT_EQ(state("int_z"), "1");
    }
    // Lists jumping back and forth within one press.
    rt::LogCapture log;
    // These popups have no onStart, so the jumps below come from the list alone.
    engine_->parse("popup_group:{p1:{ ctrl_a:{}} p2:{ ctrl_b:{}}}");
    std::string list;
    // Makes 200 gotos in one list, which has to pass the cap on gotos within a single handling.
    for (int i = 0; i < 100; ++i) list += "goto=p2;goto=p1;";
    EXPECT_FALSE(engine_->parseCmdList(list));
    EXPECT_TRUE(log.contains("gotos in one handling"));
}

TEST_F(PrivacyCommands, OversizedListIsRefused) {
    rt::LogCapture log;
    // The list is MAX_DATA plus 8 bytes long, just over the limit. It begins with a complete
    // command, so int_a staying absent shows that the size is checked before anything runs.
    std::string list = "int_a=1;" + std::string(PopupText::MAX_DATA, ' ');
    EXPECT_FALSE(engine_->parseCmdList(list));
    EXPECT_EQ(state("int_a"), "absent");
    EXPECT_TRUE(log.contains("bytes refused"));
}

}  // namespace
