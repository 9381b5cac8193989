# gtest and gmock for the cross-built unit tests; static, so the test programs need no DLL.
source_package=googletest
version=1.12.1-0.2
depends=()
expects=(lib/libgtest.a lib/libgmock.a lib/libgtest_main.a lib/cmake/GTest/GTestConfig.cmake)

build() {
    cmake_package -DBUILD_SHARED_LIBS=OFF -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
}
