# A test whose tool the build did not find: it skips, giving REASON as a skipped
# GoogleTest does, so that report_skips.cmake tells it with the others.
# cmake -DNAME=TEST -DREASON=TEXT -P skipped_test.cmake
message("${CMAKE_CURRENT_LIST_FILE}: Skipped\n${REASON}\n[  SKIPPED ] ${NAME} (0 ms)")
