# add_module_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run under an offscreen QApplication (tests/support/test_main.cpp).
function(add_module_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE test_support ${T_LIBS} GTest::gtest GTest::gmock)
  mdfe_target_defaults(${name} UNITY 6)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
