#pragma once
// The QUIT command: the exit dialog. 'Y' ends the program with status 1, Esc goes back.
void exit_main();
