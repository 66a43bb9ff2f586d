#pragma once
// Model selection: the File View browser of the model files in the current directory.
int change_model();
