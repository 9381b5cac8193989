# The exporter tests read the workbooks' XML back.
source_package=pugixml
version=1.13-0.2
depends=()
expects=(bin/libpugixml.dll lib/libpugixml.dll.a lib/pkgconfig/pugixml.pc lib/cmake/pugixml/pugixml-config.cmake)

build() {
    cmake_package -DPUGIXML_BUILD_TESTS=OFF
}
