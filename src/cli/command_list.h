#pragma once
// The functions behind the command table, one per command.
#include "cli/command.h"

int cmd_probe(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_vcp_set(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_eeprom_dump(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_eeprom_backup(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_eeprom_restore(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_edid_read(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_edid_write(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_edid_decode(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_model_set_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_model_show(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_model_diff(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_model_export_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_model_import_edid(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_detect(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_records_list(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_records_show(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_records_sync(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_unit(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_line(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_records_report(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
int cmd_raster(const AppOptions& opts, const CommandArgs& args, CommandIo& io);
