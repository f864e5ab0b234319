#include "platform/system/Screens.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

} // namespace

std::vector<TScreenSize> ConnectedScreens()
{
    std::vector<TScreenSize> screens;
    std::error_code ec;
    for (const fs::directory_entry& connector : fs::directory_iterator("/sys/class/drm", ec)) {
        if (FirstLine(connector.path() / "status") != "connected")
            continue;
        // The first mode is the one the screen prefers, which the compositor takes.
        TScreenSize screen{connector.path().filename().string()};
        if (std::sscanf(FirstLine(connector.path() / "modes").c_str(), "%dx%d", &screen.Width, &screen.Height) == 2)
            screens.push_back(screen);
    }
    std::sort(screens.begin(), screens.end(), [](const auto& a, const auto& b) { return a.Name < b.Name; });
    return screens;
}
