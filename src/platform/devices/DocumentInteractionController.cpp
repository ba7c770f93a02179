/*
 * Shows a local file in a preview, or offers it to other applications through an action sheet.
 * Both ways ask the delegate for a hosting view controller and return false, presenting nothing,
 * when no host is found or the URL names no existing file. The sheet's actions carry the later
 * delegate calls, after the presenting method has returned true.
 */
#include "DocumentInteractionController.h"

#include "OpenInHandlers.h"
#include "QuickLookPreviewController.h"
#include "UIAlertAction.h"
#include "UIAlertController.h"
#include "UINavigationController.h"
#include "UIViewController.h"
#include "UIWindow.h"

#include <QFileInfo>

DocumentInteractionController::DocumentInteractionController(const QUrl& url, QObject* parent)
    : QObject(parent), m_url(url) {}

bool DocumentInteractionController::presentPreviewAnimated(bool animated) {
    UIViewController* host =
        m_delegate ? m_delegate->documentInteractionControllerViewControllerForPreview(this) : nullptr;
    const QString path = m_url.toLocalFile();
    // A URL that is not a local file gives an empty path, which is refused here too.
    if (!host || !QFileInfo(path).isFile()) {
        return false;
    }
    auto* preview = new QuickLookPreviewController();
    preview->setTitle(QFileInfo(path).fileName());
    preview->setPreviewItem([path] { return path; });
    if (host->navigationController()) {
        host->navigationController()->pushViewController(preview, animated);
    } else {
        // With no navigation stack to push onto, the preview becomes the root of a new one.
        host->presentViewController(new UINavigationController(preview), animated);
    }
    return true;
}

bool DocumentInteractionController::presentOpenInMenuFromRect(const QRect& rect, QWidget* inView,
                                                              bool animated) {
    (void)rect;
    (void)inView;
    const QString path = m_url.toLocalFile();
    const QList<OpenInHandlers::App> apps = OpenInHandlers::shared().appsForFile(path);
    UIViewController* host =
        m_delegate ? m_delegate->documentInteractionControllerViewControllerForPreview(this) : nullptr;
    // Unlike the preview, the menu can do without a delegate: the key window's root controller
    // then hosts it.
    if (!host && UIWindow::keyWindow()) {
        host = UIWindow::keyWindow()->rootViewController();
    }
    // Checked before the delegate is told, so it never hears of a menu that is refused.
    if (apps.isEmpty() || !host || !QFileInfo(path).isFile()) {
        return false;
    }
    if (m_delegate) {
        m_delegate->documentInteractionControllerWillPresentOpenInMenu(this);
    }
    auto* sheet = UIAlertController::alertControllerWithTitle(QFileInfo(path).fileName(), QString(),
                                                              UIAlertControllerStyle::ActionSheet);
    // An action may run after this controller is destroyed; the guard is then null, while the
    // copied app and path still let the hand-off go ahead.
    QPointer<DocumentInteractionController> guard(this);
    for (const OpenInHandlers::App& app : apps) {
        sheet->addAction(UIAlertAction::actionWithTitle(
            app.name, UIAlertActionStyle::Default, [guard, app, path](UIAlertAction*) {
                if (guard && guard->m_delegate) {
                    guard->m_delegate->documentInteractionControllerWillBeginSendingToApplication(guard,
                                                                                                  app.name);
                }
                OpenInHandlers::shared().handOff(app, path);
                // Tested again because the calls above may have destroyed the controller or
                // changed its delegate.
                if (guard && guard->m_delegate) {
                    guard->m_delegate->documentInteractionControllerDidDismissOpenInMenu(guard);
                }
            }));
    }
    sheet->addAction(UIAlertAction::actionWithTitle(
        QStringLiteral("取消"), UIAlertActionStyle::Cancel, [guard](UIAlertAction*) {
            if (guard && guard->m_delegate) {
                guard->m_delegate->documentInteractionControllerDidDismissOpenInMenu(guard);
            }
        }));
    host->presentViewController(sheet, animated);
    return true;
}
