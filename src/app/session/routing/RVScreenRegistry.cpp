/*
 * Keeps one process-wide table from class name to factory and routable flag, which the functions
 * here read or change. createRoutable checks the flag before calling create, so a screen
 * registered as not routable opens only through create. No screen is cached: each successful
 * create runs the factory again.
 */
#include "RVScreenRegistry.h"

#include <map>

namespace {

struct Entry {
    RVScreenRegistry::Factory factory;
    bool routable = true;
};

// A local static is built at first use, so registration does not depend on static initialisation
// order.
std::map<QString, Entry>& entries() {
    static std::map<QString, Entry> table;
    return table;
}

} // namespace

void RVScreenRegistry::registerScreen(const QString& className, Factory factory, bool routable) {
    if (className.isEmpty() || !factory) {
        return;
    }
    entries()[className] = Entry{std::move(factory), routable};
}

void RVScreenRegistry::unregisterScreen(const QString& className) {
    entries().erase(className);
}

bool RVScreenRegistry::contains(const QString& className) {
    return entries().count(className) > 0;
}

bool RVScreenRegistry::isRoutable(const QString& className) {
    const auto it = entries().find(className);
    return it != entries().end() && it->second.routable;
}

UIViewController* RVScreenRegistry::create(const QString& className, const QString& argument) {
    const auto it = entries().find(className);
    return it == entries().end() ? nullptr : it->second.factory(argument);
}

UIViewController* RVScreenRegistry::createRoutable(const QString& className, const QString& argument) {
    return isRoutable(className) ? create(className, argument) : nullptr;
}
