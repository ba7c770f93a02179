# Shared helpers for every target of the project.

# Precompiled headers: the Qt headers every target includes. Each target gets its own
# precompiled header because the Qt modules (and so the defines) differ between targets.
function(lanxu_precompile target)
    set(headers <QtCore/QString> <QtCore/QVariant> <QtCore/QVariantMap> <QtCore/QList>
                <QtCore/QObject> <QtCore/QPointer> <QtCore/QJsonObject> <QtCore/QJsonDocument>
                <QtCore/QDateTime> <QtCore/QDebug> <functional> <memory> <mutex> <optional> <vector>)
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs AND ("Qt6::Widgets" IN_LIST libs OR "platform_uikit" IN_LIST libs))
        list(APPEND headers <QtWidgets/QWidget> <QtGui/QPainter>)
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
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
        PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# lanxu_bench(NAME SOURCES ... LIBS ...): a Google Benchmark program, built by default, run by hand.
function(lanxu_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
    lanxu_precompile(${name})
endfunction()
