/*
 * Shows a fixed two-section account table and runs the edits that start from it. A new avatar
 * passes three stages: a photo from the camera or library, an upload that yields an address, and a
 * profile request that saves this address; the image cache and the current account change after
 * the last one succeeds. The nickname is edited in a pushed text controller that calls back when
 * done. Both paths end in didUpdateUserInfo(), which reloads the cells from the account and tells
 * the opener. Upload and request callbacks hold the page by QPointer, since it may be gone before
 * they run.
 */
#include "RVUserInfoSetController.h"

#include "ImageLoader.h"
#include "ImageUtilities.h"
#include "RVAccountManager.h"
#include "RVEditTextController.h"
#include "RVPhotoSourceSheet.h"
#include "RVUdpFileTaskManager.h"
#include "RVUdpNetwork.h"
#include "RVUserInfoSetHeadCell.h"
#include "RVUserInfoSetNameCell.h"
#include "UIColorXXKit.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewHUD.h"
#include "UIWindow.h"
#include "WQMessageUtility.h"

#include <QBuffer>
#include <QFile>
#include <QVBoxLayout>

namespace {
constexpr double kHudDuration = 1.2;
constexpr int kFooterHeight = 9;
constexpr unsigned kModuleType = 0;
const QString kUploadingText = QStringLiteral("文件上传中");
} // namespace

RVUserInfoSetController::RVUserInfoSetController(QObject* parent) : UIViewController(parent) {}

void RVUserInfoSetController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(QStringLiteral("账号与安全"));
    UIView::setBackgroundColor(view(), Qt::white);
    createUI();
}

void RVUserInfoSetController::createUI() {
    m_listTableView = new UITableView(UITableViewStyle::Plain, view());
    m_listTableView->setBackgroundColor(UIColorXXKit::commonBackgroundColor());
    m_listTableView->setSeparatorStyle(UITableViewCellSeparatorStyle::SingleLine);
    m_listTableView->setSeparatorColor(UIColorXXKit::tableViewSeparatorColor());
    m_listTableView->setSeparatorInset(UIEdgeInsets{0, 15, 0, 0});
    m_listTableView->setEstimatedRowHeight(60);
    // Leaves the height to the cells, which give it in fittingHeight(): 78 for the avatar row and
    // at least 56 for the text rows. The 60 above is just an estimate.
    m_listTableView->setRowHeight(UITableViewAutomaticDimension);
    m_listTableView->setSectionHeaderHeight(0);
    m_listTableView->setTableFooterView(new QWidget());
    // cellForRowAtIndexPath() casts what it dequeues with static_cast, so each identifier must be
    // registered here with the very class it is cast to there.
    m_listTableView->registerClass<RVUserInfoSetHeadCell>(QStringLiteral("RVUserInfoSetHeadCell"));
    m_listTableView->registerClass<RVUserInfoSetNameCell>(QStringLiteral("RVUserInfoSetNameCell"));
    m_listTableView->setDataSource(this);
    m_listTableView->setDelegate(this);
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_listTableView);
}

int RVUserInfoSetController::numberOfSectionsInTableView(UITableView*) {
    return 2;
}

int RVUserInfoSetController::numberOfRowsInSection(UITableView*, int section) {
    // Section 0 holds the avatar, the nickname and the registration date; the other section is the
    // single account deletion row.
    return section == 0 ? 3 : 1;
}

UITableViewCell* RVUserInfoSetController::cellForRowAtIndexPath(UITableView* tableView,
                                                                const IndexPath& indexPath) {
    if (indexPath.section == 0 && indexPath.row == 0) {
        auto* cell = static_cast<RVUserInfoSetHeadCell*>(
            tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVUserInfoSetHeadCell"), indexPath));
        cell->configAvatarCell();
        return cell;
    }
    auto* cell = static_cast<RVUserInfoSetNameCell*>(
        tableView->dequeueReusableCellWithIdentifier(QStringLiteral("RVUserInfoSetNameCell"), indexPath));
    // The row goes first and the section second. Both are int, so a swap would compile unnoticed:
    // the deletion row (section 1, row 0) would then show up as the nickname (section 0, row 1).
    cell->configCell(indexPath.row, indexPath.section);
    return cell;
}

double RVUserInfoSetController::heightForFooterInSection(UITableView*, int) {
    return kFooterHeight;
}

QWidget* RVUserInfoSetController::viewForFooterInSection(UITableView*, int) {
    auto* footer = new QWidget();
    UIView::setBackgroundColor(footer, UIColorXXKit::commonBackgroundColor());
    return footer;
}

void RVUserInfoSetController::didSelectRowAtIndexPath(UITableView* tableView, const IndexPath& indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The registration date, row 2 of section 0, matches none of the branches, so a tap on it just
    // clears the selection.
    if (indexPath.section == 0 && indexPath.row == 0) {
        presentAvatarSheet();
    } else if (indexPath.section == 0 && indexPath.row == 1) {
        pushNicknameEditor();
    } else if (indexPath.section == 1) {
        // Account deletion has no page in this client yet: a passing notice only.
        if (QWidget* window = view()->window()) {
            rv_showMessageWithGestureEnable(window, QStringLiteral("如需注销账号，请联系客服"), 2.0);
        }
    }
}

void RVUserInfoSetController::presentAvatarSheet() {
    RVPhotoSourceSheet::present(
        this, QStringLiteral("拍照"), QStringLiteral("从相册选择"), [this] { displayCameroView(); },
        [this] { showPhotoPickerCtl(); });
}

void RVUserInfoSetController::pushNicknameEditor() {
    // Tested before the editor is created, so that no editor is left without an owner.
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto* editor = new RVEditTextController();
    editor->setEditType(4);
    const auto account = RVAccountManager::currentAccount();
    editor->setLastText(account ? account->nickname : QString());
    QPointer<RVUserInfoSetController> weak(this);
    // The new text in the arguments is ignored: the reload reads the nickname from the current
    // account, so the account must already hold the new name when the editor calls this.
    editor->setEditComplicationHandle([weak](const QString&, unsigned) {
        if (weak) {
            weak->didUpdateUserInfo();
        }
    });
    navigation->pushViewController(editor, true);
}

// The table reloads first, then the block runs, then the signal goes out. An opener that uses both
// the block and the signal is told twice for one change.
void RVUserInfoSetController::didUpdateUserInfo() {
    if (m_listTableView) {
        m_listTableView->reloadData();
    }
    if (m_updateUserInfoBlock) {
        m_updateUserInfoBlock();
    }
    emit updateUserInfo();
}

void RVUserInfoSetController::displayCameroView() {
    RVPhotoSourceSheet::presentCamera(this, [this](const QImage& photo) { uploadCameraPhoto(photo); });
}

void RVUserInfoSetController::uploadCameraPhoto(const QImage& photo) {
    // Fills the square and cuts off the excess: a 1200 x 900 photo is scaled by 2/3 to 800 x 600
    // and loses 200 columns to become 600 x 600.
    const QImage square = image_utilities::resized(photo, QSize(kAvatarSide, kAvatarSide),
                                                   image_utilities::ResizeMode::AspectFill);
    rv_showActivityMessage(view(), kUploadingText);
    // The photo is encoded in memory; the same bytes are uploaded now and put in the image cache
    // later, without a file in between.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    square.save(&buffer, "PNG");
    // Bytes in memory have no path to take a name from, so one is made for this upload.
    const QString filename = WQMessageUtility::createHashName(QStringLiteral("test"));
    QPointer<RVUserInfoSetController> weak(this);
    RVUdpFileTaskManager::shared().uploadFileWithModuleType(
        kModuleType, std::optional<QByteArray>(png), filename, RVAccountManager::currentUid(), {},
        [weak, png](qint64 result, const QString&, const std::optional<QStringList>& urls, const QString&) {
            if (!weak) {
                return;
            }
            // A success code alone is not enough: without at least one address in the list the
            // upload counts as failed. One photo went up, so the first address is the one to save.
            if (result == RVUdpFileTaskManager::kResultSuccess && urls && !urls->isEmpty()) {
                weak->reqForUpdateAvatarUrl(urls->first(), png);
            } else {
                rv_showError(weak->view(), kUploadFailedText, kHudDuration);
            }
        });
}

void RVUserInfoSetController::showPhotoPickerCtl() {
    // The page is both the presenter and the delegate, so the choice comes back in
    // photoPickerFinishSelectPhotos().
    RVPhotoSourceSheet::presentLibrary(this, this, 1);
}

void RVUserInfoSetController::photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) {
    // An empty choice ends here, before the upload HUD is shown, so there is no HUD to take down.
    if (items.isEmpty() || !items.first()) {
        return;
    }
    const QString path = items.first()->filepath;
    rv_showActivityMessage(view(), kUploadingText);
    QPointer<RVUserInfoSetController> weak(this);
    // Unlike a camera photo, a library file is uploaded by its path as it is, without being cut to
    // a square. The progress handler does nothing, as the HUD shows activity and no percentage.
    RVUdpFileTaskManager::shared().uploadFileWithModuleType(
        kModuleType, path, RVAccountManager::currentUid(), [](const QString&, int, int, int, int, double) {},
        [weak, path](qint64 result, const QString&, const std::optional<QStringList>& urls, const QString&) {
            if (!weak) {
                return;
            }
            if (result != RVUdpFileTaskManager::kResultSuccess || !urls || urls->isEmpty()) {
                rv_showError(weak->view(), kUploadFailedText, kHudDuration);
                return;
            }
            // The file is read after the upload, just for the cache. If it can't be opened, an
            // empty array goes on: the address is still saved to the profile, and the cache step
            // is skipped.
            QFile file(path);
            weak->reqForUpdateAvatarUrl(urls->first(),
                                        file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        });
}

void RVUserInfoSetController::reqForUpdateAvatarUrl(const QString& url, const QByteArray& imageData) {
    rv_showActivityMessage(view(), QStringLiteral("更新中"));
    QPointer<RVUserInfoSetController> weak(this);
    // Nothing local changes until the status is 0, so a refused request leaves the cache and the
    // account as they were and shows the reply's message.
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.Member.user.upUserInfo"), {{QStringLiteral("head_url"), url}},
        [weak, url, imageData](unsigned status, int, const QString& msg, const QVariant&) {
            if (status != 0) {
                if (weak) {
                    rv_showError(weak->view(), msg, kHudDuration);
                }
                return;
            }
            // Stored even when the page has gone: the profile already has the new address.
            if (!imageData.isEmpty()) {
                // Has to come before didUpdateUserInfo(): the reloaded avatar cell looks for this
                // address in the image cache before it loads anything.
                ImageLoader::shared().storeImageData(imageData, QUrl(url));
            }
            // The reload below reads the account, so the address has to be in it first. The lambda
            // captures by reference and therefore must run before this callback returns.
            RVAccountManager::updateCurrentAccount([&](RVAccount& account) { account.avatarUrl = url; });
            if (!weak) {
                return;
            }
            rv_showSuccess(weak->view(), QStringLiteral("已更新"), kHudDuration);
            weak->didUpdateUserInfo();
        });
}
