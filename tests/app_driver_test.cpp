// The headless driver in-process: step parsing, finding objects by name, taps, keys, the
// root scene's screens, screenshots and the display-list dump.
#include <cairo.h>
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Program.h"
#include "runtime/MovieClip.h"
#include "runtime/Runtime.h"
#include "runtime/TextField.h"

namespace {

namespace fs = std::filesystem;

// The fixture runs the app's code inside the test process. Tests turn a script into steps, hand
// them to app::Driver::run and check the exit code (0 done, 3 a failed step), the error text, the
// frame counter and the display list; the last two tests call app::parseOptions alone. The stage,
// frame counter and application object are process-wide, so they are reset around a test, while
// the folder is made anew for each one.
class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        dir = makeTempDir("tardimo-driver-");
        fs::create_directories(dir);
        rt::Runtime::get().reset();
        rt::NativeApplication::instance().resetForTests();
    }
    // The root scene factory is global and outlives the test body. One left in place would give
    // the next startProgram this test's scene, whose frame scripts may hold references to locals
    // that are gone, such as the log in the screen test.
    void TearDown() override {
        app::setRootSceneFactory(nullptr);
        rt::NativeApplication::instance().resetForTests();
        rt::Runtime::get().reset();
        fs::remove_all(dir);
    }
    // For scripts a test expects to be good. A parse error is recorded as a failure and an empty
    // list comes back, so the test goes on without reading an empty optional.
    static std::vector<app::Step> steps(const std::string& script) {
        std::string error;
        auto s = app::parseSteps(script, error);
        EXPECT_TRUE(s.has_value()) << error;
        return s.value_or(std::vector<app::Step>{});
    }
    fs::path dir;
};

// The script splits into seven pieces at the semicolons. The empty one between the doubled
// semicolons is dropped, which leaves six steps and puts drag at index 2. Spaces around a step are
// ignored.
TEST_F(Driver, ParsesSteps) {
    std::string error;
    auto s = app::parseSteps(" wait 5;tap-at 10 20 ;; drag 1 2 3 4 5; tap wp_mc.wp.ctrl_mc2; key back; quit ", error);
    ASSERT_TRUE(s.has_value()) << error;
    ASSERT_EQ(6u, s->size());
    EXPECT_EQ("wait", (*s)[0].verb);
    EXPECT_EQ(std::vector<std::string>{"5"}, (*s)[0].args);
    EXPECT_EQ((std::vector<std::string>{"10", "20"}), (*s)[1].args);
    EXPECT_EQ(5u, (*s)[2].args.size());
    EXPECT_EQ(std::vector<std::string>{"wp_mc.wp.ctrl_mc2"}, (*s)[3].args);
    EXPECT_EQ("quit", (*s)[5].verb);
    // An empty script is a valid list with no steps, not an error.
    EXPECT_TRUE(app::parseSteps("", error).value().empty());
}

TEST_F(Driver, RejectsMalformedSteps) {
    struct Case {
        const char* script;
        const char* mention;  // a part of the error text
    };
    // The cases cover an unknown verb, too few or too many arguments, words or a negative number
    // where a count belongs, a drag in zero moves, and unknown names. The last one shows that a
    // good first step does not save a script with a bad second one.
    const std::vector<Case> cases = {
        {"jump 3", "jump"},
        {"wait", "wait"},
        {"wait 1 2", "wait"},
        {"wait five", "five"},
        {"wait -1", "-1"},
        {"wait-ms x", "x"},
        {"tap-at 10", "tap-at"},
        {"tap-at 10 y", "y"},
        {"drag 1 2 3 4", "drag"},
        {"drag 1 2 3 4 0", "0"},
        {"key hyperspace", "hyperspace"},
        {"net maybe", "maybe"},
        {"screen two", "two"},
        {"shot", "shot"},
        {"draw now", "draw"},
        {"quit now", "quit"},
        {"wait 1; bogus", "bogus"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parseSteps(c.script, error).has_value()) << c.script;
        EXPECT_NE(std::string::npos, error.find(c.mention)) << c.script << ": " << error;
    }
}

// Steps made without the parser meet the same checks before they run.
TEST_F(Driver, StepsMadeWithoutTheParserAreCheckedBeforeTheyRun) {
    struct Case {
        app::Step step;
        const char* mention;
    };
    // The step structs are filled by hand, so a wrong verb, argument count or value reaches the
    // driver without passing parseSteps.
    const std::vector<Case> cases = {
        {{"jump", {"3"}}, "unknown step \"jump\""},
        {{"wait", {}}, "needs 1 argument"},
        {{"wait", {"five"}}, "\"five\" is not a count"},
        {{"screen", {"2.5"}}, "a frame number"},
        {{"key", {"hyperspace"}}, "hyperspace"},
    };
    for (const auto& c : cases) {
        app::Driver d;
        // The wait behind the refused step is there to be skipped: had the run gone on, the frame
        // counter would stand at 2 and not 0.
        EXPECT_EQ(3, d.run({c.step, app::Step{"wait", {"2"}}})) << c.step.verb;
        EXPECT_NE(std::string::npos, d.error().find(c.mention)) << c.step.verb << ": " << d.error();
    }
    EXPECT_EQ(0, rt::Runtime::get().frameCount());  // nothing after the refused step ran
}

// Builds a filled rectangle drawn from its own origin, so x and y give its top left corner in the
// parent and its centre is at x + w/2, y + h/2. The fill gives the pointer an area to hit. The
// caller still has to add it to a parent.
std::shared_ptr<rt::Sprite> pad(const std::string& name, double x, double y, double w, double h) {
    auto s = std::make_shared<rt::Sprite>();
    s->name = name;
    s->graphics().beginFill(0x88CC44);
    s->graphics().drawRect(0, 0, w, h);
    s->setPosition(x, y);
    return s;
}

TEST_F(Driver, TapFindsTheFirstVisibleObjectByNameOrDottedPath) {
    auto& st = rt::stage();
    auto scene = pad("scene", 0, 0, 1280, 768);
    auto hiddenPanel = pad("wp_mc", 0, 0, 100, 100);
    hiddenPanel->setVisible(false);
    hiddenPanel->addChild(pad("ok", 0, 0, 50, 50));
    auto panel = pad("wp_mc", 400, 300, 200, 200);
    auto inner = pad("wp", 10, 10, 150, 150);
    auto ok = pad("ok", 100, 100, 40, 20);
    inner->addChild(ok);
    panel->addChild(inner);
    // The hidden panel goes in before the visible one of the same name, so it comes first in child
    // order and only its visibility can rule it out.
    scene->addChild(hiddenPanel);
    scene->addChild(panel);
    st.addChild(scene);
    EXPECT_EQ(ok.get(), app::findByPath("ok"));  // the hidden panel's ok is skipped
    // A dotted path may skip levels: wp lies between wp_mc and ok, yet the shorter path finds the
    // same object as the full one.
    EXPECT_EQ(ok.get(), app::findByPath("wp_mc.ok"));
    EXPECT_EQ(ok.get(), app::findByPath("wp_mc.wp.ok"));
    EXPECT_EQ(nullptr, app::findByPath("wp_mc.nothing"));
    EXPECT_EQ(nullptr, app::findByPath("nothing"));

    std::vector<std::string> log;
    ok->addEventListener(rt::MouseEvent::CLICK, rt::ListenerKey::unique(), [&](rt::Event& e) {
        auto& m = static_cast<rt::MouseEvent&>(e);
        log.push_back("click at " + std::to_string(int(m.stageX)) + "," + std::to_string(int(m.stageY)) + " frame " +
                      std::to_string(rt::Runtime::get().frameCount()));
    });
    ok->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(),
                         [&](rt::Event&) { log.push_back("down frame " + std::to_string(rt::Runtime::get().frameCount())); });
    app::Driver d;
    EXPECT_EQ(0, d.run(steps("tap wp_mc.wp.ok")));
    // The centre of ok: (400 + 10 + 100 + 20, 300 + 10 + 100 + 10); one frame between press and release.
    EXPECT_EQ((std::vector<std::string>{"down frame 0", "click at 530,420 frame 1"}), log);
    log.clear();
    // The runtime is not reset between the two runs, so the counter goes on from 1: press at frame
    // 1, release at frame 2, then three more frames make 5.
    EXPECT_EQ(0, d.run(steps("tap-at 530 420; wait 3")));
    EXPECT_EQ((std::vector<std::string>{"down frame 1", "click at 530,420 frame 2"}), log);
    EXPECT_EQ(5, rt::Runtime::get().frameCount());
    // A name that is not there fails the run.
    app::Driver bad;
    // The failed tap ends the run with 3 before the wait, so the counter stays at 5.
    EXPECT_EQ(3, bad.run(steps("tap missing_btn; wait 1")));
    EXPECT_NE(std::string::npos, bad.error().find("missing_btn"));
    EXPECT_EQ(5, rt::Runtime::get().frameCount());
}

TEST_F(Driver, DragMovesThePointerInSteps) {
    auto& st = rt::stage();
    auto piece = pad("piece", 0, 0, 20, 20);
    st.addChild(piece);
    // With true the piece's origin jumps to the pointer. If it kept the grab offset of 10,10
    // instead, the drag would leave it at 100,50 and not at 110,60.
    piece->addEventListener(rt::MouseEvent::MOUSE_DOWN, rt::ListenerKey::unique(), [&](rt::Event&) { piece->startDrag(true); });
    piece->addEventListener(rt::MouseEvent::MOUSE_UP, rt::ListenerKey::unique(), [&](rt::Event&) { piece->stopDrag(); });
    std::vector<int> xs;
    st.addEventListener(rt::MouseEvent::MOUSE_MOVE, rt::ListenerKey::unique(), [&](rt::Event&) { xs.push_back(int(piece->x())); });
    app::Driver d;
    // The press lands at 10,10, inside the 20 by 20 piece. Four moves cover 100 across and 50
    // down, so one move adds 25 to x and 12.5 to y, which gives 35, 60, 85 and 110.
    EXPECT_EQ(0, d.run(steps("drag 10 10 110 60 4")));
    EXPECT_EQ(110, piece->x());
    EXPECT_EQ(60, piece->y());
    EXPECT_EQ(nullptr, st.dragged());
    // The first move comes before the press that starts the drag.
    EXPECT_EQ((std::vector<int>{0, 35, 60, 85, 110}), xs);
}

TEST_F(Driver, KeysAndActivation) {
    auto& app = rt::NativeApplication::instance();
    std::vector<std::string> log;
    // The key is kept in a variable because the same listener has to be removed further down; the
    // other listeners are not removed by hand.
    auto key = rt::ListenerKey::unique();
    app.addEventListener(rt::KeyboardEvent::KEY_DOWN, key, [&](rt::Event& e) {
        log.push_back("key " + std::to_string(static_cast<rt::KeyboardEvent&>(e).keyCode));
        // Cancelling the event is what keeps the Back key from asking the program to exit in the
        // first run.
        e.preventDefault();
    });
    app.addEventListener(rt::Event::DEACTIVATE, rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("deactivate"); });
    app.addEventListener(rt::Event::ACTIVATE, rt::ListenerKey::unique(), [&](rt::Event&) { log.push_back("activate"); });
    app::Driver d;
    EXPECT_EQ(0, d.run(steps("key menu; key search; key back; deactivate; activate")));
    EXPECT_EQ((std::vector<std::string>{"key " + std::to_string(rt::Keyboard::MENU), "key " + std::to_string(rt::Keyboard::SEARCH),
                                        "key " + std::to_string(rt::Keyboard::BACK), "deactivate", "activate"}),
              log);
    EXPECT_FALSE(app.exitRequested());  // Back was cancelled
    // Back that nobody cancels leaves the program; later steps do not run.
    app.removeEventListener(rt::KeyboardEvent::KEY_DOWN, key);
    app::Driver d2;
    // Leaving through Back counts as a normal end, so the code is 0 though the wait was not
    // reached. The zero frame count below also shows that the key and activation steps of the
    // first run used no frames.
    EXPECT_EQ(0, d2.run(steps("key back; wait 10")));
    EXPECT_TRUE(app.exitRequested());
    EXPECT_EQ(0, rt::Runtime::get().frameCount());
}

TEST_F(Driver, ScreenSendsTheRootSceneToAFrameAndStops) {
    std::vector<std::string> log;
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(8);
    // The frame number is captured by value because the loop variable changes; the log is captured
    // by reference, so the scripts write to this test's list.
    for (int f = 1; f <= 8; ++f) def->script(f, [&log, f](rt::MovieClip&) { log.push_back("screen " + std::to_string(f)); });
    app::setRootSceneFactory([def] { return rt::create<rt::MovieClip>(def); });
    app::Options o;
    o.headless = true;
    app::startProgram(o);
    auto* root = dynamic_cast<rt::MovieClip*>(rt::stage().getChildAt(0));
    ASSERT_NE(nullptr, root);
    app::Driver d;
    // The clip has eight frames, so if it still played after the screen step, the two waited
    // frames would add more entries to the log. Just two entries mean it went to frame 4 without
    // running the scripts between and stayed there.
    EXPECT_EQ(0, d.run(steps("wait 1; screen 4; wait 2")));
    EXPECT_EQ((std::vector<std::string>{"screen 1", "screen 4"}), log);
    EXPECT_EQ(4, root->currentFrame());
    EXPECT_FALSE(root->isPlaying());
    app::Driver bad;
    // Frame 9 is a well-formed number, so the parser accepts it; the step fails only when it runs,
    // because the scene has eight frames.
    EXPECT_EQ(3, bad.run(steps("screen 9")));
}

TEST_F(Driver, ShotWritesAScreenSizedPng) {
    app::Options o;
    o.headless = true;
    app::startProgram(o);
    std::string png = (dir / "shot.png").string();
    app::Driver d;
    // No screen size was set, so the picture has the default size of 1280x768.
    ASSERT_EQ(0, d.run(steps("wait 2; shot " + png)));
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    ASSERT_EQ(CAIRO_STATUS_SUCCESS, cairo_surface_status(s));
    EXPECT_EQ(1280, cairo_image_surface_get_width(s));
    EXPECT_EQ(768, cairo_image_surface_get_height(s));
    cairo_surface_destroy(s);
    // A folder that does not exist fails the step.
    app::Driver bad;
    EXPECT_EQ(3, bad.run(steps("shot " + (dir / "no" / "such" / "x.png").string())));
    // A frame drawn as a window would show it writes nothing.
    app::Driver drawn;
    EXPECT_EQ(0, drawn.run(steps("draw; wait 1; draw")));
    // The one entry is shot.png from the first run. Neither the failed shot nor the draw steps
    // added a file or folder.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
}

TEST_F(Driver, DumpDescribesTheDisplayList) {
    auto def = std::make_shared<rt::TimelineDef>();
    def->frames(3).label("intro", 2);
    rt::Placement title;
    title.name = "title_txt";
    // The placement reaches the last frame, so the text is still on the display list at frame 2,
    // where the dump is taken.
    title.to = 3;
    title.make = [] {
        auto tf = std::make_shared<rt::TextField>();
        tf->setText("Hello");
        return tf;
    };
    def->place(title);
    app::setRootSceneFactory([def] {
        auto mc = rt::create<rt::MovieClip>(def);
        mc->name = "root1";
        mc->setSymbolName("RootScene");
        return mc;
    });
    app::Options o;
    o.headless = true;
    app::startProgram(o);
    rt::MovieClip* root = dynamic_cast<rt::MovieClip*>(rt::stage().getChildAt(0));
    // Stopping on frame 2 fixes the frame number and label in the dump and keeps the clip there
    // for the second dump, which must equal the first.
    root->gotoAndStop(2);
    nlohmann::json j = app::dumpDisplayList(rt::stage());
    EXPECT_EQ("stage", j["kind"]);
    for (const char* key : {"name", "symbol", "kind", "visible", "alpha", "x", "y", "scaleX", "scaleY", "children"})
        EXPECT_TRUE(j.contains(key)) << key;
    const auto& r = j.at("children").at(0);
    EXPECT_EQ("root1", r["name"]);
    EXPECT_EQ("RootScene", r["symbol"]);
    EXPECT_EQ("clip", r["kind"]);
    EXPECT_EQ(2, r["frame"]);
    EXPECT_EQ(3, r["frames"]);
    EXPECT_EQ("intro", r["label"]);
    const auto& t = r.at("children").at(0);
    EXPECT_EQ("text", t["kind"]);
    EXPECT_EQ("Hello", t["text"]);
    EXPECT_EQ("TextField", t["symbol"]);  // no library symbol: the class
    // A text field is a leaf: its entry leaves the key out and does not carry an empty list.
    EXPECT_FALSE(t.contains("children"));
    // Through the driver, into a file.
    std::string path = (dir / "out.json").string();
    app::Driver d;
    ASSERT_EQ(0, d.run(steps("dump " + path)));
    std::ifstream f(path);
    nlohmann::json fromFile = nlohmann::json::parse(f);
    EXPECT_EQ(j, fromFile);
}

// No factory is set here, so startProgram puts a single text field on the stage in place of a
// scene. A headless start also leaves the runtime on its virtual clock.
TEST_F(Driver, WithoutARootSceneTheProgramShowsItsName) {
    app::Options o;
    o.headless = true;
    app::startProgram(o);
    ASSERT_EQ(1, rt::stage().numChildren());
    auto* title = app::findByPath("title_txt");
    auto* tf = dynamic_cast<rt::TextField*>(title);
    ASSERT_NE(nullptr, tf);
    EXPECT_EQ("tardimo", tf->text());
    EXPECT_TRUE(rt::Runtime::get().virtualClock());
}

TEST_F(Driver, OptionsParse) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string check;  // what to compare, for good ones
    };
    // The first case pins the defaults, and the ios one shows that the device does not change the
    // size. 10x10 has the right form but is still refused, as is a third number after the height.
    // An empty folder name counts as a bad value.
    const std::vector<Case> cases = {
        {{}, true, "desktop 1280x768"},
        {{"--headless", "--device", "android", "--screen", "800x480", "--lang", "de"}, true, "android 800x480"},
        {{"--device", "ios"}, true, "ios 1280x768"},
        {{"--device", "phone"}, false, ""},
        {{"--screen", "800"}, false, ""},
        {{"--screen", "10x10"}, false, ""},
        {{"--screen", "800x480x2"}, false, ""},
        {{"--lang"}, false, ""},
        {{"--data-dir", ""}, false, ""},
        {{"--fly"}, false, ""},
    };
    for (const auto& c : cases) {
        std::string error;
        auto o = app::parseOptions(c.args, error);
        EXPECT_EQ(c.ok, o.has_value()) << (c.args.empty() ? "(none)" : c.args[0]) << ": " << error;
        // The option set is read only when there is one, so a good case that fails to parse is
        // reported above and does not end in reading an empty optional.
        if (o && c.ok) {
            EXPECT_EQ(c.check, o->device + " " + std::to_string(o->screenWidth) + "x" + std::to_string(o->screenHeight));
        }
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
}

// An option's value is the next argument, never the next option: the option that lacks it
// is named.
TEST_F(Driver, AnOptionMissingItsValueNeverTakesTheNextOption) {
    struct Case {
        std::vector<std::string> args;
        const char* missing;  // the option named in the error
    };
    // The value can be missing because another option follows or because the list ends, as in the
    // last case. In the one before it, --help after --run is not taken as the script, and the
    // error still names --run.
    const std::vector<Case> cases = {
        {{"--lang", "--run", "wait 1; quit"}, "--lang"},
        {{"--device", "--headless"}, "--device"},
        {{"--screen", "--lang", "de"}, "--screen"},
        {{"--data-dir", "--verbose"}, "--data-dir"},
        {{"--headless", "--run", "--help"}, "--run"},
        {{"--lang", "de", "--screen"}, "--screen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        std::string error;
        EXPECT_FALSE(app::parseOptions(c.args, error).has_value());
        EXPECT_NE(std::string::npos, error.find(std::string("option ") + c.missing + " needs a value")) << error;
    }
    // A value that merely holds dashes further on is a value.
    std::string error;
    // Two dashes at the start mark an argument as an option. Dashes inside a word, or a single
    // leading one as in -x, leave it a plain value.
    auto o = app::parseOptions({"--data-dir", "my--games", "--lang", "-x", "--verbose"}, error);
    ASSERT_TRUE(o.has_value()) << error;
    EXPECT_EQ("my--games", o->dataDir);
    EXPECT_EQ("-x", o->lang);
    EXPECT_TRUE(o->verbose);
}

}  // namespace
