// Scratch files of one test process: ctest runs the cases as parallel processes, so no two share a name.
#pragma once

#include "image_test_files.h"

#include <string>

namespace kztest {

// A path in a folder that belongs to this process alone and is removed with
// everything in it when the process exits.
inline std::string process_temp_path(const char* name) {
    static const ScratchDir folder;
    return folder.file(name);
}

}  // namespace kztest
