/*
 * Answers the shell's calls without a screen: the pop-ups do nothing, yes_no returns -1 as for
 * Esc, and both entry points exit with status 1.
 */
#include "shell/app.h"
#include "shell/dialogs.h"
#include "shell/help.h"
#include "platform/exit.h"
void gethelp(std::int16_t) {}
void message(std::int8_t, std::int8_t, const char*) {}
void message2(std::int8_t, std::int8_t, const char*) {}
std::int8_t yes_no(std::int8_t, std::int8_t, const char*) { return -1; }
std::int16_t user_input(std::int8_t, std::int8_t, std::int16_t, const char*) { return 0; }
void iicadj_main() { exit_program(1); }
void Demo() { exit_program(1); }
void exit_main() {}
