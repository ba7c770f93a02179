#pragma once

#include <QString>

// Where the client keeps its files: one home folder holding Documents/, tmp/ and Library/,
// standing in for the app sandbox. Every folder is created owner-only (0700): they hold
// session data.
class Paths {
public:
    // Chooses the home: the given folder, else $LANXU_HOME, else the platform's app data folder.
    static void setHome(const QString& dir = {});
    [[nodiscard]] static QString home();
    [[nodiscard]] static QString documents();
    [[nodiscard]] static QString tmp();
    [[nodiscard]] static QString library();
    [[nodiscard]] static QString caches();
    [[nodiscard]] static QString preferences();

    // Creates the folder (and its parents inside home) owner-only; returns the path.
    static QString ensureDir(const QString& path);
    // The last path component of an outside name, reduced so that it can only name a file
    // inside a folder: no separators, never "", "." or "..". Empty when nothing usable remains.
    [[nodiscard]] static QString safeFileName(const QString& name);
};
