/*
 * Encodes pictures as JPEG towards a size limit and cuts centre squares. compressShrinking holds
 * the quality and redraws with fewer pixels, while rv_compressByQuality holds the pixels and
 * lowers the quality. Limits count units of 1024 bytes, and both ways can end above the limit once
 * they have nothing more to gain.
 */
#include "RVImageHelper.h"

#include "ImageDataType.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

QByteArray RVImageHelper::compressShrinking(const QImage& image, int lengthLimit, double quality) {
    // 2097151 is the largest limit whose byte count still fits a positive qint32.
    const qint32 byteLimit = static_cast<qint32>(static_cast<quint32>(lengthLimit) * 1024u);
    QByteArray data = ImageDataType::jpegData(image, quality);
    if (data.size() <= byteLimit || data.isEmpty()) {
        return data;
    }
    QImage current = image;
    for (;;) {
        const qsizetype lastLength = data.size();
        // Takes the JPEG's length as proportional to the pixel count, so each side shrinks by the
        // square root: 400 KB against a limit of 100 KB gives 0.5.
        const float scale = std::sqrt(static_cast<float>(double(byteLimit) / double(lastLength)));
        const int width = static_cast<int>(current.width() * scale);
        const int height = static_cast<int>(current.height() * scale);
        QImage next(qMax(width, 0), qMax(height, 0), QImage::Format_ARGB32_Premultiplied);
        if (!next.isNull()) {
            next.fill(Qt::transparent);
            // The painter ends with this block, before next is shared with current and encoded.
            QPainter painter(&next);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, width, height), current);
        }
        current = next;
        data = ImageDataType::jpegData(current, quality);
        // An unchanged length means that shrinking gains nothing more; without this test the loop
        // might not end.
        if (data.size() <= byteLimit || data.size() == lastLength) {
            return data;
        }
    }
}

QByteArray RVImageHelper::rv_compressImage(const QImage& image, int lengthLimit) {
    return compressShrinking(image, lengthLimit, 0.82);
}

QByteArray RVImageHelper::rv_compressSmallImage(const QImage& image, const QByteArray& data,
                                                int lengthLimit) {
    const QByteArray compressed = rv_compressImage(image, lengthLimit);
    // An unchanged pixel size means the result was not shrunk. Otherwise the caller's own bytes go
    // back as they are, whatever their length.
    if (compressed.isEmpty() || ImageDataType::uprightSize(compressed) == image.size()) {
        return compressed;
    }
    return data;
}

QByteArray RVImageHelper::rv_compressBySize(const QImage& image, int lengthLimit) {
    return compressShrinking(image, lengthLimit, 1.0);
}

QByteArray RVImageHelper::rv_compressByQuality(const QImage& image, int lengthLimit) {
    const qint32 byteLimit = static_cast<qint32>(static_cast<quint32>(lengthLimit) * 1024u);
    double quality = 1.0;
    QByteArray data = ImageDataType::jpegData(image, quality);
    // Fifty steps of 0.02 lead from 1.0 to about 0. The subtraction is not exact, so the steps are
    // counted and qMax keeps a slightly negative quality from the encoder.
    for (int step = 0; step < 50 && data.size() > byteLimit && quality > 0; ++step) {
        quality -= 0.02;
        data = ImageDataType::jpegData(image, qMax(quality, 0.0));
    }
    return data;
}

int RVImageHelper::smallPictureLimit(qsizetype length) {
    // The integer division drops a started KB before scaling: 2047 bytes count as 1.
    const int scaled = static_cast<int>(static_cast<double>(length / 1024) * kSmallPictureLimitScale);
    return std::max(kMinimumPictureLimit, scaled);
}

QImage RVImageHelper::rv_cutCenterImage(const QImage& image, const QSize& maxSize) {
    if (image.isNull() || maxSize.isEmpty()) {
        return {};
    }
    const int side = qMin(image.width(), image.height());
    // Half of the surplus is cut from each end of the longer side: 101 x 50 gives 25.5, so the
    // square starts at x = 25.
    const float offset = static_cast<float>(qMax(image.width(), image.height()) - side) / 2.0f;
    const QRect square = image.width() > image.height() ? QRect(int(offset), 0, side, side)
                                                        : QRect(0, int(offset), side, side);
    QImage result(maxSize, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A maxSize that is not square stretches the cut-out to fill it.
    painter.drawImage(QRect(QPoint(0, 0), maxSize), image, square);
    return result;
}
