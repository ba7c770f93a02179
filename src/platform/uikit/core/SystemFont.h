#pragma once

// The interface's typeface: the simplified-Chinese sans, whose Latin letters and digits serve
// the interface too. One family for both scripts draws Han characters in their simplified
// forms (left to Fontconfig, text in a Latin family falls back to the Japanese face), and a
// size needs one font engine instead of two.
namespace system_font {

inline constexpr const char* kFamily = "Noto Sans CJK SC";

// Loads Fontconfig's configuration and font caches on a worker, and once install() has run,
// fills Qt's font database there too, while the main thread does other work. Call first thing
// in main; once only.
void prepareInBackground();

// Makes it the application's default family, at the default size; before the first widget.
void install();

// Waits until the worker has filled Qt's font database; returns at once when none was started
// or install() has not run. Call before the first text is laid out: a main thread that got there
// first would build Fontconfig's configuration a second time.
void waitUntilPrepared();

} // namespace system_font
