#pragma once
// The driver steps that play each tool scene from its first frame to the moment its next
// button shows (the button itself is not tapped), as a child plays it.

inline constexpr const char* kToolSceneA =
    "wait 60; tap-at 125 200; wait 45; drag 690 266 880 266 24; wait 65; tap-at 420 300; "
    "drag 610 370 670 385 50; drag 670 385 610 370 50; wait 95; tap-at 235 200; tap-at 640 378; wait 185; "
    "tap-at 125 390; tap-at 640 378; wait 185; tap-at 235 390; drag 600 300 680 330 49; wait 40; "
    "tap-at 1045 200; drag 600 300 680 330 49; wait 40; tap-at 1155 200; drag 600 300 680 330 49; wait 100";
inline constexpr const char* kToolSceneB =
    "wait 60; tap-at 640 104; wait 25; tap-at 125 190; tap-at 640 176; wait 40; drag 580 220 700 280 25; "
    "drag 700 280 580 220 24; wait 32; tap-at 235 190; drag 580 200 700 230 25; drag 700 230 580 200 24; wait 95; "
    "tap-at 125 400; drag 580 220 700 280 25; drag 700 280 580 220 24; wait 32; tap-at 235 390; "
    "drag 700 220 760 260 25; drag 760 260 700 220 24; wait 95; tap-at 1045 190; tap-at 640 176; wait 40; "
    "drag 580 220 700 280 25; drag 700 280 580 220 24; wait 32; tap-at 1155 220; drag 580 200 700 260 25; "
    "drag 700 260 580 200 24; wait 95; tap-at 1100 380; drag 720 220 770 260 25; drag 770 260 720 220 24; wait 95";
