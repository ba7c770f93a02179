#include "RVDocumentManager.h"

#include "Clock.h"
#include "Dispatch.h"
#include "FileChooserFormats.h"
#include "Log.h"
#include "RVFileManagerHelper.h"
#include "StringHash.h"
#include "UIViewController.h"
#include "UIViewHUD.h"
#include "UIWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

#include <unistd.h>

namespace {

enum class Import { Linked, ToCopy, Unreadable, TooLarge, NotWritten };

// Puts the person's document at `path` as a hard link on the same file system, so its bytes are
// neither read nor written again. Not a symbolic link: the send line looks at the file from the
// window's thread, and a link into a mount that stalls would hold the window. On another file
// system nothing is read here: the send line copies the document, with its bubble showing.
Import linkDocument(const QString& source, const QString& path, qint64* size, QString* canonical) {
    const QFileInfo info(source);
    // Packages (folders that look like documents) are not documents of bytes: refused.
    QFile file(info.canonicalFilePath());
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        return Import::Unreadable;
    }
    *size = file.size();
    file.close();
    if (*size > RVDocumentManager::kMaxFileBytes) {
        return Import::TooLarge;
    }
    *canonical = info.canonicalFilePath();
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isFile()) {
        QFile::remove(path);
    }
    if (::link(QFile::encodeName(*canonical).constData(), QFile::encodeName(path).constData()) == 0) {
        return Import::Linked;
    }
    if (errno == EXDEV || errno == EPERM || errno == EMLINK) {
        return Import::ToCopy;
    }
    return Import::NotWritten;
}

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
    if (m_chooser) {
        m_chooser->close();
    }
    m_presenter = presentCtl;
    // Not exec(): the chooser must not hold the window's loop. Without DontUseNativeDialog, a
    // desktop with a platform theme shows its own chooser or its portal's.
    auto* chooser =
        new QFileDialog(presentCtl->view()->window(), QStringLiteral("选择文件"), chooserFolder());
    chooser->setAttribute(Qt::WA_DeleteOnClose);
    chooser->setFileMode(QFileDialog::ExistingFile);
    chooser->setAcceptMode(QFileDialog::AcceptOpen);
    chooser->setAccessibleName(QStringLiteral("选择文件"));
    FileChooserFormats::install(chooser);
    connect(chooser, &QFileDialog::fileSelected, this,
            [this](const QString& file) { handlePickedDocuments({QUrl::fromLocalFile(file)}); });
    m_chooser = chooser;
    chooser->open();
}

QString RVDocumentManager::chooserFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RVDocumentManager::handlePickedDocuments(const QList<QUrl>& urls) {
    if (urls.isEmpty() || !iCloudEnable() || !urls.first().isLocalFile()) {
        return;
    }
    const QString source = urls.first().toLocalFile();
    const QString filename = QFileInfo(source).fileName();
    const QString path = importedCopyPath(filename, Clock::nowSeconds());
    ++m_importsUnderWay;
    dispatch::globalAsync([this, source, filename, path] {
        qint64 size = 0;
        QString canonical;
        const Import result = linkDocument(source, path, &size, &canonical);
        dispatch::mainAsync([this, result, filename, path, size, canonical] {
            --m_importsUnderWay;
            switch (result) {
            case Import::Linked:
            case Import::ToCopy:
                if (m_documentPickerFinishBlock) {
                    m_documentPickerFinishBlock(path, filename, size, canonical);
                }
                break;
            case Import::TooLarge:
                showError(kTooLargeText);
                break;
            case Import::Unreadable:
                showError(kUnreadableText);
                break;
            case Import::NotWritten:
                // A file that was not put in place is never handed on as a file to send.
                logWarning(QStringLiteral("document not linked into the user's files"));
                showError(kWriteFailedText);
                break;
            }
        });
    });
}

void RVDocumentManager::showError(const QString& text) {
    if (m_presenter) {
        rv_showError(m_presenter->view(), text, 1.5);
    }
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
