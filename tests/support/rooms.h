#pragma once
// Puts every room's state back as at program start: screen, keyboard, menus, key reader,
// adjustment state, model record and work name, printer-port shadow, port backend, view.
// Free of the test framework, so the fuzz targets share it.
void reset_system_state();
