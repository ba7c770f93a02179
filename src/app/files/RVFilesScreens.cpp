/*
 * Registers both file screens through each class's own registerScreen().
 */
#include "RVFilesScreens.h"

#include "RVFilePickerController.h"
#include "WQReceivedFilesVC.h"

void RVFilesScreens::registerScreens() {
    RVFilePickerController::registerScreen();
    WQReceivedFilesVC::registerScreen();
}
