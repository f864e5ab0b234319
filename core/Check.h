#pragma once
// The configuration check: reads what the kiosk reads at start and during a visit and says,
// one line per problem, what would go wrong before a customer meets it.
#include "platform/system/Screens.h"

#include <string>
#include <vector>

// The problems of the kiosk whose Config.ini is ConfigFile, with folders taken from the
// current directory as the kiosk takes them. Numbers are judged under the regional
// settings in force (LoadRegionalSettings). Empty when nothing is wrong.
// A fixed [Screen][Scale] is judged against the screens connected to this machine.
std::vector<std::string> CheckKiosk(const std::string& ConfigFile);
// The same, judged against the given screens.
std::vector<std::string> CheckKiosk(const std::string& ConfigFile, const std::vector<TScreenSize>& Screens);
