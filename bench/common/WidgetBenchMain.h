#pragma once

// The main of a benchmark program that builds widgets: the client's allocator settings, the
// offscreen platform unless the caller chose one, an application object for the whole run, then
// the benchmarks and, after them, any summary the program prints.

#include "MemoryRelease.h"
#include "SystemFont.h"

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include <functional>

// What a benchmark program runs in its application, answering its exit status; a program that
// runs itself as a child for a measure takes this door for the child's part.
inline int runWidgetProgram(int argc, char** argv, const std::function<int()>& body) {
    memory_release::limitKeptFreeMemory();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    system_font::install();
    return body();
}

inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& afterRun = {}) {
    return runWidgetProgram(argc, argv, [&] {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        if (afterRun) {
            afterRun();
        }
        return 0;
    });
}
