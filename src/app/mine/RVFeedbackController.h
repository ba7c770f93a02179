#pragma once

#include "RVChargebackImageItem.h"
#include "RVChargebackReasonItem.h"
#include "RVPhotoPickerPicListVCDelegate.h"
#include "UITableView.h"
#include "UITableViewDataSource.h"
#include "UITableViewDelegate.h"
#include "UIViewController.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>

#include "KeyboardTracker.h"
#include "RVGradientButton.h"

// "意见反馈": a feedback type, a remark and up to three pictures from the camera or the library.
// Submitting uploads the pictures as one task, then sends "tamrino.Member.user.setFeedback"
// with their addresses; on success the form leaves itself.
class RVFeedbackController : public UIViewController,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public RVPhotoPickerPicListVCDelegate {
    Q_OBJECT
public:
    explicit RVFeedbackController(QObject* parent = nullptr);

    [[nodiscard]] const QList<RVChargebackReasonItemPtr>& reasonList() const { return m_reasonList; }
    [[nodiscard]] RVChargebackReasonItemPtr selectReason() const { return m_selectReason; }
    [[nodiscard]] const QString& content() const { return m_content; }
    [[nodiscard]] const QList<RVChargebackImageItemPtr>& imageList() const { return m_imageList; }
    [[nodiscard]] UITableView* tableView() const { return m_tableView; }
    [[nodiscard]] RVGradientButton* applyBtn() const { return m_applyBtn; }
    [[nodiscard]] bool hasKeyboardCtl() const { return m_keyboardTracker != nullptr; }

    int numberOfRowsInSection(UITableView* tableView, int section) override;
    UITableViewCell* cellForRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) override;

    void photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) override;
    // The camera's picture (upright, as taken): written into the user's image folder and added.
    void didTakeCameraPhoto(const QImage& photo);

    void presentSheetView();
    void showCameraCtl();
    void showPhotoPickerCtl();
    void presentPreviewChooseCtl(const RVChargebackImageItemPtr& item);
    // Sends the form, or says what it still lacks.
    void didClickApplyBtn();
    // What the form lacks before it can be sent; empty once it has a type and a remark.
    [[nodiscard]] QString missingText() const;

    // "u1,u2": the addresses joined by commas, no comma at the end.
    [[nodiscard]] static QString joinedPictureUrls(const QStringList& urls);

    inline static const QString kUploadFailedText = QStringLiteral("上传失败，请稍后重试");
    inline static const QString kSuccessText = QStringLiteral("意见反馈成功");
    inline static const QString kNoTypeText = QStringLiteral("请选择反馈类型");
    inline static const QString kNoTextText = QStringLiteral("请填写反馈内容");
    inline static const QString kNoTypeNorTextText = QStringLiteral("请选择反馈类型并填写反馈内容");

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void commonInit();
    void addKeyboardCtl();
    void configApplyBtnStatus();
    void removeAddTile();
    void reloadPictures();
    void reqForUploadFiles();
    void reqForChargeback(const std::optional<QStringList>& urls);

    QList<RVChargebackReasonItemPtr> m_reasonList;
    RVChargebackReasonItemPtr m_selectReason;
    QString m_content;
    QList<RVChargebackImageItemPtr> m_imageList;
    RVChargebackImageItemPtr m_defalutItem;
    QPointer<UITableView> m_tableView;
    QPointer<RVGradientButton> m_applyBtn;
    QPointer<KeyboardTracker> m_keyboardTracker;
    int m_buttonBottomGap = 10;
};
