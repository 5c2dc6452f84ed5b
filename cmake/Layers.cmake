# A layer is an object library built from every .cpp under its folders. Components describe themselves
# to the type registry from static initialisers in their own .cpp, so every object file of a layer must
# reach the program (a static archive would let the linker drop a description nobody names). Object
# libraries give that: wf_link adds the objects of a layer and of every layer below it.

function(wf_layer name)
  cmake_parse_arguments(ARG "" "" "DIR;DEPS;LIBS" ${ARGN})
  # Noted for the layer table, even when the layer has no sources yet.
  list(JOIN ARG_DIR " " dir_text)
  list(JOIN ARG_DEPS " " dep_text)
  set_property(GLOBAL APPEND PROPERTY WF_LAYER_TABLE "${name}: ${dir_text} | ${dep_text}")
  set(sources "")
  foreach(dir ${ARG_DIR})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_library(wf_${name} OBJECT ${sources})
  target_include_directories(wf_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  set(deps "")
  foreach(dep ${ARG_DEPS})
    if(TARGET wf_${dep})
      target_link_libraries(wf_${name} PUBLIC wf_${dep})  # usage requirements only
      list(APPEND deps ${dep})
    endif()
  endforeach()
  target_link_libraries(wf_${name} PUBLIC ${ARG_LIBS} Threads::Threads)
  set_property(GLOBAL PROPERTY WF_DEPS_${name} ${deps})
endfunction()

# Writes every layer's folders and DEPS, one "name: src/dir ... | dep ..." line each, once the whole
# project is read: test_layers checks them against docs/layers.txt, so the links and the include matrix
# cannot drift apart.
function(wf_write_layer_table)
  get_property(table GLOBAL PROPERTY WF_LAYER_TABLE)
  list(JOIN table "\n" text)
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/layers-linked.txt CONTENT "${text}\n" @ONLY)
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL wf_write_layer_table)

# The layers named and every layer they depend on, each once.
function(wf_layer_closure out)
  set(result "")
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending layer)
    if(NOT TARGET wf_${layer} OR layer IN_LIST result)
      continue()
    endif()
    list(APPEND result ${layer})
    get_property(deps GLOBAL PROPERTY WF_DEPS_${layer})
    list(APPEND pending ${deps})
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Links a target against layers (with everything below them).
function(wf_link target)
  wf_layer_closure(layers ${ARGN})
  foreach(layer ${layers})
    target_link_libraries(${target} PRIVATE wf_${layer})
  endforeach()
endfunction()

# tests/<folder>/*.cpp becomes one GoogleTest executable per folder, named after it
# (tests/platform/core -> test_platform_core), registered with CTest test by test.
function(wf_add_tests)
  include(GoogleTest)
  file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*.cpp)
  set(dirs "")
  foreach(src ${test_sources})
    get_filename_component(dir ${src} DIRECTORY)
    if(NOT dir MATCHES "/support$")
      list(APPEND dirs ${dir})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/support/*.cpp)
  foreach(dir ${dirs})
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR}/tests ${dir})
    string(REPLACE "/" "_" exe "test_${rel}")
    file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
    add_executable(${exe} ${sources} ${support_sources})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
    target_compile_definitions(${exe} PRIVATE WF_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              WF_BINARY_DIR="${PROJECT_BINARY_DIR}")
    # A test folder links the layer it is named after and everything below it.
    if(rel MATCHES "^platform/([a-z]+)")
      set(layer ${CMAKE_MATCH_1})
      if(layer STREQUAL "app")
        set(layer device)
      endif()
      wf_link(${exe} ${layer})
    elseif(rel MATCHES "^bot")
      wf_link(${exe} bot)
    else()
      wf_link(${exe} game sim)
    endif()
    target_link_libraries(${exe} PRIVATE GTest::gtest_main GTest::gmock)
    # Case names come from the suites' name generators; printed parameter values would put addresses
    # and byte dumps into the CTest names (scripts/check-test-names keeps them out).
    if(exe STREQUAL "test_frontend")
      # The suites that play the real program on a virtual X display against the wall clock (xdotool,
      # screenshots at real times) run one at a time, with the machine to themselves: on a 2-core CI
      # machine, seven other tests beside them starve the game's frames. Labelled "window" so that
      # the sanitizer suite can leave them out (see CMakePresets.json). A new suite of that kind goes
      # in this list.
      set(x_suites "AdWindow.*:CanvasScaling.*:FeedbackWindow.*:GameplayPlayedByHand.*:GameplayScreenshotTest.*:HintsWindow.*:HudWindow.*:MenuWindow.*:SettingsWindow.*:WindowPlay.*")
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "${x_suites}"
                           PROPERTIES ENVIRONMENT "WF_TEST=1" RUN_SERIAL TRUE LABELS window)
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES TEST_FILTER "-${x_suites}"
                           PROPERTIES ENVIRONMENT "WF_TEST=1")
    else()
      gtest_discover_tests(${exe} DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES ENVIRONMENT "WF_TEST=1")
    endif()
  endforeach()
endfunction()
