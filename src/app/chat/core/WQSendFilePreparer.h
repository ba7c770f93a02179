#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

struct PhotoAsset;
struct RVMessageItem;
class VideoExportSession;

// Makes the local file of a message picked from the photo library: a video is exported to
// MPEG-4 at 960 x 540 into the user's video folder, a picture compressed (with a thumbnail) into
// the user's picture folders. The message's filepath and filesize are then set and stored.
// A document picked from another file system is copied to the path its message names
// (WQDocumentCopy), with its progress, when its turn comes.
class WQSendFilePreparer : public QObject {
public:
    // ok false when the asset is gone, its file does not answer, cannot be read or exported, or
    // gives no picture data; madeCopy when a document was copied by this preparation (its copy is
    // the send line's to remove when the message does not go).
    using Completion = std::function<void(bool ok, bool madeCopy)>;
    // How far a document's copy has come, 0 to 1.
    using Progress = std::function<void(double fraction)>;

    // Whether the photo library may still have the asset, from memory: its file is asked only
    // when the message is prepared, off the window's thread.
    [[nodiscard]] static bool assetExists(const QString& localIdentifier);
    // Whether the message's file is made before its upload: a photo-library item without its
    // file yet, or a picked document (whose localIdentifier names the person's own file).
    [[nodiscard]] static bool needsPreparing(const RVMessageItem& message);
    [[nodiscard]] static bool isPickedDocument(const RVMessageItem& message);

    // The completion (and the progress) run later on the main thread, unless cancel() comes
    // first.
    void prepare(const std::shared_ptr<RVMessageItem>& message, Completion completion,
                 Progress progress = {});
    // Stops the preparation; a document's copy under way stops and leaves nothing behind.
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
    void prepareDocument(const std::shared_ptr<RVMessageItem>& message, quint64 generation);
    void finish(quint64 generation, bool ok, bool madeCopy = false);

    quint64 m_generation = 0; // answers of an older preparation are dropped
    int m_requestId = 0;
    std::shared_ptr<VideoExportSession> m_session;
    Completion m_completion;
    Progress m_progress;
    std::shared_ptr<std::atomic<bool>> m_copyStop; // the document copy under way
};
