/*
 * Drives a feedback form of three table rows: a type, a remark and pictures. The row cells report
 * through callbacks into m_selectReason, m_content and m_imageList, and changes to the type or
 * remark refresh the submit button through configApplyBtnStatus. The picture list also holds a
 * placeholder item for the add tile, so code that counts or indexes pictures has to allow for it.
 * Submitting runs in two steps, first the upload and then the feedback request with the resulting
 * addresses; without pictures the first step is skipped. The keyboard tracker lives only while the
 * screen is showing and moves the button with the keyboard.
 */
#include "RVFeedbackController.h"

#include "Clock.h"
#include "DeviceProfile.h"
#include "KeyboardTracker.h"
#include "Permissions.h"
#include "RVAccountManager.h"
#include "RVChargebackImageCell.h"
#include "RVChargebackInputCell.h"
#include "RVChargebackReasonTypeCell.h"
#include "RVGradientButton.h"
#include "RVPhotoPreviewChooseScreen.h"
#include "RVPhotoSourceSheet.h"
#include "RVScreenRegistry.h"
#include "RVUdpFileTaskManager.h"
#include "RVUdpNetwork.h"
#include "SoftKeyboard.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"
#include "UIViewHUD.h"
#include "UrlOpener.h"
#include "WQMessageUtility.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>

namespace {
// Counts real pictures only. The add tile shares m_imageList with them but gives up its place to
// the third picture.
constexpr int kMaxPictures = 3;
constexpr double kHudDuration = 2.0;
constexpr int kButtonSide = 35;
constexpr int kButtonHeight = 44;
constexpr unsigned kModuleType = 0;

// Gap between the submit button and the bottom of the view while no keyboard is up. In a view 667
// high without a bottom inset, the button's top is 667 - 10 - 44 = 613.
int restingGap() {
    return DeviceProfile::current().hasBottomInset() ? 44 : 10;
}
} // namespace

RVFeedbackController::RVFeedbackController(QObject* parent) : UIViewController(parent) {}

QString RVFeedbackController::joinedPictureUrls(const QStringList& urls) {
    return urls.join(QLatin1Char(','));
}

void RVFeedbackController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(QStringLiteral("意见反馈"));
    UIView::setBackgroundColor(view(), Qt::white);
    // The key, not the label, is what reqForChargeback sends as the type. The list order is the
    // order handed to the chips, so the entry with key 0 can stand last.
    m_reasonList = {
        RVChargebackReasonItem::factoryItemWithKey(QStringLiteral("1"), QStringLiteral("功能意见")),
        RVChargebackReasonItem::factoryItemWithKey(QStringLiteral("2"), QStringLiteral("界面意见")),
        RVChargebackReasonItem::factoryItemWithKey(QStringLiteral("3"), QStringLiteral("新需求")),
        RVChargebackReasonItem::factoryItemWithKey(QStringLiteral("0"), QStringLiteral("其他"))};
    // The reasons have to be in place first, because row 0 passes them to its cell once the table
    // asks for rows.
    commonInit();
    addKeyboardCtl();
}

void RVFeedbackController::commonInit() {
    m_buttonBottomGap = restingGap();
    m_applyBtn = new RVGradientButton(view());
    m_applyBtn->setTitle(QStringLiteral("提交意见"));
    connect(m_applyBtn, &RVButton::clicked, this, &RVFeedbackController::didClickApplyBtn);
    m_tableView = new UITableView(UITableViewStyle::Plain, view());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setAllowsSelection(false);
    // An empty footer ends the list; made without a size it would be a window's 640 x 480, a
    // blank page to drag the form into below its last row.
    auto* footer = new QWidget();
    footer->resize(0, 0);
    m_tableView->setTableFooterView(footer);
    m_tableView->setEstimatedRowHeight(100);
    m_tableView->setRowHeight(UITableViewAutomaticDimension);
    m_tableView->setSectionHeaderHeight(0);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // One placeholder item stands for the add tile for the life of the form. It is taken out and
    // put back by pointer, so it must stay this same object.
    m_defalutItem = std::make_shared<RVChargebackImageItem>();
    m_defalutItem->isDefalut = true;
    m_imageList = {m_defalutItem};
    // Needs m_applyBtn to exist. With no type and no remark yet, the button starts out reporting
    // both as missing.
    configApplyBtnStatus();
}

void RVFeedbackController::viewDidLayoutSubviews() {
    UIViewController::viewDidLayoutSubviews();
    const int width = view()->width();
    // The table takes whatever height is left above the button. With a keyboard 260 high the gap
    // is 270, so in a view 667 high the button's top and the table's bottom are at 667 - 270 - 44
    // = 353. The height is held at 0 or more for views too short for both.
    const int buttonTop = view()->height() - m_buttonBottomGap - kButtonHeight;
    m_applyBtn->setGeometry(kButtonSide, buttonTop, width - 2 * kButtonSide, kButtonHeight);
    m_tableView->setGeometry(0, 0, width, std::max(0, buttonTop));
}

// The submit button rides on the keyboard; the table's bottom follows the button.
void RVFeedbackController::addKeyboardCtl() {
    m_keyboardTracker = new KeyboardTracker(view());
    QPointer<RVFeedbackController> weak(this);
    // The handler holds the form weakly, since the tracker may still report after the form has
    // gone.
    m_keyboardTracker->setHandler([weak](const QRect& frame, bool, bool closing) {
        if (!weak) {
            return;
        }
        weak->m_buttonBottomGap = closing ? restingGap() : frame.height() + 10;
        UIView::setNeedsLayout(weak->view());
        // The layout is forced now rather than left for later, so that the end offset read below
        // belongs to the table's new height.
        UIView::layoutIfNeeded(weak->view());
        // The form grew back as the keyboard went: one dragged to its end with the keyboard up
        // would now show a blank page below its last row.
        UITableView* table = weak->m_tableView;
        const double end = table->maximumContentOffset().y();
        if (closing && table->contentOffset().y() > end) {
            table->setContentOffset(QPointF(table->contentOffset().x(), end), true);
        }
    });
}

void RVFeedbackController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // The tracker from viewDidLoad serves the first appearance. Coming back from a pushed screen
    // finds the pointer null, as viewDidDisappear deleted the tracker, and a new one is made.
    if (!m_keyboardTracker) {
        addKeyboardCtl();
    }
}

void RVFeedbackController::viewWillDisappear(bool animated) {
    UIViewController::viewWillDisappear(animated);
    // Editing ends here, before viewDidDisappear deletes the tracker, so the tracker is still
    // there to hear the keyboard close and bring the button back down.
    SoftKeyboard::endEditing(view());
}

void RVFeedbackController::viewDidDisappear(bool animated) {
    UIViewController::viewDidDisappear(animated);
    // The QPointer clears itself on deletion, which is what viewDidAppear and hasKeyboardCtl test.
    // Deleting null does nothing, so a repeated call is harmless.
    delete m_keyboardTracker.data();
}

int RVFeedbackController::numberOfRowsInSection(UITableView*, int) {
    return 3;
}

UITableViewCell* RVFeedbackController::cellForRowAtIndexPath(UITableView* tableView,
                                                             const IndexPath& indexPath) {
    // Cells are reused and keep their callbacks, so these capture the form weakly. They are set
    // again on each call, for new and reused cells alike.
    QPointer<RVFeedbackController> weak(this);
    if (indexPath.row == 0) {
        const QString identifier = QStringLiteral("RVChargebackReasonTypeCell");
        auto* cell = qobject_cast<RVChargebackReasonTypeCell*>(
            tableView->dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = new RVChargebackReasonTypeCell(UITableViewCellStyle::Default, identifier);
            cell->configTitle(QStringLiteral("反馈类型"));
        }
        cell->configReasonCell(m_reasonList);
        // Runs after the tapped type has flipped but before the chips are redrawn. Clearing the
        // old choice here keeps a single type selected: with type 1 chosen, a tap on type 2
        // unselects 1 in time for the same redraw.
        cell->setDidPreClickReasonCellBlock([weak](const RVChargebackReasonItemPtr& item) {
            if (weak && weak->m_selectReason && weak->m_selectReason != item) {
                weak->m_selectReason->isSelected = false;
            }
        });
        cell->setDidClickReasonCellBlock([weak](const RVChargebackReasonItemPtr& item) {
            if (weak) {
                // The item is stored even when the tap has just unselected it. Tapping type 2
                // twice leaves m_selectReason at type 2 with isSelected false, so a non-null
                // pointer alone does not mean a type is chosen.
                weak->m_selectReason = item;
                weak->configApplyBtnStatus();
            }
        });
        return cell;
    }
    if (indexPath.row == 1) {
        const QString identifier = QStringLiteral("RVChargebackInputCell");
        auto* cell =
            qobject_cast<RVChargebackInputCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
        if (!cell) {
            cell = new RVChargebackInputCell(UITableViewCellStyle::Default, identifier);
        }
        cell->setTextChangedBlock([weak](const QString& text) {
            if (weak) {
                // The form keeps its own copy of the remark, so missingText and the request do not
                // depend on the cell.
                weak->m_content = text;
                weak->configApplyBtnStatus();
            }
        });
        return cell;
    }
    const QString identifier = QStringLiteral("RVChargebackImageCell");
    auto* cell =
        qobject_cast<RVChargebackImageCell*>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = new RVChargebackImageCell(UITableViewCellStyle::Default, identifier);
    }
    cell->configImageCell(m_imageList);
    cell->setDidClickImageItemCellBlock([weak](const RVChargebackImageItemPtr& item) {
        if (!weak || !item) {
            return;
        }
        // The same tap callback serves both kinds of tile: the add tile opens the choice of
        // source, a picture opens the preview.
        if (item->isDefalut) {
            weak->presentSheetView();
        } else {
            weak->presentPreviewChooseCtl(item);
        }
    });
    return cell;
}

QString RVFeedbackController::missingText() const {
    // Both tests are needed, because m_selectReason goes on pointing at a type that was tapped off
    // again. With a remark typed and the type tapped off, the result is kNoTypeText.
    const bool typeChosen = m_selectReason && m_selectReason->isSelected;
    if (!typeChosen && m_content.isEmpty()) {
        return kNoTypeNorTextText;
    }
    if (!typeChosen) {
        return kNoTypeText;
    }
    return m_content.isEmpty() ? kNoTextText : QString();
}

// Until the form is complete the button looks unavailable yet stays a stop: its description,
// and a press, say what is missing.
void RVFeedbackController::configApplyBtnStatus() {
    m_applyBtn->setMissing(missingText());
}

void RVFeedbackController::presentSheetView() {
    RVPhotoSourceSheet::present(
        this, QStringLiteral("拍摄"), QStringLiteral("从手机相册选择"), [this] { showCameraCtl(); },
        [this] { showPhotoPickerCtl(); });
}

void RVFeedbackController::showCameraCtl() {
    SoftKeyboard::endEditing(view());
    const AuthorizationStatus status = Permissions::shared().status(PermissionKind::Camera);
    // Only a refused or restricted camera is stopped here, with an alert whose button opens the
    // settings. Any other status goes on to the camera.
    if (status == AuthorizationStatus::Restricted || status == AuthorizationStatus::Denied) {
        const QString appName = QGuiApplication::applicationDisplayName();
        auto* alert = UIAlertController::alertControllerWithTitle(
            QStringLiteral("相机被禁用"),
            QStringLiteral("请在iPhone的\"设置-隐私-相机\"中允许%1访问你的相机").arg(appName),
            UIAlertControllerStyle::Alert);
        alert->addAction(
            UIAlertAction::actionWithTitle(QStringLiteral("确定"), UIAlertActionStyle::Default,
                                           [](UIAlertAction*) { UrlOpener::shared().openSettings(); }));
        presentViewController(alert, true);
        return;
    }
    RVPhotoSourceSheet::presentCamera(this, [this](const QImage& photo) { didTakeCameraPhoto(photo); });
}

void RVFeedbackController::didTakeCameraPhoto(const QImage& photo) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    // The photo is encoded in memory at quality 80, and saveImageData then writes the bytes under
    // the hashed name.
    photo.save(&buffer, "JPEG", 80);
    const QString sample = QStringLiteral("IMG_HEADIMAGE_000%1.JPG").arg(qint64(Clock::nowSeconds()));
    const QString filename = WQMessageUtility::createHashName(sample);
    const QString path = WQMessageUtility::saveImageData(jpeg, filename);
    // An empty path means the picture was not saved, so it is not added. A list of three is full
    // only if its last item is a real picture: two pictures and the add tile also make three, and
    // still leave room for one.
    if (path.isEmpty() || m_imageList.size() > kMaxPictures ||
        (m_imageList.size() == kMaxPictures && !m_imageList.last()->isDefalut)) {
        return;
    }
    // The tile goes first so the new picture lands right after the others; reloadPictures then
    // puts the tile back at the end if there is room.
    removeAddTile();
    auto item = std::make_shared<RVChargebackImageItem>();
    item->filename = filename;
    item->filepath = path;
    item->imageSize = photo.size();
    m_imageList.append(item);
    reloadPictures();
}

void RVFeedbackController::showPhotoPickerCtl() {
    // The extra 1 makes up for the add tile, which is counted in the list. One picture and the
    // tile give 3 + 1 - 2 = 2 more to pick. This holds only while the tile is present.
    RVPhotoSourceSheet::presentLibrary(this, this, kMaxPictures + 1 - int(m_imageList.size()));
}

void RVFeedbackController::photoPickerFinishSelectPhotos(const QList<RVPhotoItemPtr>& items) {
    // Without the tile, the list size is the number of real pictures, which the bound below relies
    // on. From two pictures and the tile, the size drops to 2, so one photo still gets in and
    // further ones are skipped.
    removeAddTile();
    for (const RVPhotoItemPtr& photo : items) {
        // The picker never hands more than asked for; the form still keeps its own bound.
        if (!photo || m_imageList.size() >= kMaxPictures) {
            continue;
        }
        auto item = std::make_shared<RVChargebackImageItem>();
        item->filename = photo->filename;
        item->filepath = photo->filepath;
        item->imageSize = photo->imageSize();
        m_imageList.append(item);
    }
    reloadPictures();
}

void RVFeedbackController::removeAddTile() {
    // Compares pointers, so only the placeholder goes. Nothing happens if it is not in the list.
    m_imageList.removeAll(m_defalutItem);
}

// The add tile comes back last while fewer than three pictures are present.
void RVFeedbackController::reloadPictures() {
    // Taking the tile out first means repeated calls can never leave two of them. After a picture
    // is deleted from a full list of three, two remain and the tile returns as the third item.
    removeAddTile();
    if (m_imageList.size() < kMaxPictures) {
        m_imageList.append(m_defalutItem);
    }
    m_tableView->reloadData();
}

void RVFeedbackController::presentPreviewChooseCtl(const RVChargebackImageItemPtr& item) {
    UINavigationController* navigation = navigationController();
    UIViewController* screen = RVScreenRegistry::create(QStringLiteral("RVPhotoPreviewChooseController"));
    auto* preview = dynamic_cast<RVPhotoPreviewChooseScreen*>(screen);
    if (!preview || !navigation) {
        // The screen belongs to this method until it is pushed, so it has to be deleted when the
        // cast fails or there is no navigation controller. If the registry returned null, the
        // delete does nothing.
        delete screen;
        return;
    }
    QList<RVPhotoItemPtr> photos;
    for (const RVChargebackImageItemPtr& picture : m_imageList) {
        if (picture->isDefalut) {
            continue;
        }
        auto photo = std::make_shared<RVPhotoItem>();
        photo->filepath = picture->filepath;
        photo->filename = picture->filename;
        photo->setImageSize(picture->imageSize);
        photo->previewPhoto = QImage(picture->filepath);
        photos.append(photo);
    }
    preview->setModelArray(photos);
    // The add tile is left out of photos, yet an index in m_imageList fits both lists because the
    // tile stands last. An item no longer in the list gives -1, which becomes 0.
    preview->setCurrentModelIndex(std::max<int>(0, int(m_imageList.indexOf(item))));
    navigation->pushViewController(screen, true);
    QPointer<RVFeedbackController> weak(this);
    preview->setDidPreviewChooseCtlDeleteBlock([weak](int index) {
        // The index refers to the list as it stands now. After index 1 of A, B, C is deleted the
        // list is A, C and the add tile, so index 1 then means C. The last test keeps the tile
        // itself from being removed.
        if (!weak || index < 0 || index >= weak->m_imageList.size() ||
            weak->m_imageList.at(index)->isDefalut) {
            return;
        }
        weak->m_imageList.removeAt(index);
        weak->reloadPictures();
    });
}

void RVFeedbackController::didClickApplyBtn() {
    // rv_showMissing returning true ends the press here, so the upload starts only for a form that
    // has both a type and a remark.
    if (rv_showMissing(view(), m_applyBtn)) {
        return;
    }
    reqForUploadFiles();
}

void RVFeedbackController::reqForUploadFiles() {
    QStringList paths;
    for (const RVChargebackImageItemPtr& item : m_imageList) {
        // The add tile is never given a path in this form, so this test leaves it out of the
        // upload.
        if (!item->filepath.isEmpty()) {
            paths << item->filepath;
        }
    }
    if (paths.isEmpty()) {
        rv_showKJSMessage(view(), QStringLiteral("提交中"));
        // No pictures means no upload, and nullopt leaves the picture field out of the request.
        reqForChargeback(std::nullopt);
        return;
    }
    rv_showKJSMessage(view(), QStringLiteral("图片上传中"));
    QPointer<RVFeedbackController> weak(this);
    // Copied now because the progress callback outlives this method and its list of paths.
    const int count = int(paths.size());
    RVUdpFileTaskManager::shared().uploadFileWithModuleType(
        kModuleType, paths, RVAccountManager::currentUid(),
        [weak, count](const QString&, int, int, int, int fileIndex, double) {
            if (weak) {
                // The number shown is one below the reported index: index 2 of three files reads
                // (1/3).
                rv_showKJSMessage(weak->view(),
                                  QStringLiteral("图片上传中(%1/%2)").arg(fileIndex - 1).arg(count));
            }
        },
        [weak](qint64 result, const QString&, const std::optional<QStringList>& urls, const QString&) {
            if (!weak) {
                return;
            }
            // A failed upload ends the submission before the feedback request is sent. The type,
            // remark and pictures stay in place for another try.
            if (result != RVUdpFileTaskManager::kResultSuccess) {
                rv_showError(weak->view(), kUploadFailedText, kHudDuration);
                return;
            }
            rv_showKJSMessage(weak->view(), QStringLiteral("提交中"));
            weak->reqForChargeback(urls);
        });
}

void RVFeedbackController::reqForChargeback(const std::optional<QStringList>& urls) {
    // didClickApplyBtn has already required a chosen type; the empty string only covers a null
    // pointer.
    QVariantMap params{{QStringLiteral("type"), m_selectReason ? m_selectReason->reasonKey : QString()},
                       {QStringLiteral("content"), m_content}};
    // The key is left out altogether, rather than sent empty, when there are no addresses.
    if (urls && !urls->isEmpty()) {
        params.insert(QStringLiteral("pic"), joinedPictureUrls(*urls));
    }
    QPointer<RVFeedbackController> weak(this);
    RVUdpNetwork::shared().reqWithInterface(
        QStringLiteral("tamrino.Member.user.setFeedback"), params,
        [weak](unsigned status, int, const QString& msg, const QVariant&) {
            if (!weak) {
                return;
            }
            // Status 0 means success. Otherwise the server's message is shown and the form stays
            // open with its contents.
            if (status != 0) {
                rv_showError(weak->view(), msg, kHudDuration);
                return;
            }
            rv_showSuccess(weak->view(), kSuccessText, kHudDuration, [weak] {
                // The user may have left the form before this callback runs, so both the form and
                // its navigation controller are checked before popping.
                if (weak && weak->navigationController()) {
                    weak->navigationController()->popViewController(true);
                }
            });
        });
}
