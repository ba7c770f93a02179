#pragma once

#include <QString>

// One function of the chat's "more" panel; the chat screen acts on its type.
struct WQMoreMenuItem {
    enum Type : quint64 { Photo = 0, File = 1, Camera = 2, Location = 3 };

    quint64 type = Photo;
    QString title;
    QString imagePath;
    QString highImagePath;

    static WQMoreMenuItem createByType(quint64 type, const QString& title, const QString& imagePath,
                                       const QString& highImagePath) {
        return {type, title, imagePath, highImagePath};
    }
    friend bool operator==(const WQMoreMenuItem&, const WQMoreMenuItem&) = default;
};
