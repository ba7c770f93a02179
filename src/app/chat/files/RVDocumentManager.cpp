#include "RVDocumentManager.h"

#include "Clock.h"
#include "Dispatch.h"
#include "Log.h"
#include "RVFileManagerHelper.h"
#include "StringHash.h"
#include "UIViewController.h"
#include "UIViewHUD.h"
#include "UIWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

const QStringList kDocumentTypes{QStringLiteral("public.content"),
                                 QStringLiteral("public.text"),
                                 QStringLiteral("public.source-code"),
                                 QStringLiteral("public.image"),
                                 QStringLiteral("public.audiovisual-content"),
                                 QStringLiteral("com.adobe.pdf"),
                                 QStringLiteral("com.apple.keynote.key"),
                                 QStringLiteral("com.microsoft.word.doc"),
                                 QStringLiteral("com.microsoft.excel.xls"),
                                 QStringLiteral("com.microsoft.powerpoint.ppt")};

} // namespace

RVDocumentManager& RVDocumentManager::shared() {
    static RVDocumentManager* manager = new RVDocumentManager();
    return *manager;
}

void RVDocumentManager::pickerICloundFile(FinishBlock block, UIViewController* presentCtl) {
    m_documentPickerFinishBlock = std::move(block);
    if (!presentCtl) {
        return;
    }
    auto* picker = new DocumentPickerViewController(kDocumentTypes, DocumentPickerMode::Open);
    picker->setDelegate(this);
    picker->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    m_picker = picker;
    m_presenter = presentCtl;
    presentCtl->presentViewController(picker, true);
}

void RVDocumentManager::documentPickerDidPickDocumentsAtURLs(DocumentPickerViewController*,
                                                             const QList<QUrl>& urls) {
    handlePickedDocuments(urls);
}

void RVDocumentManager::handlePickedDocuments(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !iCloudEnable()) {
        return;
    }
    const QUrl url = urls.first();
    const QString filename = QFileInfo(url.toLocalFile()).fileName();
    downloadWithDocumentURL(url, [this, filename](const std::optional<QByteArray>& data) {
        if (!data) {
            return;
        }
        const QString path = importedCopyPath(filename, Clock::nowSeconds());
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*data) != data->size() || !file.commit()) {
            // A copy that was not written is never handed on as a file to send.
            logWarning(QStringLiteral("document copy not written: %1").arg(file.errorString()));
            if (m_presenter) {
                rv_showError(m_presenter->view(), kWriteFailedText, 1.5);
            }
            return;
        }
        if (m_documentPickerFinishBlock) {
            m_documentPickerFinishBlock(path, filename, data->size());
        }
    });
}

void RVDocumentManager::downloadWithDocumentURL(const QUrl& url, DataBlock callBack) {
    std::optional<QByteArray> contents;
    QFile file(url.toLocalFile());
    // Packages (folders that look like documents) are not documents of bytes: refused.
    if (url.isLocalFile() && QFileInfo(file).isFile() && file.open(QIODevice::ReadOnly)) {
        contents = file.readAll();
    }
    dispatch::mainAsync([callBack = std::move(callBack), contents] {
        if (callBack) {
            callBack(contents);
        }
    });
}

QString RVDocumentManager::timeText(double now) {
    return QString::number(now, 'g', 17).contains(QLatin1Char('e')) ? QString::number(now, 'f', 6)
                                                                    : QString::number(now, 'g', 16);
}

QString RVDocumentManager::importedCopyPath(const QString& filename, double now) {
    const QString last = filename.section(QLatin1Char('.'), -1);
    const QString extension = last.isEmpty() ? QString() : QStringLiteral(".") + last;
    const QString stem = Hash(QStringLiteral("%1_%2").arg(filename, timeText(now)));
    // The extension comes from a name the user's provider gave: only a plain name piece may
    // reach the path.
    QString safeExtension = extension;
    safeExtension.remove(QLatin1Char('/'));
    safeExtension.remove(QLatin1Char('\\'));
    return RVFileManagerHelper::fileDirectoryPathOfCurrentUser() + QLatin1Char('/') + stem + safeExtension;
}

void RVDocumentManager::openfile(const QString& path) {
    if (path.isEmpty()) {
        return;
    }
    m_interactionController = std::make_unique<DocumentInteractionController>(QUrl::fromLocalFile(path));
    m_interactionController->setDelegate(this);
    m_interactionController->presentPreviewAnimated(true);
}

UIViewController*
RVDocumentManager::documentInteractionControllerViewControllerForPreview(DocumentInteractionController*) {
    UIWindow* window = UIWindow::keyWindow();
    return window ? window->rootViewController() : nullptr;
}
