#pragma once
// The desktop window: the stage's picture (drawn only when it changed), pointer and device
// keys, the game's icon and title, and a size that fits the display.
#include <string>

#include "runtime/CairoPtr.h"

namespace app {

// Runs the desktop window until the app exits. Returns the exit code, or -1 when no window
// could be opened (the caller may fall back to the headless driver).
int runWindow();

// Where a window of the screen's size goes in a display's usable area: as large as the
// screen when it fits, else shrunk keeping the screen's aspect ratio; centred either way.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
};
WindowPlace placeWindow(int screenWidth, int screenHeight, int areaX, int areaY, int areaWidth, int areaHeight);

// The window's title: the game's name in the catalogue's language (IDS_TR_GAMENAME).
std::string windowTitle();

// The window's icon: the doll's portrait of the title screen, size x size, premultiplied
// ARGB32; none when the art cannot be drawn.
rt::SurfacePtr windowIcon(int size);

// A device key pressed in the window goes to the app's listeners. A Back that no listener
// cancelled leaves the app, as the system would (the leave dialog cancels it and asks).
void windowKey(unsigned keyCode);

}  // namespace app
