/*
 * Holds one shared pair of functions, one that makes a job card and one that fills it, and falls
 * back to a plain title card where they are empty. A carousel page is made first and filled later,
 * perhaps many times, so both functions should be installed as a pair: the filler receives
 * whatever widget the factory made. Opening a job goes through the screen registry by name.
 */
#include "RVHomePageJobCardSlot.h"

#include "RVScreenRegistry.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>

namespace {

// A local static is built on first use, so installing a card works even while other globals are
// still being set up.
RVHomePageJobCardSlot::CardFactory& factory() {
    static RVHomePageJobCardSlot::CardFactory instance;
    return instance;
}

RVHomePageJobCardSlot::CardFiller& filler() {
    static RVHomePageJobCardSlot::CardFiller instance;
    return instance;
}

// The stand-in card: the job's title on a white panel.
class PlainJobCard : public QWidget {
public:
    PlainJobCard() {
        m_panel = new QWidget(this);
        m_panel->setAttribute(Qt::WA_StyledBackground, true);
        m_panel->setStyleSheet(QStringLiteral("background-color: white; border-radius: 10px;"));
        m_title = new QLabel(m_panel);
        m_title->setFont(UIFontCustomFont::boldSystemFontOfSize(16));
        m_title->setStyleSheet(QStringLiteral("color: %1;").arg(UIColorXXKit::textBlackColor().name()));
        m_title->setWordWrap(true);
    }
    void setJob(const QVariantMap& job) {
        QString title = job.value(QStringLiteral("title")).toString();
        if (title.isEmpty()) {
            title = job.value(QStringLiteral("job_type_name")).toString();
        }
        m_title->setText(title);
        setAccessibleName(title);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // At a width of 375 the panel is 355 wide and the title 323; the clamps keep a very narrow
        // card from getting negative widths.
        m_panel->setGeometry(10, 0, std::max(0, width() - 20), height());
        m_title->setGeometry(16, 16, std::max(0, m_panel->width() - 32), m_panel->height() - 32);
    }

private:
    QWidget* m_panel;
    QLabel* m_title;
};

} // namespace

void RVHomePageJobCardSlot::installCard(CardFactory makeCard, CardFiller fillCard) {
    factory() = std::move(makeCard);
    filler() = std::move(fillCard);
}

void RVHomePageJobCardSlot::resetCard() {
    // Empty functions test false, which brings the plain card back.
    installCard({}, {});
}

QWidget* RVHomePageJobCardSlot::makeCard() {
    return factory() ? factory()() : new PlainJobCard();
}

void RVHomePageJobCardSlot::fillCard(QWidget* card, const QVariantMap& job) {
    if (filler()) {
        filler()(card, job);
    } else if (auto* plain = dynamic_cast<PlainJobCard*>(card)) {
        plain->setJob(job);
    }
}

UIViewController* RVHomePageJobCardSlot::jobDetailScreen(const QVariantMap& job) {
    return RVScreenRegistry::create(kJobDetailScreen, job.value(QStringLiteral("job_id")).toString());
}
