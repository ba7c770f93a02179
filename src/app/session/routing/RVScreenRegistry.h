#pragma once

#include <QString>

#include <functional>

class UIViewController;

// The screens that can be made by name: the tab roots, the login root and the screens that
// routes (push payloads, notice cards, banners) may open. A route that names a class reaches
// a screen only through this table, never by creating whatever class a server names. Each
// subsystem registers its screens at start-up; main thread only.
class RVScreenRegistry {
public:
    // Makes a new screen; argument is the route's "key1" (empty for screens opened by name).
    using Factory = std::function<UIViewController*(const QString& argument)>;

    // routable: whether a route naming the class may open it.
    static void registerScreen(const QString& className, Factory factory, bool routable = true);
    static void unregisterScreen(const QString& className);
    [[nodiscard]] static bool contains(const QString& className);
    [[nodiscard]] static bool isRoutable(const QString& className);

    // A new screen, or null when no screen of that name is registered.
    [[nodiscard]] static UIViewController* create(const QString& className, const QString& argument = {});
    // The same, only for names that routes may open.
    [[nodiscard]] static UIViewController* createRoutable(const QString& className,
                                                          const QString& argument = {});
};
