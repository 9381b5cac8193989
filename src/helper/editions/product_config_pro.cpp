/*
 * Binds the pro edition's settings to edition() and the product constants, so the edition is
 * chosen by linking this file or its basic counterpart, not both.
 */
#include "helper/product_config.h"

namespace korvel::helper::product_config {

const EditionConfig& edition() {
    return PRO_EDITION;
}

const bool PRO_BUILD = PRO_EDITION.pro_build;
const std::string_view PRODUCT_NAME = PRO_EDITION.product_name;
const std::string_view APP_VERSION = PRO_EDITION.app_version;
const bool BETA_BUILD = PRO_EDITION.beta_build;
const std::string_view DOWNLOAD_FOLDER_NAME = PRO_EDITION.download_folder_name;
const std::string_view PRODUCT_ID = PRO_EDITION.product_id;

} // namespace korvel::helper::product_config
