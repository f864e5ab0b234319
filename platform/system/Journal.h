#pragma once
// The operator's journal: standard error, which the kiosk's service manager keeps. Under
// systemd's journal each line carries its priority, so that `journalctl -p err` finds the
// errors; elsewhere (a terminal, a test) the lines are plain.
#include <string_view>

// Something failed: a customer met an error, a file was not written.
void WriteJournalError(std::string_view Line);
// Something the operator should put right; the kiosk goes on.
void WriteJournal(std::string_view Line);
// Worth knowing, nothing to do: a stalled folder that answers again.
void WriteJournalNotice(std::string_view Line);
