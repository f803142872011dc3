// tardimo_playthrough: plays the whole game headless on the virtual clock and draws every
// frame into a canvas of the screen's size, as the desktop window does; then prints the
// peak memory of the process (getrusage ru_maxrss), the memory at each screen, the art
// cache, and how many frames were drawn. The road: the title (left still for ten seconds),
// the intro, both tool scenes, face care with a lipstick painted on and an eye look, dress-up
// with every category's panel opened (and its next page) and clothes put on, the show screen
// and the replay back to the title.
//
//   tardimo_playthrough [WIDTHxHEIGHT]     (the screen; 1280x768 by default)
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "app/Options.h"
#include "app/Program.h"
#include "game/FacePaint.h"
#include "game/ItemPanel.h"
#include "game/RootScene.h"
#include "game/Install.h"
#include "runtime/CairoPtr.h"
#include "runtime/StageCanvas.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/Stage.h"
#include "runtime/SvgArt.h"
#include "tool_scene_steps.h"

namespace {

namespace fs = std::filesystem;
using game::RootScene;

double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;  // kilobytes on Linux
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

class Play {
public:
    explicit Play(std::shared_ptr<RootScene> root) : root_(std::move(root)) {}

    void run(const std::string& script) {
        std::string error;
        auto steps = app::parseSteps(script, error);
        app::Driver d;
        if (!steps || d.run(*steps) != 0) fail((steps ? d.error() : error) + "\n  in: " + script);
    }
    void step(int n) { rt::Runtime::get().stepFrames(n); }
    void waitFor(const std::function<bool()>& done, int limit, const char* what) {
        for (int i = 0; i < limit && !done(); ++i) step(1);
        if (!done()) fail(std::string("waited in vain for ") + what);
    }
    void expectFrame(int frame) {
        if (root_->currentFrame() != frame)
            fail("on frame " + std::to_string(root_->currentFrame()) + " instead of " + std::to_string(frame));
    }
    [[noreturn]] static void fail(const std::string& why) {
        std::fprintf(stderr, "tardimo_playthrough: %s\n", why.c_str());
        std::exit(1);
    }

    static std::string at(rt::Point p) {
        return std::to_string(int(std::lround(p.x))) + " " + std::to_string(int(std::lround(p.y)));
    }
    static rt::Point middle(const rt::DisplayObject& d) {
        rt::Rect b = d.getBounds(&rt::stage());
        return {b.x + b.width / 2, b.y + b.height / 2};
    }

    // The thumbnails of a category the panel shows now.
    std::vector<game::PanelClip*> thumbnails(int category) const {
        std::vector<game::PanelClip*> out;
        std::vector<rt::DisplayObject*> todo{root_->clip("wp_mc")};
        while (!todo.empty()) {
            rt::DisplayObject* d = todo.back();
            todo.pop_back();
            if (!d || !d->visible()) continue;
            if (auto* t = dynamic_cast<game::PanelClip*>(d); t && t->m == category && t->n > 0) {
                out.push_back(t);
                continue;
            }
            if (auto* c = dynamic_cast<rt::DisplayObjectContainer*>(d))
                for (const auto& k : c->children()) todo.push_back(k.get());
        }
        return out;
    }

    // Opens a tab of the panel; answers the thumbnails of its category.
    std::vector<game::PanelClip*> openTab(int tab, int category) {
        run("tap wp_mc.wp.ctrl_mc" + std::to_string(tab) + "; wait 2");
        return thumbnails(category);
    }

    // Paints every area of the painted makeup by rows of strokes, left to right.
    void paintAreas() {
        game::FacePaint& paint = *root_->paint;
        for (int pass = 0; pass < 3; ++pass) {
            for (const auto& rec : paint.arrMask) {
                auto mc = rec.mc.lock();
                if (!mc || !rec.drawLayer || rec.percent == 1) continue;
                rt::Point a = rec.drawLayer->localToGlobal({0, 0});
                rt::Point b = rec.drawLayer->localToGlobal({game::FacePaint::DOT_RADIUS, 0});
                double brush = std::hypot(b.x - a.x, b.y - a.y);
                rt::Rect r = mc->getBounds(&rt::stage());
                int moves = std::max(2, int(std::ceil(r.width / (brush / 3))));
                std::string script;
                for (double y = r.y; y <= r.bottom() + brush / 4; y += brush / 2)
                    script += "drag " + at({r.x - brush / 4, y}) + " " + at({r.right() + brush / 4, y}) + " " +
                              std::to_string(moves) + "; ";
                run(script + "wait 4");
            }
        }
    }

    std::shared_ptr<RootScene> root_;
};

struct Checkpoint {
    std::string where;
    double resident, peak;
    size_t artCache;
};

}  // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 768;
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: tardimo_playthrough [WIDTHxHEIGHT]\n");
        return 2;
    }
    fs::path data = fs::temp_directory_path() / ("tardimo-playthrough-" + std::to_string(getpid()));
    fs::create_directories(data);
    rt::setLogSink([](std::string_view) {});  // the game's log lines are not what is measured

    rt::mapLargePixelBuffers();  // as the window does
    app::setRootSceneFactory(game::install());
    app::Options o;
    o.headless = true;
    o.lang = "en";
    o.dataDir = data.string();
    o.screenWidth = width;
    o.screenHeight = height;
    app::startProgram(o);
    rt::useRecordingBackend();
    auto root = std::dynamic_pointer_cast<RootScene>(rt::stage().getChildAtShared(0));
    if (!root) Play::fail("the stage holds no root scene");

    rt::StageCanvas canvas;
    auto& rtm = rt::Runtime::get();
    size_t largestCache = 0;
    rtm.onRender = [&] {
        canvas.update(rt::stage());
        largestCache = std::max(largestCache, rt::SvgDocument::cacheBytes());
    };
    std::vector<Checkpoint> marks;
    auto mark = [&](const char* where) { marks.push_back({where, residentMiB(), peakMiB(), rt::SvgDocument::cacheBytes()}); };

    Play p(root);
    p.waitFor([&] { return root->currentFrame() == RootScene::FRAME_TITLE && root->clip("play_btn"); }, 30, "the title");
    p.step(30);
    unsigned long long before = canvas.framesDrawn();
    p.step(300);
    unsigned long long stillTitle = canvas.framesDrawn() - before;
    mark("title");

    p.run("tap play_btn");
    rt::MovieClip* intro = root->clip("intro_mc");
    if (!intro) Play::fail("no intro");
    p.waitFor([&] { return intro->currentFrame() == 62; }, 150, "the alarm");
    p.run("tap nz_btn");
    p.waitFor([&] { return intro->currentFrame() == 78; }, 60, "her waking up");
    p.step(2);
    p.run("tap next_btn");
    mark("intro");

    p.expectFrame(RootScene::FRAME_TOOLS_A);
    p.run(kToolSceneA);
    mark("tool scene A");
    p.run("tap next_btn1");
    p.expectFrame(RootScene::FRAME_TOOLS_B);
    p.run(kToolSceneB);
    mark("tool scene B");
    p.run("tap next_btn2.lbl");

    p.expectFrame(RootScene::FRAME_FACE_CARE);
    p.step(40);
    auto lipsticks = p.openTab(5, 15);
    if (lipsticks.empty()) Play::fail("no lipsticks");
    p.run("tap-at " + Play::at(Play::middle(*lipsticks[std::min<size_t>(2, lipsticks.size() - 1)])));
    p.paintAreas();
    rt::Point face = Play::middle(*root->personMc()->getChildByName("hit_mc"));
    for (int tab = 1; tab <= game::ItemPanel::FACE_CARE_TABS; ++tab) {
        auto thumbs = p.openTab(tab, 10 + tab);
        if (tab != 5 && !thumbs.empty()) p.run("drag " + Play::at(Play::middle(*thumbs.front())) + " " + Play::at(face) + " 12; wait 3");
    }
    mark("face care");
    p.run("tap next_btn");

    p.expectFrame(RootScene::FRAME_DRESS_UP);
    p.step(40);
    rt::Point body = Play::middle(*root->personMc());
    for (int tab = 1; tab <= game::ItemPanel::DRESS_UP_TABS; ++tab) {
        auto thumbs = p.openTab(tab, tab);
        if (thumbs.empty()) continue;
        p.run("drag " + Play::at(Play::middle(*thumbs[thumbs.size() / 2])) + " " + Play::at(body) + " 12; wait 3");
        p.run("tap wp_mc.arrows_mc.next_btn; wait 3");
    }
    mark("dress-up");

    p.run("tap show_btn");
    p.expectFrame(RootScene::FRAME_SHOW);
    p.step(40);
    mark("show screen");
    p.run("tap replay_btn; wait 3");
    p.expectFrame(RootScene::FRAME_TITLE);
    p.step(60);
    mark("title again");
    rtm.onRender = nullptr;

    std::printf("screen %dx%d, %llu frames: %llu drawn, %llu unchanged and not drawn\n", width, height,
                rtm.frameCount(), canvas.framesDrawn(), canvas.framesSkipped());
    std::printf("still title: %llu of 300 frames drawn\n", stillTitle);
    std::printf("%-14s %13s %10s %13s\n", "after", "resident MiB", "peak MiB", "art cache MiB");
    for (const Checkpoint& m : marks)
        std::printf("%-14s %13.1f %10.1f %13.1f\n", m.where.c_str(), m.resident, m.peak, m.artCache / double(1 << 20));
    std::printf("art cache: budget %.0f MiB, at most %.1f MiB, %zu rasters made\n",
                rt::SvgDocument::cacheBudget() / double(1 << 20), largestCache / double(1 << 20), rt::SvgDocument::rastersMade());
    std::printf("peak RSS: %.1f MiB\n", peakMiB());
    rt::Runtime::get().reset();
    std::error_code ec;
    fs::remove_all(data, ec);
    return 0;
}
