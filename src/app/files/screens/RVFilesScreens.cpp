/*
 * Calls the registerScreen of four screens in turn; a further screen needs its own line in
 * registerScreens.
 */
#include "RVFilesScreens.h"

#include "RVFilePickerController.h"
#include "RVLocationSearchController.h"
#include "RVMapNavigateController.h"
#include "WQReceivedFilesVC.h"

void RVFilesScreens::registerScreens() {
    RVFilePickerController::registerScreen();
    WQReceivedFilesVC::registerScreen();
    RVMapNavigateController::registerScreen();
    RVLocationSearchController::registerScreen();
}
