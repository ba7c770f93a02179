#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class UIViewController;
class WQInteractionController;

// What the app's transition behaviour attaches to a controller: its snapshot, pop flags,
// interaction driver and modal flag. A child object of the controller, made on first use.
class AnimatedTransitionState : public QObject {
    Q_OBJECT
public:
    // The controller's state; made when `create` is set and there is none yet.
    static AnimatedTransitionState* of(UIViewController* controller, bool create = true);

    ~AnimatedTransitionState() override;

    [[nodiscard]] QWidget* snapshot() const { return m_snapshot; }
    // Takes the view; the previous one is freed once nothing shows it any more.
    void setSnapshot(QWidget* snapshot);

    std::optional<bool> allowPopInteractive;
    bool allowCustomPopInteractive = false;
    std::shared_ptr<WQInteractionController> interactionController;
    std::optional<bool> automaticallySetModalPresentationStyle;

private:
    explicit AnimatedTransitionState(QObject* parent) : QObject(parent) {}
    QPointer<QWidget> m_snapshot;
};
