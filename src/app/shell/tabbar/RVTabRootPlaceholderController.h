#pragma once

#include "UIViewController.h"

// Stands in for a tab root or the login root whose screen is not registered (yet): shows its
// title in the bar and on the page.
class RVTabRootPlaceholderController : public UIViewController {
    Q_OBJECT
public:
    explicit RVTabRootPlaceholderController(const QString& title, QObject* parent = nullptr);

protected:
    void viewDidLoad() override;
};
