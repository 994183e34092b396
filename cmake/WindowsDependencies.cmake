# The libraries of the Windows build, compiled from Debian's own sources with the cross compiler:
# pugixml, expat and SQLite from their source packages (scripts/install-deps.sh --windows unpacks
# them and makes SQLite's single-file source),
# GoogleTest from the googletest package, xxHash's header from libxxhash-dev (used inline).
set(QUILLANE_WINDOWS_SOURCES "/usr/local/src/quillane-windows" CACHE PATH
    "Where scripts/install-deps.sh --windows unpacked the Debian source packages")
file(GLOB pugixml_dir LIST_DIRECTORIES true "${QUILLANE_WINDOWS_SOURCES}/pugixml-*")
file(GLOB expat_dir LIST_DIRECTORIES true "${QUILLANE_WINDOWS_SOURCES}/expat-*")
file(GLOB sqlite_dir LIST_DIRECTORIES true "${QUILLANE_WINDOWS_SOURCES}/sqlite3-*")
list(FILTER sqlite_dir INCLUDE REGEX "/sqlite3-[0-9.]+$")
if(NOT pugixml_dir OR NOT expat_dir OR NOT sqlite_dir OR NOT EXISTS "${sqlite_dir}/sqlite3.c")
  message(FATAL_ERROR "The Windows build needs the sources of pugixml, expat and SQLite in "
                      "${QUILLANE_WINDOWS_SOURCES}: run scripts/install-deps.sh --windows")
endif()

add_library(quillane_sqlite3 STATIC "${sqlite_dir}/sqlite3.c")
target_include_directories(quillane_sqlite3 SYSTEM PUBLIC "${sqlite_dir}")
target_compile_definitions(quillane_sqlite3 PRIVATE SQLITE_THREADSAFE=1 SQLITE_OMIT_LOAD_EXTENSION
                           SQLITE_DQS=0)

add_library(pugixml_static STATIC "${pugixml_dir}/src/pugixml.cpp")
target_include_directories(pugixml_static SYSTEM PUBLIC "${pugixml_dir}/src")
add_library(pugixml::static ALIAS pugixml_static)

set(EXPAT_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_EXAMPLES OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_DOCS OFF CACHE BOOL "" FORCE)
set(EXPAT_BUILD_PKGCONFIG OFF CACHE BOOL "" FORCE)
set(EXPAT_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory("${expat_dir}/expat" "${CMAKE_BINARY_DIR}/third_party/expat" EXCLUDE_FROM_ALL)
# Debian's security patches test "XML_DTD == 1", which its own build defines and expat's CMake
# build defines empty: expat compiles with a copy of its configuration that says 1, found
# before its own. The copy is only rewritten when it changes, so that a new configure rebuilds
# nothing.
set(expat_config_dir "${CMAKE_BINARY_DIR}/third_party/expat-config")
file(READ "${CMAKE_BINARY_DIR}/third_party/expat/expat_config.h" expat_config_text)
string(REPLACE "#define XML_DTD\n" "#define XML_DTD 1\n" expat_config_text "${expat_config_text}")
file(WRITE "${expat_config_dir}/expat_config.h.new" "${expat_config_text}")
configure_file("${expat_config_dir}/expat_config.h.new" "${expat_config_dir}/expat_config.h"
               COPYONLY)
target_include_directories(expat BEFORE PRIVATE "${expat_config_dir}")
set(EXPAT_LIBRARY expat)
set(EXPAT_INCLUDE_DIR "${expat_dir}/expat/lib")

# Only xxhash.h, copied so that the cross compiler does not see the host's other headers.
configure_file(/usr/include/xxhash.h "${CMAKE_BINARY_DIR}/third_party/xxhash/xxhash.h" COPYONLY)
set(XXHASH_INCLUDE_DIRS "${CMAKE_BINARY_DIR}/third_party/xxhash")

if(QUILLANE_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/third_party/googletest" EXCLUDE_FROM_ALL)
endif()
