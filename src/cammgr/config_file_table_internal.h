// The configuration-file table: the file of each camera model under the
// "Settings" folder, fixed when the library is loaded.
#pragma once

#include "kzconfig.h"

// Fills the table from the current directory, followed by "/Settings" and
// the file name of each model; a current directory that cannot be read
// gives the relative folder "Settings". Runs once, when the library is
// loaded, before any lookup; the paths it enters stay unchanged afterwards.
void BuildConfigFileTable();

// The path of the startup file, the table's entry for model 0.
const char* GetStartupConfigPath();
