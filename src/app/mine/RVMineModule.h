#pragma once

// The mine tab's screens in the screen registry: the tab root and the screens that other
// pages (settings, routes) open by class name. Names registered before are left as they are.
class RVMineModule {
public:
    static void registerScreens();
};
