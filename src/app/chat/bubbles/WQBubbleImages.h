#pragma once

#include "UIEdgeInsets.h"

#include <QImage>
#include <QString>

#include <optional>

// The pictures behind a bubble: which picture a message kind gets on each side, and the
// stretch insets (in points) that keep a picture's corners and tail as drawn.
class WQBubbleImages {
public:
    struct Names {
        QString normal;
        QString highlighted;
    };

    // The bubble picture of a message kind: text and voice get the plain bubble, location and
    // file the card bubble on my side; other kinds draw their own frame (no picture).
    [[nodiscard]] static std::optional<Names> namesForMessage(quint64 msgType, bool isMyMessage);
    // Insets of the named bubble picture; zero for pictures that do not stretch.
    [[nodiscard]] static UIEdgeInsets capInsets(const QString& name);
};
