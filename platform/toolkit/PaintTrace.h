#pragma once
// For the benchmarks that time the real kiosk from a press to the painted screen. With
// KIOSK_TRACE_PAINT set in the environment, every press of the pointer is announced on
// stderr as
//   kiosk-pressed: <press> <received>
// (the display server's time of the press, in ms, and when the kiosk got it, in ns) and a
// screen that has finished (a page of the browser with every cell in, the editor with its
// photo) is painted to the display at once and then announced as
//   kiosk-painted: <What> <painted> <ready>
// (when the display server had the painted screen, and when the screen's own work was done
// and that last paint began). Every time is on CLOCK_MONOTONIC, the display server's clock
// too, so a figure runs from the press itself to where the customer sees the screen, not to
// where the code thinks it is done. Without the variable nothing is painted or written.
void TracePainted(const char* What);
// Starts announcing presses (the application calls it once it exists).
void TracePresses();
