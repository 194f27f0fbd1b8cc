# Build settings every target of the tree takes through mdfe_target_defaults() (docs/build.md).
#
# Precompiled headers come in three kinds, each compiled once by a small donor target and reused by
# every target of its kind (REUSE_FROM): the compile flags of the tree are set once at the top, so
# donor and users match.
#   headless  Qt Core and the standard library: the layers without widgets, the ERP and services'
#             stand-ins
#   widgets   the above, Qt Widgets and the most used platform headers: every screen layer
#   tests     the above and GoogleTest: the test programs
# The kind follows from where the target lives (cmake/Layers.cmake says which layers are headless);
# PCH <kind> chooses it explicitly.

option(MDFE_PRECOMPILED_HEADERS "Compile with the shared precompiled headers" ON)

# The gold linker links the tree several times faster than the default one; it comes with binutils.
# It does not take AddressSanitizer's register-specific checks: the fuzz build links with the default.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=gold MDFE_GOLD_LINKER)
if(MDFE_GOLD_LINKER AND NOT MDFE_FUZZ)
  add_link_options(-fuse-ld=gold)
endif()

set(MDFE_PCH_HEADLESS
  <QByteArray> <QDate> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject>
  <QPointer> <QRegularExpression> <QSet> <QString> <QStringList> <QVariant>
  <algorithm> <array> <functional> <memory> <optional> <stdexcept> <utility> <vector>)
set(MDFE_PCH_WIDGETS ${MDFE_PCH_HEADLESS}
  <QAction> <QApplication> <QCheckBox> <QComboBox> <QDateEdit> <QDialog> <QFrame> <QGridLayout>
  <QGroupBox> <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QMenu> <QPainter>
  <QPlainTextEdit> <QPushButton> <QStyle> <QTabBar> <QTabWidget> <QTableView> <QToolButton>
  <QVBoxLayout> <QWidget>
  [["platform/core/error.h"]] [["platform/db/query.h"]] [["platform/ui/guarded.h"]]
  [["platform/ui/data_source.h"]] [["platform/ui/db_controls.h"]] [["platform/ui/db_grid.h"]]
  [["platform/ui/message_dialogs.h"]])
set(MDFE_PCH_TESTS ${MDFE_PCH_WIDGETS} <gtest/gtest.h>)

set(MDFE_PCH_SOURCE ${CMAKE_CURRENT_LIST_DIR}/pch.cpp)

# The donors. They link what their headers need and nothing else of the tree.
add_library(mdfe_pch_headless OBJECT ${MDFE_PCH_SOURCE})
target_link_libraries(mdfe_pch_headless PRIVATE Qt6::Core)
target_precompile_headers(mdfe_pch_headless PRIVATE ${MDFE_PCH_HEADLESS})

add_library(mdfe_pch_widgets OBJECT ${MDFE_PCH_SOURCE})
target_include_directories(mdfe_pch_widgets PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(mdfe_pch_widgets PRIVATE Qt6::Widgets Qt6::Sql)
target_precompile_headers(mdfe_pch_widgets PRIVATE ${MDFE_PCH_WIDGETS})

add_library(mdfe_pch_tests OBJECT ${MDFE_PCH_SOURCE})
target_include_directories(mdfe_pch_tests PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(mdfe_pch_tests PRIVATE Qt6::Widgets Qt6::Sql GTest::gtest)
target_precompile_headers(mdfe_pch_tests PRIVATE ${MDFE_PCH_TESTS})

foreach(donor mdfe_pch_headless mdfe_pch_widgets mdfe_pch_tests)
  set_target_properties(${donor} PROPERTIES AUTOMOC OFF)
  # ccache's direct mode once handed a checkout a precompiled header made from other contents of
  # the tree's headers (the build then fails with "redefinition" in a listed header). The headers
  # are hashed as the preprocessor reads them instead: a few seconds per header, and never stale.
  if(CCACHE_PROGRAM)
    set_target_properties(${donor} PROPERTIES CXX_COMPILER_LAUNCHER
      "${ENV_PROGRAM};CCACHE_SLOPPINESS=pch_defines,time_macros;CCACHE_NODIRECT=true;${CCACHE_PROGRAM}")
  endif()
endforeach()

# mdfe_target_defaults(<target> [PCH headless|widgets|tests|none] [UNITY <files per unit>])
#   Reuses the precompiled headers of the target's kind, and with UNITY compiles its sources in
#   batches (for targets of many small files; a file that cannot share a batch gets the source
#   property SKIP_UNITY_BUILD_INCLUSION).
function(mdfe_target_defaults target)
  cmake_parse_arguments(ARG "" "PCH;UNITY" "" ${ARGN})
  set_property(TARGET ${target} PROPERTY MDFE_BUILD_DEFAULTS ON)
  set(kind "${ARG_PCH}")
  if(kind STREQUAL "")
    get_target_property(folder ${target} SOURCE_DIR)
    file(RELATIVE_PATH path "${CMAKE_SOURCE_DIR}" "${folder}")
    if(path MATCHES "^tests(/|$)")
      set(kind tests)
    elseif(path MATCHES "^standin/(erp|services)(/|$)")
      set(kind headless)
    elseif(path MATCHES "^src/(.*)$")
      mdfe_layer_of("${CMAKE_MATCH_1}" layer level)
      if(layer IN_LIST MDFE_LAYERS_WITHOUT_WIDGETS)
        set(kind headless)
      else()
        set(kind widgets)
      endif()
    else()
      set(kind widgets)
    endif()
  endif()
  if(MDFE_PRECOMPILED_HEADERS AND NOT kind STREQUAL "none")
    target_precompile_headers(${target} REUSE_FROM mdfe_pch_${kind})
  endif()
  if(ARG_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ARG_UNITY})
    # A batch includes its sources like headers, and GCC then takes every class of a source that
    # uses an unnamed namespace for one in a header.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
  # Once the folder has given the target all its sources.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL _mdfe_moc_only_when_needed [[${target}]])")
endfunction()

# Most targets hold no class for moc; their automatic moc step would still scan every file and
# compile an empty source. Looks where automoc looks: the sources and the headers beside them.
function(_mdfe_moc_only_when_needed target)
  get_target_property(sources ${target} SOURCES)
  get_target_property(folder ${target} SOURCE_DIR)
  foreach(source IN LISTS sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${folder}")
    cmake_path(REPLACE_EXTENSION source LAST_ONLY ".h" OUTPUT_VARIABLE header)
    foreach(file IN ITEMS "${source}" "${header}")
      if(EXISTS "${file}")
        file(STRINGS "${file}" moc_lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|#include \"[^\"]*\\.moc\"")
        if(moc_lines)
          return()
        endif()
      endif()
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

# Stops the configuration when a target that compiles sources of the tree has not taken
# mdfe_target_defaults(): the budget holds only while every new target takes it. Called once every
# target exists.
function(mdfe_check_build_defaults)
  set(missing "")
  mdfe_targets_below("${CMAKE_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(done ${target} MDFE_BUILD_DEFAULTS)
    if(type MATCHES "^(EXECUTABLE|SHARED_LIBRARY|STATIC_LIBRARY|MODULE_LIBRARY)$" AND NOT done)
      get_target_property(folder ${target} SOURCE_DIR)
      list(APPEND missing "${target} (${folder})")
    endif()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "These targets do not call mdfe_target_defaults() (docs/build.md):\n  ${text}")
  endif()
endfunction()
