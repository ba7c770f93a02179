/*
 * Asks the page by script for an element's box, waits for the asynchronous answer, then clicks the
 * middle of that box with a real mouse event.
 */
#include "WebPageTap.h"

#include "RVWebViewController.h"
#include "TestSupport.h"
#include "WebContent.h"

#include <QRect>
#include <QRectF>
#include <QTest>
#include <QVariant>
#include <QWidget>

namespace testing_support {

bool tapWebElement(RVWebViewController* web, const char* elementId) {
    QRect box;
    bool answered = false;
    web->webView()->runJavaScript(
        QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                       "return [r.left,r.top,r.width,r.height];})()")
            .arg(elementId),
        [&](const QVariant& answer) {
            const QVariantList r = answer.toList();
            // An unknown id makes the script throw, so no four numbers arrive: the box stays empty
            // and the tap returns false without waiting out the time limit.
            if (r.size() == 4) {
                box = QRectF(r[0].toDouble(), r[1].toDouble(), r[2].toDouble(), r[3].toDouble()).toRect();
            }
            answered = true;
        });
    if (!waitFor([&] { return answered; }, kWebPagePatienceMs) || box.isEmpty()) {
        return false;
    }
    // Qt WebEngine takes input on the view's focus proxy, not the view itself, so the centre is
    // mapped into its coordinates.
    QWidget* surface = web->webView()->widget()->focusProxy();
    QTest::mouseClick(surface, Qt::LeftButton, Qt::NoModifier,
                      surface->mapFrom(web->webView()->widget(), box.center()));
    return true;
}

} // namespace testing_support
