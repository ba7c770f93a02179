#pragma once

#include "DocumentInteractionController.h"
#include "RVBaseRequest.h"
#include "RVStoppedDownload.h"
#include "UIViewController.h"
#include "WQReceivedFilesScreen.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>

#include <memory>

class QScrollArea;
class RVFileInfoView;
class RVFileToolBarView;
class RVNotSupportGuideView;
struct RVMessageItem;

// A received (or sent) file that is not a picture: its info, the download into the user's file
// folder with progress, pause and resume, the preview of the kinds in the preview list, the
// "open in" hand-off, and for archives the guide to two archive apps.
class WQReceivedFilesVC : public UIViewController,
                          public WQReceivedFilesScreen,
                          private DocumentInteractionControllerDelegate {
    Q_OBJECT
public:
    explicit WQReceivedFilesVC(QObject* parent = nullptr);
    ~WQReceivedFilesVC() override;

    void setItem(std::shared_ptr<RVMessageItem> message) override;
    [[nodiscard]] const std::shared_ptr<RVMessageItem>& item() const { return m_item; }

    // preview: started by the preview button (the preview follows), else by the bar.
    void downloadFileFromServer(bool preview);
    void reviewClicked();
    void previewFile();
    void pauseDownload();
    void openFileFromOtherApp();
    [[nodiscard]] bool hasLocalFile() const;
    void handleOperate(int operation);

    // Whether a name's extension (its last "."-separated piece) is in the preview list, found
    // anywhere in the list's text regardless of case.
    [[nodiscard]] static bool isPreviewable(const QString& filename);
    [[nodiscard]] static QString extensionOfName(const QString& filename);
    // Where a download of this URL is written while it runs: a folder of the temporary folder
    // named by the URL's MD5, and the name reduced to a safe base name.
    [[nodiscard]] static QString temporaryPathForUrl(const QString& fileurl, const QString& filename);

    [[nodiscard]] const QString& mFilePath() const { return m_mFilePath; }
    [[nodiscard]] const QString& finalString() const { return m_finalString; }
    [[nodiscard]] const QString& mTempPath() const { return m_mTempPath; }
    [[nodiscard]] RVFileInfoView* fileInfoView() const { return m_fileInfoView; }
    [[nodiscard]] RVFileToolBarView* toolView() const { return m_toolView; }
    [[nodiscard]] QPushButton* reviewBtn();
    [[nodiscard]] QLabel* indicatorLabel();
    [[nodiscard]] QLabel* remindLabel();
    [[nodiscard]] RVNotSupportGuideView* guideView() const { return m_guideView; }
    [[nodiscard]] const RVBaseRequest::Ptr& request() const { return m_request; }

    static void registerScreen();

    inline static const QString kPreviewList = QStringLiteral(
        ".doc/.docx/.xml/.xls/.xlsx/.ppt/.pptx/.pdf/.log/.txt/.jpg/.png/.jpeg/.bmp/.ico/.gif/.mp3/.mp4/.csv/"
        ".pages/.key/.mov/.swf/.wav");
    inline static const QString kNotSupportedText =
        QStringLiteral("文件暂不支持在线预览，请下载后再用其他应用打开。");
    inline static const QString kNetworkErrorText = QStringLiteral("请检查你的网络");
    // The message names no web address (a path of this device, a data: address, nothing).
    inline static const QString kInvalidAddressText = QStringLiteral("文件地址无效，无法下载");
    inline static const QString kCannotOpenText = QStringLiteral("此应用无法打开该文件");
    inline static const QString kSaveFailedText = QStringLiteral("文件保存失败");
    // A download stopped for bringing more than its message states (or than any file may be),
    // for not moving, or for redirects that go round or away from the web: what it wrote is gone.
    inline static const QString kLargerThanStatedText = RVStoppedDownload::kLargerThanStatedText;
    inline static const QString kTooLargeText = RVStoppedDownload::kTooLargeText;
    inline static const QString kStalledText = RVStoppedDownload::kStalledText;
    inline static const QString kRedirectRefusedText = RVStoppedDownload::kRedirectRefusedText;
    inline static const QString kFinishDownloadNotification =
        QStringLiteral("kWQFinishDownloadToReloadDataNotification");

protected:
    void viewDidLoad() override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void createMainUI();
    void downloadFinished(bool preview, bool success, const std::optional<RVNetworkError>& error);
    UIViewController*
    documentInteractionControllerViewControllerForPreview(DocumentInteractionController* controller) override;

    std::shared_ptr<RVMessageItem> m_item;
    QString m_mFilePath;
    QString m_finalString;
    QString m_mTempPath;
    std::unique_ptr<DocumentInteractionController> m_mInteractionController;
    RVBaseRequest::Ptr m_request;
    quint64 m_downloadRun = 0; // tells a late callback of a stopped download from the current one
    RVFileInfoView* m_fileInfoView = nullptr;
    RVFileToolBarView* m_toolView = nullptr;
    QPushButton* m_reviewBtn = nullptr;
    QLabel* m_indicatorLabel = nullptr;
    QLabel* m_remindLabel = nullptr;
    QScrollArea* m_scrollView = nullptr;
    RVNotSupportGuideView* m_guideView = nullptr;
    enum class Middle { Previewable, Archive, Other } m_middle = Middle::Other;
};
