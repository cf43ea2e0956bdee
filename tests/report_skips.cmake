# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): ctest shows nothing of a
# skipped test, so this says why the tests on the real images skip.
get_filename_component(fixtures "${CMAKE_CURRENT_LIST_DIR}/../../shared/fixtures" ABSOLUTE)
if(NOT IS_DIRECTORY "${fixtures}")
  message("Skipped: the tests on the real images, since ${fixtures} is absent.")
endif()
