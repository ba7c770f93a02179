#pragma once

#include "RVPhotoPickerPicListVCDelegate.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QByteArray>
#include <QPointer>

#include <functional>

// "账号与安全": the avatar, the nickname, the registration date and account deletion. A new
// avatar comes from the camera or the photo library, is uploaded and saved to the profile; the
// nickname goes through the text editor. After either change the page reloads and tells its
// opener (updateUserInfoBlock and the updateUserInfo signal).
class RVUserInfoSetController : public UIViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public RVPhotoPickerPicListVCDelegate {
    Q_OBJECT
public:
    explicit RVUserInfoSetController(QObject* parent = nullptr);

    void setUpdateUserInfoBlock(std::function<void()> block) { m_updateUserInfoBlock = std::move(block); }
    [[nodiscard]] UITableView* listTableView() const { return m_listTableView; }

    int numberOfSectionsInTableView(UITableView* tableView) override;
    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    void didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;
    double heightForFooterInSection(UITableView* tableView, int section) override;
    QWidget* viewForFooterInSection(UITableView* tableView, int section) override;

    void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) override;

    void displayCameroView();
    void showPhotoPickerCtl();
    void reqForUpdateAvatarUrl(const QString& url, const QByteArray& imageData);

    // A camera photo becomes a square of this many pixels, cropped to fill.
    static constexpr int kAvatarSide = 600;
    inline static const QString kUploadFailedText = QStringLiteral("文件上传失败，请稍后重试");

signals:
    void updateUserInfo();

protected:
    void viewDidLoad() override;

private:
    void createUI();
    void presentAvatarSheet();
    void pushNicknameEditor();
    void uploadCameraPhoto(const QImage& photo);
    void didUpdateUserInfo();

    QPointer<UITableView> m_listTableView;
    std::function<void()> m_updateUserInfoBlock;
};
