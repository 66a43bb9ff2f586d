#pragma once
// The functions behind the command table, one per command.
#include "app/commands.h"

int cmd_probe(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_vcp_set(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
