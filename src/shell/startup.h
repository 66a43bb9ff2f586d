#pragma once
// Start-up and the main loop. iicadj_main is the system's entry: it never returns; the
// program ends through exit_program.
[[noreturn]] void iicadj_main();
[[noreturn]] void Demo();
