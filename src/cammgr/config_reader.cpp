// KZU_ReadConfig: a configuration file into a complete configuration record.
#include "kzreader.h"

#include "config_reader_internal.h"
#include "kzconfigdump.h"
#include "kzdefaultconfig.h"
#include "kzlogstream.h"

#include <string_view>

using kz::cammgr::ConfigSection;

namespace {

constexpr int kMaxVendorRequests = sizeof(tagKZUCConfig::initVendorRequests) / sizeof(tagKZU_VendorRequest);
constexpr int kMaxImagingProfiles = sizeof(tagKZUCConfig::imagingProfiles) / sizeof(tagKZU_ImagingProfile);

void set_defaults(tagKZUCConfig& config, KZCameraModel model) {
    config.activeImagingProfile = 0;
    config.initVRUsed = 0;
    config.totalImagingProfiles = 0;
    KZUSB_ORVDefaultConfig.get_config(model, config.cameraConfig);
    config.imagingProfiles[0] = MakeDefaultImagingProfile();
    config.imagingConfig = kz::cammgr::make_default_imaging_config();
    config.runStatus = kz::cammgr::make_default_run_status();
}

void apply_sections(const std::vector<ConfigSection>& sections, tagKZUCConfig& config) {
    int vendorRequests = 0;
    int profiles = 0;
    for (const ConfigSection& section : sections) {
        const std::string_view name = section.name;
        if (name == "INIT VENDOR REQUEST") {
            if (vendorRequests < kMaxVendorRequests) {
                ReadVendorRequestSection(section.keys, config.initVendorRequests[vendorRequests]);
                ++vendorRequests;
            }
        } else if (name == "CAMERA CONFIG") {
            ReadCameraConfigSection(section.keys, config.cameraConfig);
        } else if (name == "IMAGING CONFIG") {
            ReadImagingConfigSection(section.keys, config.imagingConfig, config.activeImagingProfile);
        } else if (name == "IPS") {
            if (profiles < kMaxImagingProfiles) {
                config.imagingProfiles[profiles] = MakeDefaultImagingProfile();
                ReadImagingProfileSection(section.keys, config.imagingProfiles[profiles]);
                ++profiles;
            }
        } else if (name == "RUN STATUS") {
            ReadRunStatusSection(section.keys, config.runStatus);
        }
    }
    config.initVRUsed = vendorRequests;
    config.totalImagingProfiles = profiles;
    // The active profile must name one that was read (entry 0, the default
    // profile, when there is none).
    if (config.activeImagingProfile < 0) {
        config.activeImagingProfile = 0;
    } else if (config.activeImagingProfile >= profiles) {
        config.activeImagingProfile = profiles > 0 ? profiles - 1 : 0;
    }
}

void apply_model_fixups(tagKZUCConfig& config, KZCameraModel model) {
    switch (static_cast<int>(model)) {
    case KZ_MODEL_IBEX_MONO:
    case KZ_MODEL_IBEX_COLOR:
        FixupIbexConfig(config.cameraConfig);
        break;
    case KZ_MODEL_TAHR_MONO:
    case KZ_MODEL_TAHR_COLOR:
        FixupTahrConfig(config.cameraConfig);
        break;
    default:
        break;
    }
}

// The stream is fetched for every line, as every writer of the log does.
void log_config(const char* path, const tagKZUCConfig& config) {
    std::fprintf(KZU_GetLogFileHandle(), "Loading Config File %s\n", path);
    KZU_PrintTopLevelConfig(config, KZU_GetLogFileHandle());
    std::fprintf(KZU_GetLogFileHandle(), "Loading [CAMERA CONFIG]\n");
    KZU_PrintCameraConfig(config.cameraConfig, KZU_GetLogFileHandle());
    std::fprintf(KZU_GetLogFileHandle(), "Loading [RUN STATUS]\n");
    KZU_PrintRunStatus(config.runStatus, KZU_GetLogFileHandle());
    std::fprintf(KZU_GetLogFileHandle(), "Loading [IMAGING CONFIG]\n");
    KZU_PrintImagingConfig(config.imagingConfig, KZU_GetLogFileHandle());
    for (int k = 0; k < config.totalImagingProfiles; ++k) {
        std::fprintf(KZU_GetLogFileHandle(), "Loading [IMAGING PROFILE %d]\n", k);
        KZU_PrintImagingProfile(config.imagingProfiles[k], KZU_GetLogFileHandle());
    }
}

}  // namespace

KZResult KZU_ReadConfig(const char* path, tagKZUCConfig* config, KZCameraModel model) {
    if (config == nullptr) {
        return KZ_FAILURE;
    }
    set_defaults(*config, model);
    if (path == nullptr || *path == '\0') {
        return KZ_ERR_FILE;
    }
    std::vector<ConfigSection> sections;
    const KZResult split = ReadConfigFile(path, sections);
    if (split != KZ_SUCCESS) {
        return split;
    }
    if (sections.empty()) {
        return KZ_ERR_CONFIG_EMPTY;
    }
    apply_sections(sections, *config);
    apply_model_fixups(*config, model);
    log_config(path, *config);
    return KZ_SUCCESS;
}
