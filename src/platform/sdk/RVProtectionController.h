#pragma once

#include "RVProtectionConfig.h"
#include "UIViewController.h"

#include <functional>

class QPushButton;

// The crash-loop guard's repair screen: says what happened, names the support contact and
// offers one button that runs the begin-repair block and then the repair-finished block.
class RVProtectionController : public UIViewController {
    Q_OBJECT
public:
    using Block = std::function<void()>;

    explicit RVProtectionController(QObject* parent = nullptr);

    void setConfig(const RVProtectionConfig& config) { m_config = config; }
    [[nodiscard]] const RVProtectionConfig& config() const { return m_config; }
    void setBeginFixOperationBlock(Block block) { m_beginFix = std::move(block); }
    void setComplicateFixOperationBlock(Block block) { m_fixFinished = std::move(block); }

    [[nodiscard]] QPushButton* fixButton() const { return m_fixButton; }
    // What a tap on the button does.
    void startFix();

    inline static const QString kFixButtonTitle = QStringLiteral("立即修复");

protected:
    void viewDidLoad() override;

private:
    RVProtectionConfig m_config;
    Block m_beginFix;
    Block m_fixFinished;
    QPushButton* m_fixButton = nullptr;
    bool m_fixing = false;
};
