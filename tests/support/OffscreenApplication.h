#pragma once
// The one toolkit application of a test process, on the offscreen platform, with the kiosk
// window at the terminal's size.
#include "platform/Application.h"

#include <cstdlib>

inline void StartOffscreenApplication(bool showWindow)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!Application)
        new TApplication(); // one per process, like the toolkit under it
    Application->ResizeWindow(1024, 768);
    if (showWindow)
        Application->ShowWindow();
}
