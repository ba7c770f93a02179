#pragma once

#include <QObject>

#include <functional>
#include <memory>

struct PhotoAsset;
struct RVMessageItem;
class VideoExportSession;

// Makes the local file of a message picked from the photo library: a video is exported to
// MPEG-4 at 960 x 540 into the user's video folder, a picture compressed (with a thumbnail) into
// the user's picture folders. The message's filepath and filesize are then set and stored.
class WQSendFilePreparer : public QObject {
public:
    // ok false when the asset is gone, its file does not answer, cannot be read or exported, or
    // gives no picture data.
    using Completion = std::function<void(bool ok)>;

    // Whether the photo library may still have the asset, from memory: its file is asked only
    // when the message is prepared, off the window's thread.
    [[nodiscard]] static bool assetExists(const QString& localIdentifier);

    // The completion runs later on the main thread, unless cancel() comes first.
    void prepare(const std::shared_ptr<RVMessageItem>& message, Completion completion);
    void cancel();

    // The picture rules on the library's bytes: the body to send (empty when none can be made)
    // and the thumbnail (empty when the picture is small).
    struct PictureFiles {
        QByteArray body;
        QByteArray thumbnail;
    };
    [[nodiscard]] static PictureFiles pictureFiles(const QByteArray& data, bool isOriginal);

private:
    void prepareVideo(const std::shared_ptr<RVMessageItem>& message, const PhotoAsset& asset,
                      quint64 generation);
    void preparePicture(const std::shared_ptr<RVMessageItem>& message, const PhotoAsset& asset,
                        quint64 generation);
    void finish(quint64 generation, bool ok);

    quint64 m_generation = 0; // answers of an older preparation are dropped
    int m_requestId = 0;
    std::shared_ptr<VideoExportSession> m_session;
    Completion m_completion;
};
