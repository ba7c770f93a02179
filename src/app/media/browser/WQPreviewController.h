#pragma once

#include "RVButton.h"
#include "UIViewController.h"
#include "WQAsset.h"
#include "WQShareSheetItem.h"

#include <QImage>
#include <QPointer>

#include <functional>
#include <memory>

class RVSafeTimer;
struct RVMessageItem;
#include "WQShareSheetView.h"

// The base of every page of the media browser: it holds the page's asset and chat context and
// gives every page the share sheet (doodle for pictures, send to a friend, save to the phone),
// saving to the photo album with its toasts, the keep-awake timer while the page shows, and
// "点击加载" over a page whose medium is elsewhere and waits for the person's tap.
class WQPreviewController : public UIViewController {
    Q_OBJECT
public:
    explicit WQPreviewController(const WQAssetPtr& asset, QObject* parent = nullptr);
    ~WQPreviewController() override;

    [[nodiscard]] virtual WQAssetPtr asset() const { return m_asset; }
    virtual void setAsset(const WQAssetPtr& asset) { m_asset = asset; }
    // The view the zoom transition ends on; null for a page without content.
    [[nodiscard]] virtual QWidget* assetPreviewView() const { return nullptr; }

    [[nodiscard]] qint64 fromType() const { return m_fromType; }
    void setFromType(qint64 type) { m_fromType = type; }
    [[nodiscard]] qint64 chatType() const { return m_chatType; }
    void setChatType(qint64 type) { m_chatType = type; }
    [[nodiscard]] qint64 chatId() const { return m_chatId; }
    void setChatId(qint64 chatId) { m_chatId = chatId; }
    [[nodiscard]] UIViewController* browserContainerCtl() const { return m_browserContainerCtl; }
    void setBrowserContainerCtl(UIViewController* browser) { m_browserContainerCtl = browser; }
    [[nodiscard]] bool disablePopGesture() const { return m_disablePopGesture; }
    // Set for 0.3 s around an interface-orientation change.
    void handleWillChangeStatusBarOrientationNoti();

    void showShareSheetHandle();
    void hideShareSheetHandle();
    [[nodiscard]] WQShareSheetView* shareSheetView() const { return m_shareSheetView; }
    void saveToAlbumHandle();
    void paintForImage(const QImage& image);
    void forwardEditMessage(const QImage& painted);
    [[nodiscard]] QList<WQShareSheetItemPtr> configTopActionList(const WQAssetPtr& asset);
    [[nodiscard]] QList<WQShareSheetItemPtr> configBottomActionList(const WQAssetPtr& asset);

    // While the page shows and was touched within this time, the screen stays awake.
    static constexpr double kIdleSeconds = 300;
    [[nodiscard]] bool keepsScreenAwake() const { return m_keepsScreenAwake; }
    // Whether the page's media is playing (a video page's video).
    [[nodiscard]] virtual bool isPlaying() const { return false; }

    // "点击加载", shown while the page's asset waits for a tap; null until first needed.
    [[nodiscard]] RVButton* tapToLoadButton() const { return m_tapToLoadButton; }
    // What its press does: the asset may fetch from anywhere now, and loads.
    void tapToLoad();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Leaves the browser (pop, or dismiss when not in a navigation stack).
    void leaveBrowser();
    // For a page that plays media, called in its constructor: the screen stays awake exactly
    // while the media plays (the desktop's own idle time already counts from the person's last
    // input), not after the page shows or is touched.
    void keepScreenAwakeWhilePlaying() { m_awakeWhilePlaying = true; }
    // Called whenever isPlaying() may have changed.
    void mediaPlayingChanged();
    // The press of "点击加载" started the asset's load: the page shows that it loads.
    virtual void tapToLoadDidStartLoading() {}
    // The share sheet has gone, however it closed.
    virtual void shareSheetDidDisappear() {}

private:
    void sendToFriend();
    void forwardAsset(const WQAsset& asset, const QImage& originImage);
    void doodle();
    // The full-size picture of the asset, loaded first when it is not (with the loading overlay),
    // handed to then; a failed load says so and hands nothing.
    void withOriginImage(const WQAssetPtr& current, const std::function<void(const QImage&)>& then);
    void startIdleTimer();
    void finisheIdleHandle();
    void setKeepsScreenAwake(bool awake);
    void pushScreen(UIViewController* screen);
    void forwardMessage(const std::shared_ptr<RVMessageItem>& message);
    void updateTapToLoad();
    void layoutTapToLoad();

    WQAssetPtr m_asset;
    qint64 m_fromType = 0;
    qint64 m_chatType = 0;
    qint64 m_chatId = 0;
    QPointer<UIViewController> m_browserContainerCtl;
    bool m_disablePopGesture = false;
    QPointer<WQShareSheetView> m_shareSheetView;
    std::unique_ptr<RVSafeTimer> m_idleTimer;
    bool m_awakeWhilePlaying = false;
    bool m_keepsScreenAwake = false;
    quint64 m_popGestureTask = 0;
    QPointer<RVButton> m_tapToLoadButton;
};
