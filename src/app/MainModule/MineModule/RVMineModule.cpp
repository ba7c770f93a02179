/*
 * Registers the module's screens by name, so that they can be created through the registry without
 * naming their classes. Each entry joins a name, a factory and a routable flag. Names already
 * present are skipped, so a repeated call changes nothing.
 */
#include "RVMineModule.h"

#include "RVBindAliController.h"
#include "RVBindInfoController.h"
#include "RVInOutListController.h"
#include "RVMineController.h"
#include "RVMineEarnContainerController.h"
#include "RVMinePromoteContainerController.h"
#include "RVScreenRegistry.h"
#include "RVWithdrawController.h"

namespace {
// A screen already registered under the name (a stand-in of a test) is kept.
template <typename Screen> void registerScreen(const char* name, bool routable) {
    if (RVScreenRegistry::contains(QLatin1String(name))) {
        return;
    }
    // The factory ignores its argument and builds a new controller without a parent on each call,
    // keeping no pointer to it.
    RVScreenRegistry::registerScreen(
        QLatin1String(name), [](const QString&) -> UIViewController* { return new Screen(); }, routable);
}
} // namespace

void RVMineModule::registerScreens() {
    // The string is the lookup key and is independent of the template argument, so renaming a
    // class does not change it.
    registerScreen<RVMineController>("RVMineController", false);
    registerScreen<RVInOutListController>("RVInOutListController", true);
    registerScreen<RVMineEarnContainerController>("RVMineEarnContainerController", true);
    registerScreen<RVMinePromoteContainerController>("RVMinePromoteContainerController", true);
    registerScreen<RVWithdrawController>("RVWithdrawController", false);
    registerScreen<RVBindAliController>("RVBindAliController", false);
    registerScreen<RVBindInfoController>("RVBindInfoController", false);
}
