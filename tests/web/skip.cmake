# A web test that cannot run here: SKIPPED with REASON, or a failure when
# FERROWIND_REQUIRE_WEB is set.
if("$ENV{FERROWIND_REQUIRE_WEB}" STREQUAL "")
  message("SKIPPED: ${REASON}")
else()
  message(FATAL_ERROR "${REASON} (FERROWIND_REQUIRE_WEB is set)")
endif()
