#pragma once

class QObject;

// The near-the-end hook of paged lists. A list controller calls shouldPreload() from its
// scroll callback; when it answers true and the controller is not already loading
// (isScrollPreloading), it sets the flag, loads the next page and clears the flag when the
// page has come back.
class ScrollPreloading {
public:
    // True when the content is more than 1.5 screens high and less than 0.75 of a screen of it
    // is left below the visible area.
    [[nodiscard]] static bool shouldPreload(double contentHeight, double boundsHeight, double contentOffsetY);

    // The per-controller flag, kept as the controller's dynamic property
    // "UIViewControllerIsScrollPreloading" (so observers see a property-change event); absent
    // means false.
    [[nodiscard]] static bool isScrollPreloading(const QObject* controller);
    static void setIsScrollPreloading(QObject* controller, bool preloading);
};
