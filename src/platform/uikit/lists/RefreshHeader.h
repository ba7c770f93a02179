#pragma once

#include "RefreshControl.h"

// Pull-to-refresh: pulling the list down past the header's height and letting go refreshes.
// While refreshing the scroll view's top inset grows by the header's height.
class RefreshHeader : public RefreshControl {
    Q_OBJECT
public:
    static constexpr double kHeight = 54;
    explicit RefreshHeader(Action action = {});

    void beginRefreshing() override;
    void endRefreshing() override;

protected:
    void place() override;
    [[nodiscard]] double pulledDistance() const override;
};
