#include "app/DesktopWindow.h"

#include <SDL.h>
#include <cairo.h>

#include <string>

#include "runtime/Events.h"
#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Audio.h"

namespace app {

namespace {
struct Cursors {
    SDL_Cursor* arrow = nullptr;
    SDL_Cursor* hand = nullptr;
};
}  // namespace

int runWindow() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        rt::log(std::string("[tardimo] no window: ") + SDL_GetError());
        return -1;
    }
    auto& rtm = rt::Runtime::get();
    auto& st = rtm.stage();
    SDL_Window* win = SDL_CreateWindow("Doll Makeover Salon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       st.fullScreenWidth(), st.fullScreenHeight(),
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) {
        rt::log(std::string("[tardimo] no window: ") + SDL_GetError());
        SDL_Quit();
        return -1;
    }
    SDL_Renderer* ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_PRESENTVSYNC);
    if (!ren) ren = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    if (!ren) {
        rt::log(std::string("[tardimo] no renderer: ") + SDL_GetError());
        SDL_DestroyWindow(win);
        SDL_Quit();
        return -1;
    }
    rt::useSdlMixerBackend();
    Cursors cursors{SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW), SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND)};

    SDL_Texture* tex = nullptr;
    cairo_surface_t* surf = nullptr;
    int texW = 0, texH = 0;
    auto ensureSurface = [&]() {
        int w, h;
        SDL_GetRendererOutputSize(ren, &w, &h);
        if (w == texW && h == texH && tex) return;
        if (tex) SDL_DestroyTexture(tex);
        if (surf) cairo_surface_destroy(surf);
        texW = std::max(1, w);
        texH = std::max(1, h);
        tex = SDL_CreateTexture(ren, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, texW, texH);
        surf = cairo_image_surface_create(CAIRO_FORMAT_RGB24, texW, texH);
        st.setScreenSize(texW, texH);
    };
    ensureSurface();
    rtm.onRender = [&]() {
        ensureSurface();
        cairo_t* cr = cairo_create(surf);
        st.renderTo(cr);
        cairo_destroy(cr);
        cairo_surface_flush(surf);
        SDL_UpdateTexture(tex, nullptr, cairo_image_surface_get_data(surf), cairo_image_surface_get_stride(surf));
        SDL_RenderClear(ren);
        SDL_RenderCopy(ren, tex, nullptr, nullptr);
        SDL_RenderPresent(ren);
        rt::Cursor c = st.cursor();
        SDL_ShowCursor(c == rt::Cursor::Hidden ? SDL_DISABLE : SDL_ENABLE);
        SDL_SetCursor(c == rt::Cursor::Hand ? cursors.hand : cursors.arrow);
    };

    auto toDesign = [&](int wx, int wy, double& x, double& y) {
        int ww, wh;
        SDL_GetWindowSize(win, &ww, &wh);
        x = double(wx) * rt::Stage::DESIGN_WIDTH / std::max(1, ww);
        y = double(wy) * rt::Stage::DESIGN_HEIGHT / std::max(1, wh);
    };

    auto& app = rt::NativeApplication::instance();
    while (!app.exitRequested()) {
        double waitMs = rtm.pumpRealTime();
        rt::SoundMixer::poll();
        SDL_Event ev;
        if (SDL_WaitEventTimeout(&ev, int(std::min(waitMs, 30.0)))) {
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
                        if (code && ev.key.repeat == 0) {
                            bool cancelled = app.deliverKey(code);
                            if (!cancelled && code == rt::Keyboard::BACK) app.requestClose();
                        }
                        break;
                    }
                    case SDL_WINDOWEVENT:
                        if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || ev.window.event == SDL_WINDOWEVENT_RESTORED)
                            app.setActive(true);
                        else if (ev.window.event == SDL_WINDOWEVENT_MINIMIZED || ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
                            app.setActive(false);
                        break;
                    default: break;
                }
            } while (SDL_PollEvent(&ev));
        }
    }
    rt::SoundMixer::stopAll();
    rt::useRecordingBackend();  // closes the mixer before SDL shuts down
    rtm.onRender = nullptr;
    if (tex) SDL_DestroyTexture(tex);
    if (surf) cairo_surface_destroy(surf);
    SDL_FreeCursor(cursors.arrow);
    SDL_FreeCursor(cursors.hand);
    SDL_DestroyRenderer(ren);
    SDL_DestroyWindow(win);
    SDL_Quit();
    return app.exitCode();
}

}  // namespace app
