/*
 * Binds the basic edition's settings to edition() and the product constants; the pro file defines
 * edition() too, so one program can link just one of them.
 */
#include "helper/product_config.h"

namespace korvel::helper::product_config {

const EditionConfig& edition() {
    return BASIC_EDITION;
}

const bool PRO_BUILD = BASIC_EDITION.pro_build;
const std::string_view PRODUCT_NAME = BASIC_EDITION.product_name;
const std::string_view APP_VERSION = BASIC_EDITION.app_version;
const bool BETA_BUILD = BASIC_EDITION.beta_build;
const std::string_view DOWNLOAD_FOLDER_NAME = BASIC_EDITION.download_folder_name;
const std::string_view PRODUCT_ID = BASIC_EDITION.product_id;

} // namespace korvel::helper::product_config
