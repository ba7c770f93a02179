#pragma once

#include <QString>

#include <functional>
#include <memory>

enum class UIAlertActionStyle { Default, Cancel, Destructive };

// One button of an alert or action sheet; its handler runs after the sheet has gone.
class UIAlertAction {
public:
    using Handler = std::function<void(UIAlertAction*)>;

    static std::shared_ptr<UIAlertAction> actionWithTitle(const QString& title, UIAlertActionStyle style,
                                                          Handler handler = {});

    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] UIAlertActionStyle style() const { return m_style; }
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void runHandler() {
        if (m_handler) {
            m_handler(this);
        }
    }
    // Called when the enabled state changes (the sheet's button follows).
    void setEnabledObserver(std::function<void(bool)> observer) { m_enabledObserver = std::move(observer); }

private:
    QString m_title;
    UIAlertActionStyle m_style = UIAlertActionStyle::Default;
    Handler m_handler;
    std::function<void(bool)> m_enabledObserver;
    bool m_enabled = true;
};
