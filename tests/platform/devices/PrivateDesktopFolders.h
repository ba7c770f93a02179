#pragma once

#include "DocumentInteractionController.h"
#include "UIWindow.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class UIAlertController;
class UIViewController;

// Private XDG folders for a test program, so the desktop's handlers are tried for real without
// the user's: data, config and system folders under a temporary root, and launched/, where an
// installed application writes the arguments it was started with. GLib reads the folders once
// per process: the first call to shared() must come before main(), from a static's initialiser.
class PrivateDesktopFolders {
public:
    static PrivateDesktopFolders& shared();

    [[nodiscard]] QString path(const QString& relative) const;
    // Adds a shared-mime-info package's types to the folders' MIME database.
    void addTypes(const QString& name, const QByteArray& package) const;
    // An application named `name` whose command records its arguments; `extraLines` go into its
    // .desktop entry as they are (a MimeType= line, or nothing).
    void installApp(const QString& id, const QString& name, const QByteArray& extraLines,
                    const QString& argument = QStringLiteral("%f")) const;
    void removeApp(const QString& id) const;
    // What the application received, one argument a line; empty until it ran.
    [[nodiscard]] QString launched(const QString& id) const;
    // Waits up to 10 s for the application to run, and answers what it received.
    [[nodiscard]] QString waitLaunched(const QString& id) const;
    void forgetLaunches() const;

private:
    PrivateDesktopFolders();
    QTemporaryDir m_root;
};

// "Open in" presented for a file over a window's screen, with the sheet that lists the apps.
class OpenInMenu : public DocumentInteractionControllerDelegate {
public:
    explicit OpenInMenu(const QString& file);

    // Presents the menu; false when no application takes the file.
    bool present();
    // The sheet that shows, or null.
    [[nodiscard]] UIAlertController* sheet() const;
    [[nodiscard]] UIWindow* window() { return &m_window; }
    // The application the user sent the file to.
    [[nodiscard]] QString sentTo() const { return m_sentTo; }

    UIViewController*
    documentInteractionControllerViewControllerForPreview(DocumentInteractionController*) override;
    void documentInteractionControllerWillBeginSendingToApplication(DocumentInteractionController*,
                                                                    const QString& application) override;

private:
    UIWindow m_window;
    UIViewController* m_screen;
    DocumentInteractionController m_interaction;
    QString m_sentTo;
};
