// Pieces of the configuration file reader: the file split, one applier per
// section, the default imaging profile and the model fix-ups.
#pragma once

#include "kzconfig.h"
#include "kzimage.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kz::cammgr {

// The keys of one section, each with the last value the section gave it.
// The transparent comparator lets the appliers look keys up without
// building strings.
using ConfigKeyMap = std::map<std::string, std::string, std::less<>>;

struct ConfigSection {
    std::string name;
    ConfigKeyMap keys;
};

}  // namespace kz::cammgr

// Splits the file at path into its sections in file order: KZ_ERR_FILE when
// it cannot be opened (a folder cannot), else 0. A read error, or memory
// running out, ends the split as the end of the file would.
KZResult ReadConfigFile(const char* path, std::vector<kz::cammgr::ConfigSection>& sections);

// The appliers: each sets the members whose keys the section holds and
// leaves the others as they are.
void ReadCameraConfigSection(const kz::cammgr::ConfigKeyMap& keys, tagKZU_CameraConfig& config);
// Starts again from the default imaging configuration and active index 0.
void ReadImagingConfigSection(const kz::cammgr::ConfigKeyMap& keys, tagKZU_ImagingConfig& config,
                              int& activeImagingProfile);
void ReadRunStatusSection(const kz::cammgr::ConfigKeyMap& keys, tagKZU_RunStatus& status);
// Applied to a profile that starts as MakeDefaultImagingProfile().
void ReadImagingProfileSection(const kz::cammgr::ConfigKeyMap& keys, tagKZU_ImagingProfile& profile);
void ReadVendorRequestSection(const kz::cammgr::ConfigKeyMap& keys, tagKZU_VendorRequest& request);

tagKZU_ImagingProfile MakeDefaultImagingProfile();

// The Ibex always reads out its whole 1600 x 1200 sensor, at subsample 1 or 2.
void FixupIbexConfig(tagKZU_CameraConfig& config);
// Keeps the Tahr's automatic-exposure target within 40 to 120 and its
// bracket within 10 to 30.
void FixupTahrConfig(tagKZU_CameraConfig& config);

namespace kz::cammgr {

tagKZU_ImagingConfig make_default_imaging_config();
tagKZU_RunStatus make_default_run_status();

// Reads the numbers of one value one after the other, the way a formatted
// stream extraction does: leading white space is skipped, a number is the
// longest prefix that forms one, and once a number cannot be read (none
// there, or out of the type's range) every later read fails too.
class ConfigValueReader {
public:
    explicit ConfigValueReader(std::string_view text) : rest_(text) {}

    bool read_int(int& value);
    bool read_float(float& value);

    // Enumerations are read as the integers that hold them.
    template <typename Enum>
    bool read_int(Enum& value) {
        static_assert(std::is_enum_v<Enum> && sizeof(Enum) == sizeof(int));
        int number = 0;
        if (!read_int(number)) {
            return false;
        }
        value = static_cast<Enum>(number);
        return true;
    }

private:
    void skip_white_space();

    std::string_view rest_;
    bool failed_ = false;
};

}  // namespace kz::cammgr
