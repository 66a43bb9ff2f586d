#pragma once
// The production line's commands (unit, line, records report), installed into the command
// table's face commands.
void install_line_commands();
