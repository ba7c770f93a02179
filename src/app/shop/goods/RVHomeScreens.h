#pragma once

// The shop feed's screens that a route or a tab may name: the home root, the goods detail and
// the earn-goods screen, each under its class name.
class RVHomeScreens {
public:
    static void registerScreens();
};
