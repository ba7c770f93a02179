/*
 * Registers the list, detail and done screens, then gives the home page's card slot two functions,
 * one that makes a card and one that fills it from a job's map.
 */
#include "RVJobScreens.h"

#include "RVFindJobDetailController.h"
#include "RVFindJobDoneController.h"
#include "RVFindJobListController.h"
#include "RVFindJobListItem.h"
#include "RVHomePageJobCardSlot.h"
#include "RVHomePageJobCycleCell.h"

#include <QJsonObject>

void RVJobScreens::registerScreens() {
    RVFindJobListController::registerScreen();
    RVFindJobDetailController::registerScreen();
    RVFindJobDoneController::registerScreen();
    // The home head's carousel shows jobs on the same card as the jobs tab.
    RVHomePageJobCardSlot::installCard([] { return new RVHomePageJobCycleCell(); },
                                       [](QWidget* card, const QVariantMap& job) {
                                           // The cast is unchecked, so the slot may pass only
                                           // cards made by the function above.
                                           static_cast<RVHomePageJobCycleCell*>(card)->configList(
                                               RVFindJobListItem::fromJson(QJsonObject::fromVariantMap(job)));
                                       });
}
