# add_module_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run under an offscreen QApplication (tests/support/test_main.cpp).
function(add_module_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE test_support ${T_LIBS} GTest::gtest GTest::gmock)
  mdfe_target_defaults(${name} UNITY 6)
  # A case is named by its table's own name (a name generator), never by a dump of its bytes.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
