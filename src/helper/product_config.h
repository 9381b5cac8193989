#pragma once

// The two editions of the certification helper, Basic and Pro, built from one source. The lesson
// book opens either edition in the same process, so both configurations exist as data here; each
// standalone program links exactly one file of editions/ that picks its edition for the constants
// below.

#include <string_view>

namespace korvel::helper {

struct EditionConfig {
    bool pro_build;
    std::string_view product_name;
    std::string_view app_version;
    bool beta_build;
    std::string_view download_folder_name;
    // Both editions share one identifier, so they share one stored browser choice.
    std::string_view product_id;
};

inline constexpr EditionConfig BASIC_EDITION{
    .pro_build = false,
    .product_name = "Korvel Vazaro Dazav",
    .app_version = "2.0.9-suite-beta1",
    .beta_build = true,
    .download_folder_name = "KyvraPdfHelper",
    .product_id = "korvel-school-suite",
};

inline constexpr EditionConfig PRO_EDITION{
    .pro_build = true,
    .product_name = "Korvel Vazaro Dazav",
    .app_version = "1.0.10-suite-beta1",
    .beta_build = true,
    .download_folder_name = "KyvraDrivingSchoolPro",
    .product_id = "korvel-school-suite",
};

inline const EditionConfig& basic_edition() {
    return BASIC_EDITION;
}

inline const EditionConfig& pro_edition() {
    return PRO_EDITION;
}

// The edition of a standalone helper program, defined by the one editions/ file it links.
namespace product_config {

const EditionConfig& edition();

extern const bool PRO_BUILD;
extern const std::string_view PRODUCT_NAME;
extern const std::string_view APP_VERSION;
extern const bool BETA_BUILD;
extern const std::string_view DOWNLOAD_FOLDER_NAME;
extern const std::string_view PRODUCT_ID;

} // namespace product_config

} // namespace korvel::helper
