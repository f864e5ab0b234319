#pragma once
// The operator's journal: standard error, which the kiosk's service manager keeps.
#include <string_view>

// Writes one line, prefixed like every error the kiosk shows.
void WriteJournal(std::string_view Line);
