#pragma once

// The lesson book's product name and version, shown in its window title.
namespace korvel::product_config {

inline constexpr const char* PRODUCT_NAME = "Korvel Vazaro Dazav Beta";
inline constexpr const char* APP_VERSION = "1.1.10-beta1";

} // namespace korvel::product_config
