// The registry of the screens that routes may open.
#include "RVScreenRegistry.h"
#include "UIViewController.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ScreenRegistry, RoutesReachOnlyRegisteredRoutableScreens) {
    // The factory receives the argument given to createRoutable, which is how "key" becomes the
    // title below.
    RVScreenRegistry::registerScreen("RVOpenScreen", [](const QString& argument) {
        auto* screen = new UIViewController();
        screen->setTitle(argument);
        return screen;
    });
    // The final false keeps this screen from routes: createRoutable returns null for it, while
    // create still builds it.
    RVScreenRegistry::registerScreen(
        "RVInnerScreen", [](const QString&) { return new UIViewController(); }, false);
    std::unique_ptr<UIViewController> open(RVScreenRegistry::createRoutable("RVOpenScreen", "key"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->title(), "key");
    EXPECT_EQ(RVScreenRegistry::createRoutable("RVInnerScreen"), nullptr);
    std::unique_ptr<UIViewController> inner(RVScreenRegistry::create("RVInnerScreen"));
    EXPECT_NE(inner, nullptr);
    // A real class name is not enough; only names that were registered are found.
    EXPECT_EQ(RVScreenRegistry::createRoutable("QWidget"), nullptr);
    EXPECT_EQ(RVScreenRegistry::createRoutable(""), nullptr);
    // The registry outlives the test, so both names are taken out again.
    RVScreenRegistry::unregisterScreen("RVOpenScreen");
    RVScreenRegistry::unregisterScreen("RVInnerScreen");
}
