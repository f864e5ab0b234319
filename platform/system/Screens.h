#pragma once
// The screens plugged into this machine, as the kernel's display drivers report them: what a
// check run from a shell, away from the kiosk's session, knows of the kiosk's screen.
#include <string>
#include <vector>

struct TScreenSize {
    std::string Name; // the connector, "card0-HDMI-A-1"
    int Width = 0;
    int Height = 0;
};

// Every connected screen at its preferred mode; empty where the drivers say nothing (a
// virtual machine without a display, a container).
std::vector<TScreenSize> ConnectedScreens();
