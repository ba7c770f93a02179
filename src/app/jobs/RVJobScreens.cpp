#include "RVJobScreens.h"

#include "RVFindJobDetailController.h"
#include "RVFindJobDoneController.h"
#include "RVFindJobListController.h"

void RVJobScreens::registerScreens() {
    RVFindJobListController::registerScreen();
    RVFindJobDetailController::registerScreen();
    RVFindJobDoneController::registerScreen();
}
