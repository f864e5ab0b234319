#include "platform/Journal.h"

#include <iostream>

void WriteJournal(std::string_view Line) { std::cerr << "kiosk: " << Line << std::endl; }
