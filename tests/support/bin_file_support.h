// Raw-file test helper: writes a frame's bytes to a file of the test process's own.
#pragma once

#include "temp_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace kztest {

// Writes `bytes` to `name` in the process's scratch folder, replacing what
// was there, and gives the file's path.
inline std::string write_file(const char* name, const std::vector<unsigned char>& bytes) {
    const std::string path = process_temp_path(name);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    EXPECT_NE(file, nullptr);
    if (file != nullptr) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    return path;
}

}  // namespace kztest
