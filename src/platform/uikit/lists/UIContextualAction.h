#pragma once

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWidget;

enum class UIContextualActionStyle { Normal, Destructive };

// One swipe button of a table row. The handler gets the action, the button and a completion
// that it calls with true to close the row.
struct UIContextualAction {
    using Completion = std::function<void(bool actionPerformed)>;
    using Handler =
        std::function<void(UIContextualAction& action, QWidget* sourceView, Completion completion)>;

    UIContextualActionStyle style = UIContextualActionStyle::Normal;
    QString title;
    QColor backgroundColor; // invalid: red for destructive, grey otherwise
    double width = 0;       // 0: fits the title
    Handler handler;
};

// The buttons that a swipe reveals, the first at the row's edge.
struct UISwipeActionsConfiguration {
    std::vector<UIContextualAction> actions;
    bool performsFirstActionWithFullSwipe = true;
};

using UISwipeActionsConfigurationPtr = std::shared_ptr<UISwipeActionsConfiguration>;
