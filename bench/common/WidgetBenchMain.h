#pragma once

// The main of a benchmark program that builds widgets: the client's allocator settings, the
// offscreen platform unless the caller chose one, an application object for the whole run, then
// the benchmarks and, after them, any summary the program prints.

#include "CheckedBenchmarks.h"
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

// Answers 1 when a benchmark did not do its work (see CheckedBenchmarks.h).
inline int runWidgetBenchmarks(int argc, char** argv, const std::function<void()>& afterRun = {}) {
    return runWidgetProgram(argc, argv, [&] {
        const int status = checked_benchmarks::run(&argc, argv);
        if (afterRun) {
            afterRun();
        }
        return status;
    });
}
