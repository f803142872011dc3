#pragma once
namespace app {
// Runs the desktop window until the app exits. Returns the exit code, or -1 when no window
// could be opened (the caller may fall back to the headless driver).
int runWindow();
}  // namespace app
