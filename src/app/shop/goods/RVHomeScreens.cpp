/*
 * Lets the home, goods detail and earn-goods controllers register themselves, one after the other;
 * it keeps no state.
 */
#include "RVHomeScreens.h"

#include "RVEarnGoodsContainerController.h"
#include "RVGoodsDetailController.h"
#include "RVHomePageContainerController.h"

void RVHomeScreens::registerScreens() {
    RVHomePageContainerController::registerScreen();
    RVGoodsDetailController::registerScreen();
    RVEarnGoodsContainerController::registerScreen();
}
