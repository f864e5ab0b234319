#pragma once
// For the benchmarks that time the real kiosk from a press to the painted screen: with
// KIOSK_TRACE_PAINT set in the environment, a screen that has finished (a page of the
// browser with every cell in, the editor with its photo) is painted to the display at once
// and then announced on stderr as
//   kiosk-painted: <What> <CLOCK_MONOTONIC in ns>
// so that the figure ends where the customer sees the screen, not where the code thinks it
// is done. Without the variable nothing is painted or written.
void TracePainted(const char* What);
