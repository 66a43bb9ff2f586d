#pragma once
// The adjustment state shared by the six bar screens: working values, the selection of each
// screen and the item titles. Plain globals; every integer starts at 0.
#include <array>
#include <cstdint>

#include "model/item_titles.h"

inline constexpr int kAdjSlots = 35;    // entries of adjdat, adjport, adjportold, adjportmax, adjtitle
inline constexpr int kScreenCount = 6;    // screen numbers 0 to 5
inline constexpr int kGeometryItems = 6;  // items 0 to 5: their position is their number

// Screen numbers (barno).
inline constexpr int kGeometryScreen = 0;
inline constexpr int kBalanceScreen = 1;
inline constexpr int kPwmScreen = 2;
inline constexpr int kDriveScreen = 3;
inline constexpr int kBiasScreen = 4;
inline constexpr int kLuminanceScreen = 5;

extern int adjno;                              // item number being adjusted
extern int barno;                              // screen number of the open screen
extern std::array<int, kAdjSlots> adjdat;      // working value per item number
extern std::array<int, kAdjSlots> adjport;     // selected position per screen, 0 = top
extern std::array<int, kAdjSlots> adjportold;  // position the last Up or Down moved from
extern std::array<int, kAdjSlots> adjportmax;  // position of the last item per screen
inline constexpr const auto& adjtitle = kItemTitles;  // title per item number; null when none
static_assert(kItemTitles.size() == kAdjSlots);

// How many key presses the last value key stood for: more than one when presses that came
// while the screen was busy were taken together (a held key, a burst typed ahead).
extern int adjpresses;
// Per item number: the monitor refused the last value sent for it, a coalesced step sent
// twice; the screen marks the value until a later one is taken.
extern std::array<bool, kAdjSlots> adjrefused;

// The geometry screen's display mode, 1-based; offered again at the next opening.
extern int mode_no;

// The colour number asked for while the drive or bias screen is open; Esc at the prompt
// gives 0 and the screen opens all the same. Only its low byte goes to the monitor.
extern std::int16_t colour_no;

// Everything above as at program start.
void adjust_state_reset();
