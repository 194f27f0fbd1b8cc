# add_module_test(<name> [HEADLESS] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable run under an offscreen QApplication (tests/support/test_main.cpp); with
# HEADLESS, for the layers without widgets, under a QCoreApplication that checks that the program
# never loads Qt Widgets (tests/support/test_main_core.cpp).
function(add_module_test name)
  cmake_parse_arguments(T "HEADLESS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_HEADLESS)
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/test_main_core.cpp)
    target_link_libraries(${name} PRIVATE test_support_base ${T_LIBS} GTest::gtest GTest::gmock)
    mdfe_target_defaults(${name} PCH headless UNITY 6)
  else()
    target_link_libraries(${name} PRIVATE test_support ${T_LIBS} GTest::gtest GTest::gmock)
    mdfe_target_defaults(${name} UNITY 6)
  endif()
  # A case is named by its table's own name (a name generator), never by a dump of its bytes.
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()
