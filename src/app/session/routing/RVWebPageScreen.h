#pragma once

// What openers of a web page may set on it besides its address (which the route's argument
// gives): the web page container implements it and registers as "RVWebViewController".
class RVWebPageScreen {
public:
    virtual ~RVWebPageScreen() = default;
    virtual void setIsShareEnable(bool enable) = 0;
};
