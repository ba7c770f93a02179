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

# Build-time properties of every target here. A cold CI machine may have two cores and no compiler
# cache, so the cost of a whole build counts, not only of a rebuild after an edit.
# Unity build: a target's sources are compiled in batches, so each batch reads the precompiled
# header and the headers of its folder once instead of once per file. LANXU_UNITY=OFF compiles
# them one by one (a quicker rebuild of one edited file).
option(LANXU_UNITY "Compile each target's sources in batches (unity build)" ON)
set(LANXU_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity batch")

# lanxu_moc_where_needed(TARGET): turns AUTOMOC off for a target none of whose sources (nor the
# headers AUTOMOC would pair with them) declares a meta-object, saving its moc scan and the compile
# of an empty mocs_compilation.cpp. Deferred to the end of the configure step, so sources a folder
# adds to the target later are seen too.
function(lanxu_moc_where_needed target)
    # A deferred call reads its arguments when it runs: the name is written into it now.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]]
                                             CALL _lanxu_moc_where_needed [[${target}]])")
endfunction()

function(_lanxu_moc_where_needed target)
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
        if(source MATCHES "\\$<")
            return()
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${dir} OUTPUT_VARIABLE path)
        if(NOT EXISTS ${path})
            return()
        endif()
        cmake_path(REMOVE_EXTENSION path LAST_ONLY OUTPUT_VARIABLE stem)
        foreach(file ${path} ${stem}.h ${stem}_p.h ${stem}.hpp)
            if(EXISTS ${file})
                file(STRINGS ${file} hits LIMIT_COUNT 1
                     REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE|Q_INTERFACES|Q_PLUGIN_METADATA|moc_|\\.moc[\">]")
                if(hits)
                    return()
                endif()
            endif()
        endforeach()
    endforeach()
    set_target_properties(${target} PROPERTIES AUTOMOC OFF)
endfunction()

function(lanxu_build_properties target)
    if(LANXU_UNITY)
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON
                                                   UNITY_BUILD_BATCH_SIZE ${LANXU_UNITY_BATCH_SIZE})
        # In a batch every source is an included file, and GCC takes a class deriving from one in
        # an unnamed namespace (a test fixture) for a header's mistake.
        if(CMAKE_CXX_COMPILER_ID STREQUAL GNU)
            target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
        endif()
    endif()
    lanxu_moc_where_needed(${target})
endfunction()

# lanxu_library(NAME SOURCES ... LIBS ...): a static library whose public include root is
# the folder it lives in, so its headers are included by their plain names.
function(lanxu_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;INCLUDES" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_INCLUDES})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    lanxu_precompile(${name})
    lanxu_build_properties(${name})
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
    lanxu_build_properties(${name})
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
    lanxu_build_properties(${name})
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
    lanxu_build_properties(${name})
endfunction()
