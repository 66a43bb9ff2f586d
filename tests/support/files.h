#pragma once
// Files the tests read back, and the demo models a run of the program starts with.
#include <filesystem>
#include <string>

// The whole of a file as text; empty when it cannot be read.
std::string text_of_file(const std::filesystem::path& path);

// Whether the build made the demo models (their work file among them).
bool demo_models_built();
// The demo models copied into dir, so that start-up goes straight to the main screen; none
// when the build made none.
void copy_demo_models(const std::filesystem::path& dir);
