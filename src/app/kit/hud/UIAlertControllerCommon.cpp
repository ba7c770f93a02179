/*
 * Builds an alert without title or message strings and puts the text in a custom header widget
 * instead. The header is a padded layout around one word-wrapped label, completed before the alert
 * receives it.
 */
#include "UIAlertControllerCommon.h"

#include "DeviceProfile.h"
#include "UIAlertController.h"
#include "UIColorXXKit.h"
#include "UIFontCustomFont.h"
#include "UIViewControllerInterfaceOrientationsConfig.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
constexpr int kHeaderInset = 30;
constexpr int kEdgeDistance = 50;
} // namespace

UIAlertController* factoryCommonAlertCtl(const QString& text) {
    auto* header = new QWidget;
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(kHeaderInset, kHeaderInset, kHeaderInset, kHeaderInset);
    auto* label = new QLabel(header);
    label->setWordWrap(true);
    label->setFont(UIFontCustomFont::systemFontOfSize(16));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, UIColorXXKit::textBlackColor());
    label->setPalette(p);
    // Rich text is needed for the 6-pixel distance between lines, which plain label text cannot
    // carry.
    label->setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are inserted. In the other order the inserted br tags
    // would be escaped too and show as text.
    label->setText(QStringLiteral("<p style=\"-qt-line-height-type:line-distance-height; line-height:6px; "
                                  "margin:0\">%1</p>")
                       .arg(text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br/>"))));
    // The 160 equals both edge distances plus both header insets, 2 x (50 + 30), so change it
    // together with those constants.
    label->setFixedWidth(DeviceProfile::current().screenWidth - 160);
    layout->addWidget(label);

    auto* alert =
        UIAlertController::alertControllerWithTitle(QString(), QString(), UIAlertControllerStyle::Alert);
    alert->setHeaderView(header);
    setRv_automaticallySetModalPresentationStyle(alert, false);
    alert->setModalPresentationStyle(UIModalPresentationStyle::Custom);
    alert->setDismissOnBackgroundTap(false);
    alert->setMinimumEdgeDistance(kEdgeDistance);
    return alert;
}
