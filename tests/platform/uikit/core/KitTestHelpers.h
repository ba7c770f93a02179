#pragma once

#include "Clock.h"
#include "TestSupport.h"

#include <QString>

#include <ostream>

// Readable failures for lists of texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

// Lets every animated transition started so far run to its end (virtual time).
inline void settle() {
    Clock::advance(1.0);
    testing_support::processEvents();
}
