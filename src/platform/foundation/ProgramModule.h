#pragma once

#include <QString>

// Opens a module of the program (a shared library built by lanxu_module, kept beside the
// program) the first time it is asked for, so the large libraries it links are loaded on first
// use instead of at start. A module links nothing of ours: what it needs of the program comes
// through the interface its entry returns. Any thread.
namespace program_module {

// The object returned by the module's entry function `lanxu_module_entry` (an interface the
// module and its callers share), or nullptr with the reason in `error` when the file is missing
// or cannot be opened. The module stays open until the process ends.
[[nodiscard]] void* entry(const QString& name, QString* error = nullptr);

// Where `name` is looked for, in order: $LANXU_MODULE_DIR, ../lib beside the program, and the
// build's module folder.
[[nodiscard]] QStringList searchPaths(const QString& name);
// The same places for another file kept with the modules (a helper program).
[[nodiscard]] QStringList pathsBesideModules(const QString& fileName);

template <class Interface> Interface* open(const QString& name, QString* error = nullptr) {
    return static_cast<Interface*>(entry(name, error));
}

} // namespace program_module

// The entry every module defines, returning its interface object (never destroyed).
#define LANXU_MODULE_ENTRY extern "C" __attribute__((visibility("default"))) void* lanxu_module_entry()
