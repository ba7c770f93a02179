#pragma once

#include <QString>

class QWidget;

namespace testing_support {

// Types text a key press a character, the way an input method delivers it (QTest::keyClicks
// takes ASCII only).
void typeCharacters(QWidget* field, const QString& text);

// Taps the key of the shown soft keyboard that reads the caption, as a finger does; false when
// no such key shows.
bool tapSoftKey(const QString& caption);
// The caption of the shown soft keyboard's return key; empty when none shows.
QString softReturnKeyCaption();

} // namespace testing_support
