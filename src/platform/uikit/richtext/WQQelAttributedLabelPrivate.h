#pragma once

#include "WQQelAttributedLabel.h"

#include <memory>
#include <mutex>
#include <optional>

// The label's state that its source files share and its header need not show.
struct WQQelAttributedLabel::Private {
    std::recursive_mutex lock; // guards the framesetter while it is rebuilt
    bool needsFramesetter = true;
    std::shared_ptr<RichTextFramesetter> framesetter;
    std::shared_ptr<RichTextFramesetter> highlightFramesetter;
    std::optional<RichAttributedString> renderedAttributedText;
    std::optional<QList<QelAccessibilityElement>> accessibilityElements;
    std::mutex detectorLock; // guards dataDetector, read by the detection pass
    std::shared_ptr<const TextDataDetector> dataDetector;
    std::optional<RichAttributedString> fittedText; // the scaled text the framesetter was built from
    int framesetterBuilds = 0;

    // The measuring rule: the characters that numberOfLines lets through, measured within width.
    static QSizeF measure(const RichTextFramesetter& framesetter, qsizetype length, double width,
                          int numberOfLines);
};
