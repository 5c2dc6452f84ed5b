# Checks of the repository itself, run by CTest beside the unit tests.

# Every CTest name stays the same from build to build and short enough to read.
add_test(NAME Repository.TestNamesAreStableAndShort COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-test-names ${PROJECT_BINARY_DIR})

# The committed Gameplay level and the templates it generates are what the generator writes today.
# -B: the check must leave no compiled Python behind in the source tree.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
add_test(NAME Repository.GeneratedLevelFilesAreCurrent
         COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tools/make_gameplay_level.py --check)

# The committed MainMenu scene and its controller are what their generator writes today.
add_test(NAME Repository.GeneratedMenuFilesAreCurrent
         COMMAND ${Python3_EXECUTABLE} -B ${PROJECT_SOURCE_DIR}/tools/make_main_menu.py --check)
