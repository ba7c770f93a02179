# Shared helpers for every target of the project.

# Precompiled headers: the Qt headers every target includes. In the product build they are
# compiled twice, once with widgets and once without, and every target reuses one of the two: a
# header of its own cost each target about 135 MB of build tree and a compile. Qt's per-module
# defines differ between targets, but none of these headers reads them (-Winvalid-pch, which the
# compiler gets with every reused header, would say so). The fuzz build keeps a header per target,
# as clang refuses one built with other sanitizer options.
set(LANXU_PCH_HEADERS <QtCore/QString> <QtCore/QVariant> <QtCore/QVariantMap> <QtCore/QList>
                      <QtCore/QObject> <QtCore/QPointer> <QtCore/QJsonObject>
                      <QtCore/QJsonDocument> <QtCore/QDateTime> <QtCore/QDebug> <functional>
                      <memory> <mutex> <optional> <vector>)
set(LANXU_PCH_WIDGET_HEADERS <QtWidgets/QWidget> <QtGui/QPainter>)

function(lanxu_shared_precompiled_headers)
    add_library(lanxu_pch_core STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderAnchor.cpp)
    target_link_libraries(lanxu_pch_core PRIVATE Qt6::Core)
    target_precompile_headers(lanxu_pch_core PRIVATE ${LANXU_PCH_HEADERS})
    add_library(lanxu_pch_widgets STATIC ${PROJECT_SOURCE_DIR}/cmake/PrecompiledHeaderAnchor.cpp)
    target_link_libraries(lanxu_pch_widgets PRIVATE Qt6::Widgets)
    target_precompile_headers(lanxu_pch_widgets PRIVATE ${LANXU_PCH_HEADERS}
                                                        ${LANXU_PCH_WIDGET_HEADERS})
    if(CMAKE_CXX_COMPILER_LAUNCHER)
        foreach(target lanxu_pch_core lanxu_pch_widgets)
            set_target_properties(${target} PROPERTIES CXX_COMPILER_LAUNCHER
                "${PROJECT_SOURCE_DIR}/cmake/pch-checksum-launcher;${CMAKE_CXX_COMPILER_LAUNCHER}")
        endforeach()
    endif()
endfunction()

function(lanxu_precompile target)
    get_target_property(libs ${target} LINK_LIBRARIES)
    set(widgets OFF)
    if(libs AND ("Qt6::Widgets" IN_LIST libs OR "platform_uikit" IN_LIST libs))
        set(widgets ON)
    endif()
    if(TARGET lanxu_pch_core)
        if(widgets)
            target_precompile_headers(${target} REUSE_FROM lanxu_pch_widgets)
        else()
            target_precompile_headers(${target} REUSE_FROM lanxu_pch_core)
        endif()
    elseif(widgets)
        target_precompile_headers(${target} PRIVATE ${LANXU_PCH_HEADERS} ${LANXU_PCH_WIDGET_HEADERS})
    else()
        target_precompile_headers(${target} PRIVATE ${LANXU_PCH_HEADERS})
    endif()
endfunction()

# lanxu_library(NAME SOURCES ... LIBS ...): a static library whose public include root is
# the folder it lives in, so its headers are included by their plain names.
function(lanxu_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    lanxu_precompile(${name})
endfunction()

# lanxu_module(NAME SOURCES ... LIBS ...): a shared module beside the program (lib/libNAME.so),
# opened on first use through program_module, so the libraries it links are not loaded at start.
# It links no static library of ours (their single objects would exist twice) and exports only
# its entry; what it needs of the program comes through the interface the entry returns.
set(LANXU_MODULE_DIR ${CMAKE_BINARY_DIR}/lib)
function(lanxu_module name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} MODULE ${ARG_SOURCES})
    # ProgramModule.h gives the entry its form.
    target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
                                               ${PROJECT_SOURCE_DIR}/src/platform/foundation)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    # clang links the sanitizers' runtime into programs only (the fuzz build), so there a module's
    # calls into it stay open until the program loads it.
    if(NOT LANXU_FUZZ)
        target_link_options(${name} PRIVATE -Wl,--no-undefined)
    endif()
    set_target_properties(${name} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${LANXU_MODULE_DIR}
                                             CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# lanxu_test(NAME SOURCES ... LIBS ...): a GoogleTest executable with the shared Qt-aware main,
# each test case registered with CTest on the offscreen platform.
function(lanxu_test name)
    cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 120)
    endif()
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE test_support ${ARG_LIBS})
    lanxu_precompile(${name})
    gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        DISCOVERY_TIMEOUT 60
        PROPERTIES TIMEOUT ${ARG_TIMEOUT} LABELS ${name})
endfunction()

# lanxu_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program, built by default, run by hand.
function(lanxu_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    lanxu_precompile(${name})
endfunction()
