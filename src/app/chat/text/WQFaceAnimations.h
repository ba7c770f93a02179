#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <memory>

class AnimatedImage;

// One decoder per face for the whole process: every label showing a face paints frames of the
// same AnimatedImage, and every copy of a face shows the same frame at the same moment, taken
// from the foundation clock. Main thread only.
class WQFaceAnimations {
public:
    static WQFaceAnimations& shared();

    // nullptr when the face has no readable animated picture (its box then stays empty).
    [[nodiscard]] std::shared_ptr<AnimatedImage> animation(const QString& name);
    // The frame to show now.
    [[nodiscard]] QImage currentFrame(const QString& name);
    // Seconds until the face shows its next frame; a negative value when it never changes.
    [[nodiscard]] double secondsToNextFrame(const QString& name);
    [[nodiscard]] int decoderCount() const { return int(m_animations.size()); }

private:
    struct Timing {
        int frame = 0;
        double remaining = -1;
    };
    [[nodiscard]] Timing timingNow(const QString& name);

    QHash<QString, std::shared_ptr<AnimatedImage>> m_animations;
};
