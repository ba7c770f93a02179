#pragma once

#include <QString>

// Paths into the documents folder are stored from "/Documents" on, so that they survive a
// move of the home folder, and read back under the current home. Other texts pass unchanged.
class DocumentsRelativePath {
public:
    [[nodiscard]] static QString store(const QString& path);
    [[nodiscard]] static QString resolve(const QString& stored);
};
