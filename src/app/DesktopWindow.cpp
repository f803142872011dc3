/*
 * Puts the stage on a desktop through SDL. The main loop pumps the runtime in real time, polls the
 * sound mixer, then waits briefly for events and turns them into stage pointer calls, device keys
 * and app active state. Drawing happens in the onRender callback set before the loop: it fits the
 * stage to the window, has the canvas redraw, uploads the pixels to a texture and presents it.
 * That callback shares the texture, canvas and exposed flag with the event code, so it is cleared
 * before those locals die.
 */
#include "app/DesktopWindow.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/Library.h"
#include "localization/LocalizationGAMETITLE.h"
#include "runtime/StageCanvas.h"
#include "runtime/Events.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"
#include "runtime/SvgArt.h"

namespace app {

namespace {

// Owners of SDL handles; the session (SDL_Init .. SDL_Quit) outlives every other.
struct SdlDeleter {
    // One deleter overloaded for each handle kind lets SdlPtr own them all; unique_ptr does not
    // call it for a null handle.
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Cursor* c) const { SDL_FreeCursor(c); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
template <class T> using SdlPtr = std::unique_ptr<T, SdlDeleter>;

struct SdlSession {
    bool ok = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // SDL_Quit runs only to match an SDL_Init that succeeded.
    ~SdlSession() {
        if (ok) SDL_Quit();
    }
};

constexpr const char* kFallbackTitle = "Doll Makeover Salon";
// The portrait's circle on the title art (art/screens/title.svg), with its white rim.
constexpr double kPortraitX = 380, kPortraitY = 470, kPortraitR = 226;

// SDL_GetError reports the latest error, so call this straight after the failing call, before
// other SDL work.
void logSdl(const char* what) { rt::log(std::string("[tardimo] ") + what + ": " + SDL_GetError()); }

// The icon as an SDL surface (straight alpha, as SDL wants it).
SdlPtr<SDL_Surface> iconSurface(int size) {
    rt::SurfacePtr art = windowIcon(size);
    if (!art) return nullptr;
    SdlPtr<SDL_Surface> s(SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_ARGB8888));
    if (!s) return nullptr;
    cairo_surface_flush(art.get());
    const unsigned char* src = cairo_image_surface_get_data(art.get());
    int stride = cairo_image_surface_get_stride(art.get());
    for (int y = 0; y < size; ++y) {
        // The two surfaces may pad their rows differently, so each pointer advances by its own row
        // length in bytes.
        const auto* in = reinterpret_cast<const uint32_t*>(src + std::ptrdiff_t(y) * stride);
        auto* out = reinterpret_cast<uint32_t*>(static_cast<unsigned char*>(s->pixels) + std::ptrdiff_t(y) * s->pitch);
        for (int x = 0; x < size; ++x) {
            uint32_t p = in[x], a = p >> 24;
            // Fully opaque pixels are the same in both alpha forms, and clear ones would divide by
            // zero below.
            if (a == 0 || a == 255) {
                out[x] = a ? p : 0;
                continue;
            }
            // Undoes the premultiplication, with a / 2 added to round to nearest: a channel of 64
            // at alpha 128 gives (64 * 255 + 64) / 128 = 128. The cap at 255 keeps a channel
            // larger than its alpha from spilling into the next byte.
            auto un = [&](int shift) { return std::min(255u, (((p >> shift) & 0xFF) * 255 + a / 2) / a) << shift; };
            out[x] = (a << 24) | un(16) | un(8) | un(0);
        }
    }
    return s;
}

}  // namespace

WindowPlace placeWindow(int screenW, int screenH, int areaX, int areaY, int areaW, int areaH) {
    screenW = std::max(1, screenW);
    screenH = std::max(1, screenH);
    WindowPlace p{areaX, areaY, screenW, screenH};
    if (areaW <= 0 || areaH <= 0) return p;  // no display known
    if (screenW > areaW || screenH > areaH) {
        // The tighter side sets the scale. A 1000 x 2000 screen in a 1600 x 1000 area at (0, 40)
        // gives k = min(1.6, 0.5) = 0.5, so a 500 x 1000 window at (550, 40). Rounding down keeps
        // it inside the area.
        double k = std::min(double(areaW) / screenW, double(areaH) / screenH);
        p.width = std::max(1, int(std::floor(screenW * k)));
        p.height = std::max(1, int(std::floor(screenH * k)));
    }
    p.x = areaX + (areaW - p.width) / 2;
    p.y = areaY + (areaH - p.height) / 2;
    return p;
}

std::string windowTitle() {
    auto text = localization::LocalizationGAMETITLE::INS()->getTxt(localization::LocalizationGAMETITLE::IDS_TR_GAMENAME);
    // A missing or empty catalogue text gives the fallback, so the title is never blank.
    return text && !text->empty() ? *text : kFallbackTitle;
}

rt::SurfacePtr windowIcon(int size) {
    if (size <= 0 || size > 1024) return nullptr;
    std::shared_ptr<rt::SvgDocument> doc;
    try {
        doc = rt::SvgDocument::load(library::assetPath("art/screens/title.svg"));
    } catch (const std::exception& e) {
        // The icon is optional: a load error is logged and ends here, and the window opens without
        // one.
        rt::log(std::string("[tardimo] no window icon: ") + e.what());
        return nullptr;
    }
    rt::SurfacePtr s = rt::makeImageSurface(CAIRO_FORMAT_ARGB32, size, size, "window icon");
    if (!s) return nullptr;
    rt::ContextPtr cr = rt::makeContext(s.get(), "window icon");
    if (!cr) return nullptr;
    // Scales the portrait's diameter of 452 art units to the icon's size. The translation comes
    // after the scale, so it is in art units: -154 and -244 bring the circle's left and top edges
    // to zero. The clip leaves the corners transparent.
    double k = size / (2 * kPortraitR);
    cairo_scale(cr.get(), k, k);
    cairo_translate(cr.get(), kPortraitR - kPortraitX, kPortraitR - kPortraitY);
    cairo_arc(cr.get(), kPortraitX, kPortraitY, kPortraitR, 0, 2 * M_PI);
    cairo_clip(cr.get());
    doc->drawVector(cr.get(), "");
    // A Cairo context keeps its first error, so one check after drawing covers the steps above.
    if (rt::cairoFailed(cr.get(), "window icon")) return nullptr;
    cairo_surface_flush(s.get());
    return s;
}

void windowKey(unsigned keyCode) {
    auto& app = rt::NativeApplication::instance();
    // Delivery comes first for every key; only an uncancelled Back goes on to exit.
    if (!app.deliverKey(keyCode) && keyCode == rt::Keyboard::BACK) app.exit(0);
}

int runWindow() {
    // Declared before every SDL handle, so it is destroyed after them on each return path.
    SdlSession session;
    if (!session.ok) {
        logSdl("no window");
        return -1;
    }
    rt::mapLargePixelBuffers();
    auto& rtm = rt::Runtime::get();
    auto& st = rtm.stage();
    std::string title = windowTitle();
    SDL_Rect area{0, 0, 0, 0};
    // With no usable bounds the area stays zero: placeWindow then keeps the full screen size, and
    // SDL is asked to centre the window.
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) area = {0, 0, 0, 0};
    WindowPlace place = placeWindow(st.fullScreenWidth(), st.fullScreenHeight(), area.x, area.y, area.w, area.h);
    if (area.w <= 0) place.x = place.y = SDL_WINDOWPOS_CENTERED;
    SdlPtr<SDL_Window> win(SDL_CreateWindow(title.c_str(), place.x, place.y, place.width, place.height,
                                            SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!win) {
        logSdl("no window");
        return -1;
    }
    if (auto icon = iconSurface(64)) SDL_SetWindowIcon(win.get(), icon.get());
    // Cairo draws the picture; the window only copies it to the screen when it changed. A
    // renderer of SDL's own (and a window surface without a GPU texture behind it) does that
    // without loading a graphics driver, which costs tens of megabytes and threads.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SdlPtr<SDL_Renderer> ren(SDL_CreateRenderer(win.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!ren) ren.reset(SDL_CreateRenderer(win.get(), -1, SDL_RENDERER_PRESENTVSYNC));
    if (!ren) {
        logSdl("no renderer");
        return -1;
    }
    // Chosen only once the window and renderer exist, so a return of -1 leaves the sound backend
    // as it was.
    rt::useSdlMixerBackend();
    SdlPtr<SDL_Cursor> arrow(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW));
    SdlPtr<SDL_Cursor> hand(SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND));

    rt::StageCanvas canvas;
    SdlPtr<SDL_Texture> tex;
    int texW = 0, texH = 0;
    bool exposed = true;  // the window's picture must be shown again
    std::optional<rt::Cursor> cursor;  // the one shown
    auto fitStage = [&] {
        int w = 0, h = 0;
        // This is the size in pixels, which on a high-density display can exceed the window's own
        // size. The stage is told only of a real change.
        SDL_GetRendererOutputSize(ren.get(), &w, &h);
        w = std::max(1, w);
        h = std::max(1, h);
        if (w != st.fullScreenWidth() || h != st.fullScreenHeight()) st.setScreenSize(w, h);
    };
    fitStage();
    rtm.onRender = [&]() {
        fitStage();
        if (canvas.update(st)) {
            cairo_surface_t* surf = canvas.surface();
            // A texture that could not be created is tried again here, since the failed upload
            // below invalidates the canvas.
            if (!tex || texW != canvas.width() || texH != canvas.height()) {
                tex.reset(SDL_CreateTexture(ren.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, canvas.width(),
                                            canvas.height()));
                texW = canvas.width();
                texH = canvas.height();
                if (!tex) logSdl("no texture");
            }
            if (tex && SDL_UpdateTexture(tex.get(), nullptr, cairo_image_surface_get_data(surf),
                                         cairo_image_surface_get_stride(surf)) == 0)
                exposed = true;
            else
                canvas.invalidate();
        }
        // The flag stays set until there is a texture to present, so an early expose is not lost.
        if (exposed && tex) {
            SDL_RenderClear(ren.get());
            SDL_RenderCopy(ren.get(), tex.get(), nullptr, nullptr);
            SDL_RenderPresent(ren.get());
            exposed = false;
        }
        // The optional starts empty and so differs from any cursor: the first frame always sets
        // one.
        if (rt::Cursor c = st.cursor(); c != cursor) {
            cursor = c;
            SDL_ShowCursor(c == rt::Cursor::Hidden ? SDL_DISABLE : SDL_ENABLE);
            SDL_SetCursor(c == rt::Cursor::Hand ? hand.get() : arrow.get());
        }
        // The language can change while the game runs.
        if (std::string t = windowTitle(); t != title) {
            title = t;
            SDL_SetWindowTitle(win.get(), title.c_str());
        }
    };

    // Mouse events use window units, not pixels, hence SDL_GetWindowSize here. Each axis scales by
    // itself, matching the picture stretched over the whole window: x = 400 in a window 800 wide
    // is half of DESIGN_WIDTH.
    auto toDesign = [&](int wx, int wy, double& x, double& y) {
        int ww, wh;
        SDL_GetWindowSize(win.get(), &ww, &wh);
        x = double(wx) * rt::Stage::DESIGN_WIDTH / std::max(1, ww);
        y = double(wy) * rt::Stage::DESIGN_HEIGHT / std::max(1, wh);
    };

    auto& app = rt::NativeApplication::instance();
    while (!app.exitRequested()) {
        double waitMs = rtm.pumpRealTime();
        rt::SoundMixer::poll();
        SDL_Event ev;
        // The 30 ms cap brings the pump and the sound poll round again even when no event arrives.
        if (SDL_WaitEventTimeout(&ev, int(std::min(waitMs, 30.0)))) {
            // Empties the whole queue before the next pump, so a burst of pointer moves does not
            // lag behind by a frame each.
            do {
                double x, y;
                switch (ev.type) {
                    case SDL_QUIT: app.requestClose(); break;
                    case SDL_MOUSEMOTION: toDesign(ev.motion.x, ev.motion.y, x, y); st.pointerMove(x, y); break;
                    case SDL_MOUSEBUTTONDOWN:
                        if (ev.button.button == SDL_BUTTON_LEFT) { toDesign(ev.button.x, ev.button.y, x, y); st.pointerDown(x, y); }
                        break;
                    case SDL_MOUSEBUTTONUP:
                        if (ev.button.button == SDL_BUTTON_LEFT) { toDesign(ev.button.x, ev.button.y, x, y); st.pointerUp(x, y); }
                        break;
                    case SDL_KEYDOWN: {
                        unsigned code = 0;
                        if (ev.key.keysym.sym == SDLK_ESCAPE || ev.key.keysym.sym == SDLK_AC_BACK) code = rt::Keyboard::BACK;
                        else if (ev.key.keysym.sym == SDLK_F1 || ev.key.keysym.sym == SDLK_MENU) code = rt::Keyboard::MENU;
                        else if (ev.key.keysym.sym == SDLK_AC_SEARCH) code = rt::Keyboard::SEARCH;
                        // Zero means a key the game does not use. Auto-repeat is dropped, so
                        // holding Escape sends Back once.
                        if (code && ev.key.repeat == 0) windowKey(code);
                        break;
                    }
                    case SDL_WINDOWEVENT:
                        // Losing focus deactivates the app even while its window is still visible.
                        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_RESTORED)
                            app.setActive(true);
                        else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                            app.setActive(false);
                        if (ev.window.event == SDL_WINDOWEVENT_EXPOSED || ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                            exposed = true;
                        break;
                    case SDL_RENDER_TARGETS_RESET:
                    case SDL_RENDER_DEVICE_RESET:
                        // The texture's content is gone: draw the picture again.
                        tex.reset();
                        // Without this an unchanged stage would give no new upload, and the new
                        // texture would never be made.
                        canvas.invalidate();
                        break;
                    default: break;
                }
            } while (SDL_PollEvent(&ev));
        }
    }
    rt::SoundMixer::stopAll();
    rt::useRecordingBackend();  // closes the mixer before SDL shuts down
    // The callback captures this function's locals by reference and must not outlive them.
    rtm.onRender = nullptr;
    return app.exitCode();
}

}  // namespace app
