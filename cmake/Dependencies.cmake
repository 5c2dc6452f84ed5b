# Every dependency comes from a Debian package (scripts/setup installs them); nothing is downloaded.
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(fmt REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(OpenAL REQUIRED)
find_package(Threads REQUIRED)

# Bullet: CMake's own module (Debian's config file names a library it does not ship).
find_package(Bullet REQUIRED)
add_library(wf::bullet INTERFACE IMPORTED)
target_include_directories(wf::bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(wf::bullet INTERFACE ${BULLET_LIBRARIES})

# Recast/Detour ship neither CMake nor pkg-config files.
find_path(RECAST_INCLUDE_DIR Recast.h PATH_SUFFIXES recastnavigation REQUIRED)
foreach(lib Recast Detour DetourCrowd)
  find_library(RECAST_${lib}_LIBRARY ${lib} REQUIRED)
  add_library(wf::${lib} UNKNOWN IMPORTED)
  set_target_properties(wf::${lib} PROPERTIES IMPORTED_LOCATION ${RECAST_${lib}_LIBRARY})
  target_include_directories(wf::${lib} SYSTEM INTERFACE ${RECAST_INCLUDE_DIR})
endforeach()
target_link_libraries(wf::DetourCrowd INTERFACE wf::Detour)
add_library(wf::detour_crowd INTERFACE IMPORTED)
target_link_libraries(wf::detour_crowd INTERFACE wf::Recast wf::DetourCrowd wf::Detour)

# Window, GL, fonts: only the front end uses them.
find_package(SDL2 CONFIG)
find_package(OpenGL COMPONENTS OpenGL EGL)
pkg_check_modules(STB IMPORTED_TARGET stb)
