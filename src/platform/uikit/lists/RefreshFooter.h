#pragma once

#include "RefreshControl.h"

// Load-more that sits under the last row and fires when the list is pulled up past its end.
// While loading the bottom inset grows by the footer's height; with no more data it says so
// and stays quiet until reset.
class RefreshFooter : public RefreshControl {
    Q_OBJECT
public:
    static constexpr double kHeight = 44;
    explicit RefreshFooter(Action action = {});

    void beginRefreshing() override;
    void endRefreshing() override;
    void endRefreshingWithNoMoreData();
    void resetNoMoreData();

protected:
    void place() override;
    [[nodiscard]] double pulledDistance() const override;
    [[nodiscard]] bool canTrigger() const override;

private:
    void restoreInset();
};
