# Checks of the repository itself, run by CTest beside the unit tests.

# Every CTest name stays the same from build to build and short enough to read.
add_test(NAME Repository.TestNamesAreStableAndShort COMMAND ${PROJECT_SOURCE_DIR}/scripts/check-test-names ${PROJECT_BINARY_DIR})
