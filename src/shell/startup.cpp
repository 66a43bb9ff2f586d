// Start-up and the main loop.
#include <cstdint>

#include "bus/line/lpt.h"
#include "model/files.h"
#include "shell/startup.h"
#include "shell/dispatch.h"
#include "shell/screen/main_frame.h"
#include "shell/menu.h"
#include "shell/screen/textscreen.h"

namespace {

// Item texts, exact to the space: a menu's width is that of its longest text. The hotkey
// strings select by position, not by the letters of the texts.
constexpr const char* Main_menu[] = {" DIST. ADJ ", " COLOR ADJ ", "  COMMAND  ",
                                     "   EDIT    ", "  EEPROM   ", "   QUIT    "};
constexpr const char* Fosadj[] = {" FOS.  ADJ ", " BALANCE   ", " Ctrl PWM  "};
constexpr const char* Coloradj[] = {" DRIVE ADJ ", " BIAS  ADJ ", " LUMINANCE "};
constexpr const char* Control[] = {"PRESET START", "PRESET EXIT ", "SELF RASTER ", "  DEGAUSS   ",
                                   "Init CDTTIME"};
constexpr const char* Edit_Menu[] = {" MODEL SEL. ", " EDID  INFO ", " ADJ.  INFO "};
constexpr const char* Eeprom_cls[] = {" ALL  CLEAR ", " Write EDID ", " Read EEP1/2", " Read EEP3/4",
                                      " Init EEPROM"};
constexpr const char* Quit[] = {"  QUIT  "};

template <std::size_t N>
constexpr int count_of(const char* const (&)[N]) {
    return static_cast<int>(N);
}

constexpr int kFramed = 1;

// A start line below the end line: no cursor is seen.
constexpr int kHiddenStart = 1, kHiddenEnd = 0;

}  // namespace

void iicadj_main() {
    SetSegment();
    MakeMenu(0, Main_menu, "dceq", count_of(Main_menu), 2, 1, kFramed);
    MakeMenu(1, Fosadj, "ftba", count_of(Fosadj), 1, 3, kFramed);
    MakeMenu(2, Coloradj, "dbca", count_of(Coloradj), 14, 3, kFramed);
    MakeMenu(3, Control, "selu", count_of(Control), 27, 3, kFramed);
    MakeMenu(4, Edit_Menu, "mdsrcea", count_of(Edit_Menu), 40, 3, kFramed);
    MakeMenu(5, Eeprom_cls, "a26b", count_of(Eeprom_cls), 52, 3, kFramed);
    MakeMenu(6, Quit, "q", count_of(Quit), 67, 3, kFramed);
    model_set(0);
    port_chk();  // a missing port is reported there; the main screen wipes the warning
    Demo();
}

void Demo() {
    Cls();
    SizeCursor(kHiddenStart, kHiddenEnd);
    draw_work_area();
    GotoXY(0, 0);
    for (;;) {
        const int bar = Mpulldown();
        const int menu = bar + 1;
        for (int item = pulldown(menu); item != -1; item = pulldown(menu)) dispatch(bar, item);
        RestoreVideo(menu);
    }
}
