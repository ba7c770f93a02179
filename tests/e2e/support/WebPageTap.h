#pragma once

class RVWebViewController;

namespace testing_support {

// A person's tap on the page's element of that id: links to other apps and new windows need a
// real gesture, which a script's click() is not. False when the page did not say where the
// element is in time, or it is not drawn.
bool tapWebElement(RVWebViewController* web, const char* elementId);

} // namespace testing_support
