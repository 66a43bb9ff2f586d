#pragma once
// The commands behind the pull-down items: help lines first, then the command.
// `bar` is the menu-bar item (0-5), `item` what its pull-down menu returned.
void dispatch(int bar, int item);
