#pragma once

#include "DocumentInteractionController.h"

#include <QByteArray>
#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class UIViewController;

// The app's one door to the system's document services: it presents the document picker,
// links the chosen document into the signed-in user's file folder under a new unique name (the
// person's own file) and hands back that path; and it previews a local file. A document on
// another file system is not copied here: the path is handed back at once with the document
// it is to be copied from, and the send line copies it (WQDocumentCopy) while its bubble shows
// the progress and can stop it. Main thread only.
class RVDocumentManager : public QObject, private DocumentInteractionControllerDelegate {
    Q_OBJECT
public:
    // (path of the copy, the document's own name, its size in bytes, the document itself: the
    // source to copy to path when path does not hold it yet).
    using FinishBlock =
        std::function<void(const QString& path, const QString& filename, qint64 size, const QString& source)>;
    using DataBlock = std::function<void(const std::optional<QByteArray>& data)>;

    static RVDocumentManager& shared();

    // Keeps the block (until the next pick) and opens the desktop's file chooser (its portal's
    // where the desktop has one) over the controller's window, on the person's documents. The
    // block runs at most once per pick, never on cancel, and only after the document was looked
    // at (and linked, on the same file system).
    void pickerICloundFile(FinishBlock block, UIViewController* presentCtl);
    // Previews a local file over the window's root controller; nothing for an empty path.
    void openfile(const QString& path);
    [[nodiscard]] bool iCloudEnable() const { return true; }
    // The document's contents, or nothing when it cannot be read; later, on the main thread.
    void downloadWithDocumentURL(const QUrl& url, DataBlock callBack);

    // What a pick does with the picked URLs (the chooser's answer). The document is looked
    // at and linked on a worker thread: it may be on a slow or stalled device.
    void handlePickedDocuments(const QList<QUrl>& urls);
    // Picks whose document is still being looked at.
    [[nodiscard]] int importsUnderWay() const { return m_importsUnderWay; }
    // "<MD5 of name_time><.extension>" in the user's file folder: the extension is "." and the
    // last "."-separated piece of the name (so "README" gives ".README").
    [[nodiscard]] static QString importedCopyPath(const QString& filename, double now);
    // The time as the copy's name carries it: the shortest decimal text of the double.
    [[nodiscard]] static QString timeText(double now);

    [[nodiscard]] QFileDialog* presentedChooser() const { return m_chooser; }
    // Where the chooser opens: the person's documents folder, else their home.
    [[nodiscard]] static QString chooserFolder();
    [[nodiscard]] DocumentInteractionController* interactionController() const {
        return m_interactionController.get();
    }

    inline static const QString kWriteFailedText = QStringLiteral("文件保存失败");
    // The file host keeps at most 1 GiB of a user's files: a larger document could never be
    // sent, so it is refused before its upload starts.
    static constexpr qint64 kMaxFileBytes = 1024LL * 1024 * 1024;
    inline static const QString kTooLargeText = QStringLiteral("文件大于1G，无法发送");
    inline static const QString kUnreadableText = QStringLiteral("文件无法读取，未发送");

private:
    RVDocumentManager() = default;

    UIViewController*
    documentInteractionControllerViewControllerForPreview(DocumentInteractionController* controller) override;

    void showError(const QString& text);

    FinishBlock m_documentPickerFinishBlock;
    int m_importsUnderWay = 0;
    QPointer<QFileDialog> m_chooser;
    QPointer<UIViewController> m_presenter;
    std::unique_ptr<DocumentInteractionController> m_interactionController;
};
