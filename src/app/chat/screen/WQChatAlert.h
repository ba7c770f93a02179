#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class UIViewController;

// The chat screen's alerts: a title and its buttons, "取消" as the cancel one.
class WQChatAlert {
public:
    using Actions = QList<QPair<QString, std::function<void()>>>;

    static void show(UIViewController* presenter, const QString& title, const Actions& actions);

    inline static const QString kCancel = QStringLiteral("取消");
    inline static const QString kConfirm = QStringLiteral("确定");
};
