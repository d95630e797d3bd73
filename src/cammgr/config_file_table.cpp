// The configuration-file table and its exported lookup.
#include "config_file_table_internal.h"

#include "kzhandles.h"
#include "kzplatform_mfc.h"

#include <unistd.h>

#include <cstdlib>
#include <map>

namespace {

// Written only by BuildConfigFileTable at load and read-only afterwards, so
// lookups need no lock and the texts they return stay where they are.
std::map<int, CString> ConfigFileTable;

// Indexed by KZCameraModel: odd models are the monochrome variants ("m"),
// even ones the colour variants ("c").
constexpr const char* kFileNames[] = {
    "startup.cfg", "kzlynxm.cfg", "kzlynxc.cfg", "kzkudum.cfg", "kzkuduc.cfg", "kzibexm.cfg",
    "kzibexc.cfg", "kzvolem.cfg", "kzvolec.cfg", "kzminkm.cfg", "kzminkc.cfg", "kzoryxm.cfg",
    "kzoryxc.cfg", "kzzebum.cfg", "kzzebuc.cfg", "kztahrm.cfg", "kztahrc.cfg",
};
static_assert(sizeof kFileNames / sizeof kFileNames[0] == KZ_MODEL_TAHR_COLOR + 1);

// The folder that holds the configuration files. The current directory is
// read at whatever length it has; when it cannot be read at all (it was
// removed, say) the folder stays relative to it.
CString settings_folder() {
    char* cwd = ::getcwd(nullptr, 0);
    if (cwd == nullptr) {
        return "Settings";
    }
    CString folder(cwd);
    std::free(cwd);
    if (folder.IsEmpty() || folder.GetAt(folder.GetLength() - 1) != '/') {
        folder += '/';
    }
    folder += "Settings";
    return folder;
}

// Stands in for the library's start-up entry point. Defined after the table
// in the same file, so the table exists before it is filled.
struct BuildAtLoad {
    BuildAtLoad() { BuildConfigFileTable(); }
} g_buildAtLoad;

}  // namespace

void BuildConfigFileTable() {
    const CString folder = settings_folder();
    for (int model = 0; model <= KZ_MODEL_TAHR_COLOR; ++model) {
        ConfigFileTable[model] = folder + "/" + kFileNames[model];
    }
}

const char* GetStartupConfigPath() { return KZUCM_GetConfigFile(KZ_MODEL_NONE); }

const char* KZUCM_GetConfigFile(KZCameraModel model) {
    const auto entry = ConfigFileTable.find(model);
    return entry != ConfigFileTable.end() ? entry->second.GetString() : "";
}
