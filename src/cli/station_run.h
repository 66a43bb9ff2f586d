#pragma once
// The station screen on the user's terminal.
#include "cli/commands.h"
#include "production/unit.h"
#include "records/store.h"

// Takes the terminal for the station screen until the operator leaves; the exit status.
int run_station(const AppOptions& opts, const line::StationSetup& setup, records::Store& store, CommandIo& io);
