#pragma once

// On Linux the web engine turns Chromium's accessibility off unless told otherwise: a screen
// reader then finds a web page's title and back button but nothing of the page itself. With it
// on, the page's headings, text, links and buttons hang under the web view in the accessible
// tree whenever a screen reader is active (and cost nothing while none is). Called before the
// first web engine object of the process.
namespace web_engine_accessibility {

void prepare();

} // namespace web_engine_accessibility
