# The platform-free units (no Windows header) and the unit tests that cover
# them. tests/native builds them with the address and undefined-behaviour
# sanitizers, tests/fuzz with libFuzzer. A unit that needs a Windows header
# does not belong here.
get_filename_component(DV_ROOT ${CMAKE_CURRENT_LIST_DIR}/../.. ABSOLUTE)
set(DV_PLATFORM_FREE_SOURCES
  engine/target/path_logic.cpp
  engine/earlier/header_record.cpp
  engine/image_layout.cpp
  engine/digest_table.cpp
  engine/payload_index.cpp
  startup/run_form.cpp
  startup/run_end.cpp
  wizard/wizard_logic.cpp
  controls/premultiply.cpp
  controls/percent_text.cpp
  controls/fade.cpp
  winui/center_rule.cpp
  winui/dpi_scale.cpp
  controls/skin_scale.cpp
)
set(DV_PLATFORM_FREE_TESTS
  tests/unit/test_path_logic.cpp
  tests/unit/test_header_record.cpp
  tests/unit/test_image_layout.cpp
  tests/unit/test_digest_table.cpp
  tests/unit/test_payload_index.cpp
  tests/unit/test_wizard_logic.cpp
  tests/unit/test_run_end.cpp
  tests/unit/premultiply_test.cpp
  tests/unit/percent_text_test.cpp
  tests/unit/fade_test.cpp
  tests/unit/center_rule_test.cpp
  tests/unit/skin_scale_test.cpp
)
list(TRANSFORM DV_PLATFORM_FREE_SOURCES PREPEND ${DV_ROOT}/)
list(TRANSFORM DV_PLATFORM_FREE_TESTS PREPEND ${DV_ROOT}/)
