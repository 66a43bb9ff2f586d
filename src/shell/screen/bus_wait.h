#pragma once
// The screens' presence wait: presence checks until the display answers, 50 ms between
// tries, for as long as it takes. Esc gives up (the keys typed before it go with it; other
// keys stay waiting for the screen). After a second without an answer the help strip says
// so, and why when the bus is known to be silent or the transport found a fault (a line held
// low, an adapter that timed out), until the wait ends.
#include <cstddef>
#include <string>

// True when the display answered, false when the technician pressed Esc.
bool presence_wait();

// The notice's one line, the width of the help strip at most.
std::string silent_bus_notice();
