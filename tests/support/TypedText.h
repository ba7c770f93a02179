#pragma once

#include <QString>

class QWidget;

namespace testing_support {

// Types text a key press a character, the way an input method delivers it (QTest::keyClicks
// takes ASCII only).
void typeCharacters(QWidget* field, const QString& text);

} // namespace testing_support
