#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QUrl>

class DocumentInteractionController;
class QWidget;
class UIViewController;

class DocumentInteractionControllerDelegate {
public:
    virtual ~DocumentInteractionControllerDelegate() = default;
    // The controller that presents the preview; without one there is no preview.
    virtual UIViewController*
    documentInteractionControllerViewControllerForPreview(DocumentInteractionController* controller) = 0;
    virtual void documentInteractionControllerDidEndPreview(DocumentInteractionController* controller) {
        (void)controller;
    }
    virtual void
    documentInteractionControllerWillPresentOpenInMenu(DocumentInteractionController* controller) {
        (void)controller;
    }
    virtual void
    documentInteractionControllerDidDismissOpenInMenu(DocumentInteractionController* controller) {
        (void)controller;
    }
    virtual void
    documentInteractionControllerWillBeginSendingToApplication(DocumentInteractionController* controller,
                                                               const QString& application) {
        (void)controller;
        (void)application;
    }
};

// Hands a local file to the preview or to another app through the "open in" menu (an action
// sheet of the apps in OpenInHandlers that take the file: the desktop's applications for its
// type, or the stand-ins). Main thread only.
class DocumentInteractionController : public QObject {
    Q_OBJECT
public:
    explicit DocumentInteractionController(const QUrl& url, QObject* parent = nullptr);

    void setURL(const QUrl& url) { m_url = url; }
    [[nodiscard]] const QUrl& URL() const { return m_url; }
    void setDelegate(DocumentInteractionControllerDelegate* delegate) { m_delegate = delegate; }
    [[nodiscard]] DocumentInteractionControllerDelegate* delegate() const { return m_delegate; }

    // Pushes the preview on the delegate's controller's navigation stack, or presents it when
    // there is none. False without a delegate controller or a file.
    bool presentPreviewAnimated(bool animated);
    // False (and nothing shown) when no installed app takes the file. The rectangle is where
    // the menu points to; a phone shows it as a sheet from the bottom.
    bool presentOpenInMenuFromRect(const QRect& rect, QWidget* inView, bool animated);

private:
    QUrl m_url;
    DocumentInteractionControllerDelegate* m_delegate = nullptr;
};
