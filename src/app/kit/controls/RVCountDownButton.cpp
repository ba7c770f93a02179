#include "RVCountDownButton.h"

#include "Dispatch.h"
#include "UIAccessibility.h"
#include "UIAccessibleButton.h"

namespace {

// Names the button by the title it draws now, which changes without a name change being sent.
class CountDownAccessible : public UIAccessibleButton {
public:
    using UIAccessibleButton::UIAccessibleButton;
    [[nodiscard]] QString title() const override {
        return static_cast<const RVCountDownButton*>(button())->currentTitle();
    }
};

QAccessibleInterface* countDownFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<RVCountDownButton*>(object);
    return button ? new CountDownAccessible(button) : nullptr;
}

} // namespace

RVCountDownButton::RVCountDownButton(QWidget* parent) : RVButton(parent) {
    // After the kit's factory, so asked before it.
    static const bool installed = [] {
        QAccessible::installFactory(countDownFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

RVCountDownButton::~RVCountDownButton() {
    dispatch::cancel(m_task);
}

void RVCountDownButton::startCountDownWithSecond(int seconds) {
    dispatch::cancel(m_task);
    m_secondsLeft = seconds;
    showSecondsLeft();
    if (isCounting()) {
        UIAccessibility::postNameChanged(this);
    }
}

void RVCountDownButton::tick() {
    --m_secondsLeft;
    showSecondsLeft();
}

void RVCountDownButton::showSecondsLeft() {
    if (m_secondsLeft <= 0) {
        finish();
        return;
    }
    if (m_titleForSecond) {
        setTitleUnannounced(m_titleForSecond(m_secondsLeft));
    }
    m_task = dispatch::mainAfter(
        1.0, [this] { tick(); }, this);
}

void RVCountDownButton::stopCountDown() {
    if (isCounting()) {
        dispatch::cancel(m_task);
        finish();
    }
}

void RVCountDownButton::finish() {
    m_secondsLeft = 0;
    m_task = 0;
    if (!m_finish) {
        return;
    }
    const QString title = m_finish();
    // The platform's text still holds the title from before the count when that is the same.
    const bool unchangedText = text() == title;
    setTitle(title);
    if (unchangedText) {
        UIAccessibility::postNameChanged(this);
    }
}
