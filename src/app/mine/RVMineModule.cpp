/*
 * Registers the mine screens by class name, each with a factory that creates a new controller and
 * a flag passed on as routable. The template supplies the factory for each type, so
 * registerScreens is only a table of type, name and flag. The names are distinct, so the order of
 * the calls does not matter.
 */
#include "RVMineModule.h"

#include "RVAboutController.h"
#include "RVBindAliController.h"
#include "RVBindInfoController.h"
#include "RVEditTextController.h"
#include "RVFeedbackController.h"
#include "RVInOutListController.h"
#include "RVMineController.h"
#include "RVMineEarnContainerController.h"
#include "RVMinePromoteContainerController.h"
#include "RVPrivacyPolicyController.h"
#include "RVScreenRegistry.h"
#include "RVSetListController.h"
#include "RVUserInfoSetController.h"
#include "RVWithdrawController.h"

namespace {
// A screen already registered under the name (a stand-in of a test) is kept.
template <typename Screen> void registerScreen(const char* name, bool routable) {
    if (RVScreenRegistry::contains(QLatin1String(name))) {
        return;
    }
    // The factory ignores its string argument and captures nothing; the screen's type comes from
    // the template parameter alone.
    RVScreenRegistry::registerScreen(
        QLatin1String(name), [](const QString&) -> UIViewController* { return new Screen(); }, routable);
}
} // namespace

void RVMineModule::registerScreens() {
    // The type and the text are written separately and nothing checks that they agree, so renaming
    // a class means changing both here.
    registerScreen<RVMineController>("RVMineController", false);
    // This list and the two containers below are registered as routable; the other screens pass
    // false.
    registerScreen<RVInOutListController>("RVInOutListController", true);
    registerScreen<RVMineEarnContainerController>("RVMineEarnContainerController", true);
    registerScreen<RVMinePromoteContainerController>("RVMinePromoteContainerController", true);
    registerScreen<RVWithdrawController>("RVWithdrawController", false);
    registerScreen<RVBindAliController>("RVBindAliController", false);
    registerScreen<RVBindInfoController>("RVBindInfoController", false);
    registerScreen<RVSetListController>("RVSetListController", false);
    registerScreen<RVUserInfoSetController>("RVUserInfoSetController", false);
    registerScreen<RVEditTextController>("RVEditTextController", false);
    registerScreen<RVFeedbackController>("RVFeedbackController", false);
    registerScreen<RVAboutController>("RVAboutController", false);
    registerScreen<RVPrivacyPolicyController>("RVPrivacyPolicyController", false);
}
