#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

class QWidget;
class UIViewController;

// Where the jobs part plugs into the home head: the card that shows one job in the head's job
// carousel, and the screen that a tapped job opens. Jobs travel as the home reply's raw job
// dictionaries ("job" → "list"). Until the jobs part installs its card, a plain card with the
// job's title stands in. Main thread only.
class RVHomePageJobCardSlot {
public:
    using CardFactory = std::function<QWidget*()>;
    using CardFiller = std::function<void(QWidget* card, const QVariantMap& job)>;

    static void installCard(CardFactory factory, CardFiller filler);
    static void resetCard();
    [[nodiscard]] static QWidget* makeCard();
    static void fillCard(QWidget* card, const QVariantMap& job);

    // The job's detail screen, registered by the jobs part under this name (argument: job_id);
    // null while none is registered.
    [[nodiscard]] static UIViewController* jobDetailScreen(const QVariantMap& job);

    inline static const QString kJobDetailScreen = QStringLiteral("RVFindJobDetailController");
};
