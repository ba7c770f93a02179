#pragma once

#include <QString>

// The soft keyboard's notifications (default centre, no object) and their userInfo keys:
// frames are QRects in window coordinates, the duration is in seconds, the curve is the
// platform's raw value (7 for the keyboard's own curve).
inline const QString UIKeyboardWillShowNotification = QStringLiteral("UIKeyboardWillShowNotification");
inline const QString UIKeyboardDidShowNotification = QStringLiteral("UIKeyboardDidShowNotification");
inline const QString UIKeyboardWillHideNotification = QStringLiteral("UIKeyboardWillHideNotification");
inline const QString UIKeyboardDidHideNotification = QStringLiteral("UIKeyboardDidHideNotification");
inline const QString UIKeyboardWillChangeFrameNotification =
    QStringLiteral("UIKeyboardWillChangeFrameNotification");
inline const QString UIKeyboardDidChangeFrameNotification =
    QStringLiteral("UIKeyboardDidChangeFrameNotification");

inline const QString UIKeyboardFrameBeginUserInfoKey = QStringLiteral("UIKeyboardFrameBeginUserInfoKey");
inline const QString UIKeyboardFrameEndUserInfoKey = QStringLiteral("UIKeyboardFrameEndUserInfoKey");
inline const QString UIKeyboardAnimationDurationUserInfoKey =
    QStringLiteral("UIKeyboardAnimationDurationUserInfoKey");
inline const QString UIKeyboardAnimationCurveUserInfoKey =
    QStringLiteral("UIKeyboardAnimationCurveUserInfoKey");

// What the return key of a text input is for (the platform's return key type): the soft
// keyboard's key reads after it. Default is a line break in a text area, and the end of the
// entry in a one-line field; Done ends the entry in a text area that holds one line (a name).
enum class UIReturnKeyType { Default, Search, Send, Done };
