#pragma once

class UIViewController;

// Whether presenting the controller makes it full screen: the flag set on it, else its class's
// default (no for alerts, image pickers and document pickers, yes for every other class).
[[nodiscard]] bool rv_automaticallySetModalPresentationStyle(UIViewController* controller);
void setRv_automaticallySetModalPresentationStyle(UIViewController* controller, bool automatically);
[[nodiscard]] bool rv_classAutomaticallySetsModalPresentationStyle(const UIViewController* controller);

// What the hook before every presentation does: full screen for a flagged controller (system
// version 13 and later).
void rv_prepareModalPresentation(UIViewController* presented);
