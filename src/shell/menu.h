#pragma once
// Menu bar and pull-down menus.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc/screen.h"

struct menu_frame {
    std::int16_t startx = 0;
    std::int16_t starty = 0;
    std::int16_t endx = 0;
    std::int16_t endy = 0;
    std::vector<Cell> p;              // the save area under the open pull-down menu
    const char* const* menus = nullptr;
    const char* keys = nullptr;
    std::int16_t count = 0;
    std::int16_t border = 0;
    std::int16_t active = 0;
};

inline constexpr int kMenuSlots = 15;
extern std::array<menu_frame, kMenuSlots> frame;

extern std::int16_t Marrow_choice;
extern std::int16_t OMarrow_choice;
extern std::int16_t arrow_choice;
extern std::int16_t subcall;

// The menus and the navigation state as at program start, before MakeMenu.
void menu_reset();

int MakeMenu(int no, const char* const* menus, const char* keys, int count, int x, int y, int border);
int Mpulldown();
int pulldown(int no);
void RestoreVideo(int no);

// The menu bar: title bar and boxes, the bar items, the bar's key loop.
void MDrawBorder();
void MDisplayMenu();
int MGetResponse();

// A pull-down menu: the screen under it, its frame, its items, its key loop.
void SaveVideo(int no);
void DrawBorder(int no);
void DisplayMenu(int no);
int GetResponse(int no);

// Position, counted from 1, of the first character of s equal to ch; 0 when there is none.
int exist(const char* s, int ch);
