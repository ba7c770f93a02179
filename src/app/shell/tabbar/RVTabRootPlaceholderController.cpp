#include "RVTabRootPlaceholderController.h"

#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIView.h"

#include <QLabel>
#include <QVBoxLayout>

RVTabRootPlaceholderController::RVTabRootPlaceholderController(const QString& title, QObject* parent)
    : UIViewController(parent) {
    setTitle(title);
}

void RVTabRootPlaceholderController::viewDidLoad() {
    UIView::setBackgroundColor(view(), UIColorXXKit::commonBackgroundColor());
    auto* layout = new QVBoxLayout(view());
    auto* label = new QLabel(title(), view());
    label->setAlignment(Qt::AlignCenter);
    label->setFont(UIFontCustomFont::boldSystemFontOfSize(20));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(UIColorXXKit::textLightGrayColor().name()));
    layout->addWidget(label);
}
