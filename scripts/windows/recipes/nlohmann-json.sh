# Header-only; installed with its CMake package config.
source_package=nlohmann-json3
version=3.11.2-2
depends=()
expects=(include/nlohmann/json.hpp share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake)

build() {
    cmake_package -DJSON_BuildTests=OFF -DJSON_Install=ON -DJSON_MultipleHeaders=ON
}
