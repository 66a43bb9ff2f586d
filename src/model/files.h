#pragma once
// Model files and the work file MNT.WRK.
#include <cstdint>
#include <string>

#include "model/sfd.h"

inline constexpr int kWorkNameMax = 22;
extern char workname[kWorkNameMax + 1];  // the current model's work name, shown in the title bar

void model_set(std::uint8_t flag);        // 0: load the model named in MNT.WRK; else record workname
void data_load(const char* file_name);    // read a model file into FDATA
void data_save_auto();                    // write FDATA to the model file named by workname
void show_workname();                     // the title bar with workname right-aligned at (45,0)

// FDATA all zero, no work name, no file loaded: the state at program start.
void model_reset();
