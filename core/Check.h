#pragma once
// The configuration check: reads what the kiosk reads at start and during a visit and says,
// one line per problem, what would go wrong before a customer meets it.
#include <string>
#include <vector>

// The problems of the kiosk whose Config.ini is ConfigFile, with folders taken from the
// current directory as the kiosk takes them. Numbers are judged under the regional
// settings in force (LoadRegionalSettings). Empty when nothing is wrong.
std::vector<std::string> CheckKiosk(const std::string& ConfigFile);
