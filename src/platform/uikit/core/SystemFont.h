#pragma once

// The interface's typeface: the simplified-Chinese sans, whose Latin letters and digits serve
// the interface too. One family for both scripts draws Han characters in their simplified
// forms (left to Fontconfig, text in a Latin family falls back to the Japanese face), and a
// size needs one font engine instead of two.
namespace system_font {

inline constexpr const char* kFamily = "Noto Sans CJK SC";

// Loads Fontconfig's configuration and font caches on a worker, so the first text the main
// thread lays out finds them ready. Call first thing in main; safe to call once only.
void prepareInBackground();

// Makes it the application's default family, at the default size; before the first widget.
void install();

} // namespace system_font
