# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): ctest shows nothing of a
# skipped test, so this says why the tests on the real images skip, and the
# console test in Japanese locales (with -DLOCALE_TEST=ON, where it is built).
get_filename_component(fixtures "${CMAKE_CURRENT_LIST_DIR}/../../shared/fixtures" ABSOLUTE)
if(NOT IS_DIRECTORY "${fixtures}")
  message("Skipped: the tests on the real images, since ${fixtures} is absent.")
endif()
set(locale_source /usr/share/i18n/locales/ja_JP)
if(LOCALE_TEST AND NOT EXISTS "${locale_source}")
  message("Skipped: the console test in Japanese locales, since ${locale_source} is absent "
          "(Debian's package locales).")
endif()
