#pragma once
// For the benchmarks that time the real kiosk from a press to the painted screen: with
// KIOSK_TRACE_PAINT set in the environment, a screen that has finished (a page of the
// browser with every cell in, the editor with its photo) is painted to the display at once
// and then announced on stderr as
//   kiosk-painted: <What> <painted> <ready>
// both on CLOCK_MONOTONIC in ns: when the display server had the painted screen, and when
// the screen's own work was done and that last paint began. The figure so ends where the
// customer sees the screen, not where the code thinks it is done. Without the variable
// nothing is painted or written.
void TracePainted(const char* What);
