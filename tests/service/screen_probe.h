#pragma once
// Looking at the screen while a command runs: at every key it reads, and at every refresh of
// the terminal (each millisecond delay brings the terminal up to date first).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/os/clock.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/screen.h"
#include "support/harness.h"

using Cells = std::array<Cell, screen_geom::kCells>;

inline const Cell& cell_in(const Cells& cells, int x, int y) {
    return cells[static_cast<std::size_t>(y * screen_geom::kCols + x)];
}

inline std::string text_in(const Cells& cells, int x, int y, std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(cell_in(cells, x + static_cast<int>(i), y).ch));
    return s;
}

// Checks that text stands at (x, y) in attribute attr.
inline void expect_text(const Cells& cells, int x, int y, std::string_view text, std::uint8_t attr) {
    EXPECT_EQ(text_in(cells, x, y, text.size()), text) << "at (" << x << "," << y << ")";
    for (std::size_t i = 0; i < text.size(); ++i)
        EXPECT_EQ(cell_in(cells, x + static_cast<int>(i), y).attr, attr)
            << "attribute at (" << x + static_cast<int>(i) << "," << y << ")";
}

// Checks the four corners of a double-line box and its attribute.
inline void expect_box(const Cells& cells, int l, int t, int r, int b, std::uint8_t attr) {
    EXPECT_EQ(cell_in(cells, l, t).ch, 0xC9);
    EXPECT_EQ(cell_in(cells, r, t).ch, 0xBB);
    EXPECT_EQ(cell_in(cells, l, b).ch, 0xC8);
    EXPECT_EQ(cell_in(cells, r, b).ch, 0xBC);
    EXPECT_EQ(cell_in(cells, l + 1, t).ch, 0xCD);
    EXPECT_EQ(cell_in(cells, l, t + 1).ch, 0xBA);
    EXPECT_EQ(cell_in(cells, l, t).attr, attr);
    EXPECT_EQ(cell_in(cells, r, b).attr, attr);
}

// Checks that a rectangle holds only spaces on light grey.
inline void expect_cleared(const Cells& cells, int l, int t, int r, int b) {
    int wrong = 0;
    for (int y = t; y <= b; ++y)
        for (int x = l; x <= r; ++x) {
            const Cell& c = cell_in(cells, x, y);
            wrong += c.ch != ' ' || (c.attr & 0x70) != 0x70;
        }
    EXPECT_EQ(wrong, 0) << "cells not cleared to light grey in (" << l << "," << t << ")-(" << r << "," << b << ")";
}

// Takes the screen at every terminal refresh, with the virtual time it happened at.
class ScreenProbe final : public ScreenView {
public:
    struct Shot {
        std::uint64_t at_ms;
        Cells cells;
    };
    void refresh() override { shots.push_back({now_us() / 1000, g_screen.cells}); }
    std::vector<Shot> shots;
};
