// The QUIT command: confirm with 'Y' to end the program, Esc to go back to the menu.
#include "platform/os/exit.h"
#include "shell/exit_dialog.h"
#include "shell/help.h"
#include "shell/screen/textscreen.h"
#include "platform/pc/pc_colours.h"
#include "platform/pc/keyboard.h"

namespace {
using namespace pc;
constexpr int kHelpExit = 12;
constexpr int kCharEsc = key_char::kEsc;
// The cursor shape left to the shell after the program.
constexpr int kShellCursorStart = 8, kShellCursorEnd = 9;
constexpr int kExitConfirmed = 1;

void text_at(int x, int y, const char* text) {
    GotoXY(x, y);
    put_text(text);
}
}  // namespace

void exit_main() {
    gethelp(kHelpExit);
    box(kWhite, kBlue, 17, 11, 63, 19);
    set_foreground(kLightCyan | kBlink);
    text_at(31, 11, "<< EXIT ADJUSTMENT >>");
    box(kWhite, kLightGrey, 20, 13, 60, 15);
    set_foreground(kBlack);
    text_at(25, 14, "Do you want to Exit Adjustment ?");
    set_foreground(kWhite);
    set_background(kBlue);
    text_at(25, 17, "'Y' Key : Exit Adjustment !!");

    for (;;) {
        const int k = mkeycheck();
        if (k == 'Y') {
            set_background(kBlack);
            full_window();
            clear_window();
            SizeCursor(kShellCursorStart, kShellCursorEnd);
            exit_program(kExitConfirmed);
        }
        if (k == kCharEsc) {
            clear_area(16, 5, 63, 20, kLightGrey);
            return;
        }
    }
}
