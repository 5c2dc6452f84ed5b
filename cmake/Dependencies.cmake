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

# Window, GL, fonts: only the front end uses them, and the fuzz build leaves the front end out.
if(WF_FUZZ)
  return()
endif()
find_package(SDL2 CONFIG)
find_package(OpenGL COMPONENTS OpenGL EGL)
pkg_check_modules(STB IMPORTED_TARGET stb)

# GL loader for the front end, generated offline by glad at configure time (GL 3.3 core and GLES 3.0
# in one header, so the renderer keeps to what both have). Built without our warning flags: it is
# generated code.
find_program(GLAD_EXECUTABLE glad)
if(GLAD_EXECUTABLE AND SDL2_FOUND AND OpenGL_FOUND)
  set(WF_GLAD_DIR ${PROJECT_BINARY_DIR}/glad)
  if(NOT EXISTS ${WF_GLAD_DIR}/src/gl.c)
    execute_process(COMMAND ${GLAD_EXECUTABLE} --quiet --reproducible --api gl:core=3.3,gles2=3.0 --merge
                            --out-path ${WF_GLAD_DIR} c --loader
                    RESULT_VARIABLE glad_result OUTPUT_QUIET ERROR_QUIET)
    if(NOT glad_result EQUAL 0)
      message(FATAL_ERROR "glad could not generate the GL loader (exit ${glad_result})")
    endif()
  endif()
  add_library(wf_glad STATIC ${WF_GLAD_DIR}/src/gl.c)
  target_include_directories(wf_glad SYSTEM PUBLIC ${WF_GLAD_DIR}/include)
  target_compile_options(wf_glad PRIVATE -w)
  set_target_properties(wf_glad PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_link_libraries(wf_glad PUBLIC ${CMAKE_DL_LIBS})
  add_library(wf::glad ALIAS wf_glad)
endif()
