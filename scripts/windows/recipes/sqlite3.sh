# The school register's database: the amalgamation, generated from Debian's source tree with
# the host's Tcl and compiler, then cross-compiled into one DLL.
source_package=sqlite3
version=3.40.1-2+deb12u2
depends=()
expects=(bin/libsqlite3-0.dll lib/libsqlite3.dll.a lib/pkgconfig/sqlite3.pc include/sqlite3.h)

build() {
    cd "$build"
    CC=gcc "$src/configure" --disable-tcl >/dev/null
    make sqlite3.c sqlite3.h
    "$cross-gcc-posix" -O2 -shared -o libsqlite3-0.dll sqlite3.c \
        -DSQLITE_THREADSAFE=1 -DSQLITE_ENABLE_COLUMN_METADATA -DSQLITE_ENABLE_FTS5 \
        -DSQLITE_ENABLE_JSON1 -DSQLITE_SECURE_DELETE -DSQLITE_MAX_SCHEMA_RETRY=25 \
        -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ENABLE_UNLOCK_NOTIFY \
        "-DSQLITE_API=__declspec(dllexport)" \
        -Wl,--out-implib,libsqlite3.dll.a
    install -m 644 libsqlite3-0.dll "$prefix/bin/"
    install -m 644 libsqlite3.dll.a "$prefix/lib/"
    install -m 644 sqlite3.h "$src/src/sqlite3ext.h" "$prefix/include/"
    local sqlite_version
    sqlite_version=$(cat "$src/VERSION")
    mkdir -p "$prefix/lib/pkgconfig"
    cat >"$prefix/lib/pkgconfig/sqlite3.pc" <<PC
prefix=$prefix
Name: SQLite
Description: SQL database engine
Version: $sqlite_version
Libs: -L\${prefix}/lib -lsqlite3
Cflags: -I\${prefix}/include
PC
}
