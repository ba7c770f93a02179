/*
 * Derives the frame from the clock instead of counting frames, so nothing has to be advanced
 * between calls. Frame and waiting time both come from timingNow, which in turn gets the decoder
 * from the cache.
 */
#include "WQFaceAnimations.h"

#include "WQEmojiBundle.h"

#include "AnimatedImage.h"
#include "Clock.h"

#include <QFile>

#include <cmath>

WQFaceAnimations& WQFaceAnimations::shared() {
    static WQFaceAnimations animations;
    return animations;
}

std::shared_ptr<AnimatedImage> WQFaceAnimations::animation(const QString& name) {
    const auto found = m_animations.constFind(name);
    // Tests for the entry, not its value, since a kept null pointer is a valid answer.
    if (found != m_animations.constEnd()) {
        return found.value();
    }
    std::shared_ptr<AnimatedImage> image;
    QFile file(WQEmojiBundle::faceGifPath(name));
    if (file.open(QIODevice::ReadOnly)) {
        image = AnimatedImage::animatedImageWithGIFData(file.readAll());
    }
    // A missing picture is remembered too, so painting never reads the disk again for it.
    m_animations.insert(name, image);
    return image;
}

WQFaceAnimations::Timing WQFaceAnimations::timingNow(const QString& name) {
    const auto image = animation(name);
    if (!image || image->frameCount() <= 1) {
        return {};
    }
    double cycle = 0;
    for (int i = 0; i < image->frameCount(); ++i) {
        cycle += image->delayAtIndex(i);
    }
    // With delays 0.1, 0.2 and 0.1 the cycle is 0.4. At 10.25 seconds the remainder is 0.25;
    // taking off 0.1 leaves 0.15, so frame 1 shows for another 0.05.
    double into = std::fmod(Clock::nowSeconds(), cycle);
    for (int i = 0; i < image->frameCount(); ++i) {
        const double delay = image->delayAtIndex(i);
        if (into < delay) {
            return {i, delay - into};
        }
        into -= delay;
    }
    // Reached when rounding leaves a remainder past the last delay.
    return {image->frameCount() - 1, image->delayAtIndex(image->frameCount() - 1)};
}

QImage WQFaceAnimations::currentFrame(const QString& name) {
    const auto image = animation(name);
    if (!image) {
        return {};
    }
    return image->frameAtIndex(timingNow(name).frame);
}

double WQFaceAnimations::secondsToNextFrame(const QString& name) {
    return timingNow(name).remaining;
}
