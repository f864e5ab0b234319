#pragma once
// Copying a finished file to a printer port. A failure is written to standard error and
// reported by the result only: it changes nothing for the customer.
#include <string_view>

// Copies the bytes of File to Port (kiosk paths). An existing character device, FIFO or
// socket is written to; an existing regular file is left alone; a missing path is created
// exclusively. A port that has not taken the whole ticket within LimitMilliseconds counts as
// failed, so that a printer that is off, busy or slow, or a pipe nobody empties, cannot hang
// the kiosk.
bool CopyFileToPort(std::string_view File, std::string_view Port, int LimitMilliseconds = 5000);
