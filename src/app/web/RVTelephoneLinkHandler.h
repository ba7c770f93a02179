#pragma once

#include <QObject>
#include <QUrl>

// Telephone links of web pages go to the dialler as "telprompt:NUMBER". The web engine hands
// schemes it does not load itself to the desktop services; this takes the "tel" scheme there.
class RVTelephoneLinkHandler : public QObject {
    Q_OBJECT
public:
    // Installs the handler once for the process.
    static void install();
    // The dialler address for a "tel:" link.
    [[nodiscard]] static QUrl dialUrl(const QUrl& telephoneLink);

public slots:
    void openTelephoneUrl(const QUrl& url);
};
