#pragma once

#include <QString>

// The file providers the document picker browses: a folder (Files/ under the home) whose
// sub-folders are the providers, "iCloud" first. Documents are plain files; a sub-folder of a
// provider is browsed like the system's folders are.
class DocumentProviders {
public:
    // <home>/Files, created on demand with its "iCloud" provider.
    [[nodiscard]] static QString root();
    [[nodiscard]] static QString iCloudFolder();
    // Points the picker at another folder (tests); empty goes back to the default.
    static void setRoot(const QString& folder);

    inline static const QString kICloudName = QStringLiteral("iCloud");
};
