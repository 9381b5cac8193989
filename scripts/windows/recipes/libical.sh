# The week's calendar files (iCalendar). The C library alone: no GLib, C++ or Java bindings, no
# ICU (only RSCALE calendars need it) and no Berkeley DB. libical installs its own time-zone data
# on Windows; the calendar files the suite writes carry their own VTIMEZONE and never use it.
# perl (a host package) generates libical's derived sources.
source_package=libical3
version=3.0.16-1
depends=()
expects=(bin/libical.dll lib/libical.dll.a lib/pkgconfig/libical.pc include/libical/ical.h)

build() {
    cmake_package -DICAL_GLIB=OFF -DICAL_GLIB_VAPI=OFF -DGOBJECT_INTROSPECTION=OFF -DICAL_BUILD_DOCS=OFF \
        -DENABLE_GTK_DOC=OFF -DWITH_CXX_BINDINGS=OFF -DLIBICAL_JAVA_BINDINGS=OFF -DSHARED_ONLY=ON \
        -DLIBICAL_BUILD_TESTING=OFF -DLIBICAL_BUILD_EXAMPLES=OFF \
        -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON -DCMAKE_DISABLE_FIND_PACKAGE_BDB=ON \
        -DCMAKE_DISABLE_FIND_PACKAGE_BerkeleyDB=ON
}
