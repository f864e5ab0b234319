#pragma once
// The one toolkit application of a test process, on the offscreen platform, with the kiosk
// window at the terminal's size.
#include "platform/toolkit/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// Ends the application once the tests are done, while the process still runs: the web engine
// must shut down with the toolkit, not in the static destructors after main, where it races
// with its own threads.
class OffscreenApplicationEnd : public ::testing::Environment {
public:
    void TearDown() override { delete Application; }
};
inline const bool OffscreenApplicationEnds =
    (::testing::AddGlobalTestEnvironment(new OffscreenApplicationEnd), true);

inline void StartOffscreenApplication(bool showWindow)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (!Application)
        new TApplication(); // one per process, like the toolkit under it
    Application->ResizeWindow(1024, 768);
    if (showWindow)
        Application->ShowWindow();
}
