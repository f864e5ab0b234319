#pragma once
// The terminal's addresses on the shop's network.
#include <string>

// The first IPv4 address of an interface that is up and not the loopback; "" when none.
std::string FirstLanAddress();
