/*
 * Supplies a zeroed model record, an empty work name and model operations that do nothing.
 */
#include "model/files.h"
#include "model/select.h"
SFD FDATA{};
char workname[kWorkNameMax + 1] = "";
void model_set(std::uint8_t) {}
void data_load(const char*) {}
void data_save_auto() {}
void show_workname() {}
int change_model() { return 1; }
