/*
 * Runs the doodle editor as a page: it builds the WQPaintControllerView and answers its two
 * blocks. Sending passes the picture on to the caller's block and leaves the page open. Cancelling
 * pops the page, after a question if there is something to undo. The picture has to be set before
 * viewDidLoad, which reads it once.
 */
#include "WQPaintMainController.h"

#include "DeviceProfile.h"
#include "RVPhotoPickerScreens.h"
#include "RVScreenRegistry.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UIView.h"
#include "WQPaintControllerView.h"

WQPaintMainController::WQPaintMainController(QObject* parent) : UIViewController(parent) {
    // The page hides the bars to give the canvas the screen, and turns off the interactive pop,
    // whose drag would compete with drawing and skip the leave question.
    setPrefersNavigationBarHidden(true);
    setInteractivePopDisabled(true);
    setPrefersStatusBarHidden(true);
    setHidesBottomBarWhenPushed(true);
}

void WQPaintMainController::registerScreen() {
    RVScreenRegistry::registerScreen(
        QStringLiteral("WQPaintMainController"), [](const QString&) { return new WQPaintMainController(); },
        false);
    // The maker is replaced through the returned reference. It sets the picture and the block
    // before handing the page over, so both are ready when the view loads.
    RVPhotoPickerScreens::paintEditorMaker() =
        [](const QImage& editImage, std::function<void(const QImage&)> send) -> UIViewController* {
        auto* editor = new WQPaintMainController();
        editor->setEditImage(editImage);
        editor->setDidClickSendPaintedImageBlock(std::move(send));
        return editor;
    };
}

void WQPaintMainController::viewDidLoad() {
    UIView::setBackgroundColor(view(), Qt::white);
    const DeviceProfile& device = DeviceProfile::current();
    // The view may have no size yet at load time; the screen size then stands in, so the editor is
    // never laid out in an empty rectangle.
    const QRect frame = view()->rect().isEmpty() ? QRect(QPoint(), device.screenSize()) : view()->rect();
    m_paintControllerView = new WQPaintControllerView(frame, m_editImage, view());
    m_paintControllerView->show();
    // The blocks hold a guarded pointer, which turns null if the page is destroyed before a click
    // arrives.
    QPointer<WQPaintMainController> self(this);
    m_paintControllerView->setDidClickCancelBlock([self](bool canUndo) {
        if (self) {
            self->cancel(canUndo);
        }
    });
    m_paintControllerView->setDidClickSendBlock([self](const QImage& image) {
        // The caller's block is looked up at each click, so one set after loading still works, and
        // without one a send does nothing.
        if (self && self->m_didClickSendPaintedImageBlock) {
            self->m_didClickSendPaintedImageBlock(image);
        }
    });
}

void WQPaintMainController::viewDidLayoutSubviews() {
    if (m_paintControllerView) {
        // Only the position is restored; the size stays as chosen in viewDidLoad.
        m_paintControllerView->move(0, 0);
    }
}

void WQPaintMainController::leave() {
    // Without a navigation controller there is nothing to pop, and the page stays.
    if (navigationController()) {
        navigationController()->popViewController(true);
    }
}

void WQPaintMainController::cancel(bool canUndo) {
    if (!canUndo) {
        leave();
        return;
    }
    auto* alert = UIAlertController::alertControllerWithTitle(kLeaveAlertTitle, QString(),
                                                              UIAlertControllerStyle::Alert);
    // This choice has an empty handler, so the drawing and the page are left as they were.
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("取消"), UIAlertActionStyle::Default, {}));
    QPointer<WQPaintMainController> self(this);
    // The alert is answered later, hence the guarded pointer here as well.
    alert->addAction(UIAlertAction::actionWithTitle(QStringLiteral("退出"), UIAlertActionStyle::Default,
                                                    [self](UIAlertAction*) {
                                                        if (self) {
                                                            self->leave();
                                                        }
                                                    }));
    presentViewController(alert, true);
}
