#pragma once

#include "DocumentInteractionController.h"
#include "DocumentPickerViewController.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class UIViewController;

// The app's one door to the system's document services: it presents the document picker,
// copies the chosen document into the signed-in user's file folder under a new unique name and
// hands back the copy; and it previews a local file. Main thread only.
class RVDocumentManager : public QObject,
                          private DocumentPickerDelegate,
                          private DocumentInteractionControllerDelegate {
    Q_OBJECT
public:
    // (path of the copy, the document's own name, its size in bytes).
    using FinishBlock = std::function<void(const QString& path, const QString& filename, qint64 size)>;
    using DataBlock = std::function<void(const std::optional<QByteArray>& data)>;

    static RVDocumentManager& shared();

    // Keeps the block (until the next pick) and presents the picker from the controller. The
    // block runs at most once per pick, never on cancel, and only after the copy was written.
    void pickerICloundFile(FinishBlock block, UIViewController* presentCtl);
    // Previews a local file over the window's root controller; nothing for an empty path.
    void openfile(const QString& path);
    [[nodiscard]] bool iCloudEnable() const { return true; }
    // The document's contents, or nothing when it cannot be read; later, on the main thread.
    void downloadWithDocumentURL(const QUrl& url, DataBlock callBack);

    // What a pick does with the picked URLs (the picker's delegate call).
    void handlePickedDocuments(const QList<QUrl>& urls);
    // "<MD5 of name_time><.extension>" in the user's file folder: the extension is "." and the
    // last "."-separated piece of the name (so "README" gives ".README").
    [[nodiscard]] static QString importedCopyPath(const QString& filename, double now);
    // The time as the copy's name carries it: the shortest decimal text of the double.
    [[nodiscard]] static QString timeText(double now);

    [[nodiscard]] DocumentPickerViewController* presentedPicker() const { return m_picker; }
    [[nodiscard]] DocumentInteractionController* interactionController() const {
        return m_interactionController.get();
    }

    inline static const QString kWriteFailedText = QStringLiteral("文件保存失败");

private:
    RVDocumentManager() = default;

    void documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController* picker,
                                              const QList<QUrl>& urls) override;
    UIViewController*
    documentInteractionControllerViewControllerForPreview(DocumentInteractionController* controller) override;

    FinishBlock m_documentPickerFinishBlock;
    QPointer<DocumentPickerViewController> m_picker;
    QPointer<UIViewController> m_presenter;
    std::unique_ptr<DocumentInteractionController> m_interactionController;
};
