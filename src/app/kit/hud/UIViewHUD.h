#pragma once

#include <QString>

#include <functional>

class ProgressHUD;
class QWidget;
class RVButton;

// The client's transient overlays on any view: one per view, reused by the next call on it.
// Reuse clears the texts and custom view and cancels the auto-hide the earlier call scheduled.
// A duration of 0 or less leaves the overlay until rv_hideHUD; an error text of 8 or more
// UTF-16 units shows as a plain message for 3 s whatever duration was asked.
void rv_showActivity(QWidget* view);
void rv_showActivityMessage(QWidget* view, const QString& text);
// The animated loading badge with a text; stays.
void rv_showKJSMessage(QWidget* view, const QString& text);
void rv_showMessage(QWidget* view, const QString& text, double duration,
                    std::function<void()> completion = {});
// A fresh text overlay (any earlier one goes at once) that lets touches through.
void rv_showMessageWithGestureEnable(QWidget* view, const QString& text, double duration);
void rv_showSuccess(QWidget* view, const QString& text, double duration,
                    std::function<void()> completion = {});
void rv_showError(QWidget* view, const QString& text, double duration, std::function<void()> completion = {});
void rv_hideHUD(QWidget* view);
// A press on a form's main button while the form lacks something (RVButton::setMissing): says
// what is missing over the view for kMissingDuration and returns true; false, showing nothing,
// once the form is complete.
bool rv_showMissing(QWidget* view, const RVButton* button);

// The overlay on the view, reused (texts and custom view cleared, pending hide cancelled) or new.
ProgressHUD* buildHUDIfNeed(QWidget* view);

// The seconds a long error text stays, and the length from which an error counts as long.
inline constexpr double kLongErrorDuration = 3.0;
inline constexpr int kLongErrorLength = 8;
// The seconds a form's missing part is said.
inline constexpr double kMissingDuration = 2.0;
