#pragma once

#include <QString>

#include <functional>

// The place picker behind the composer's location item: it implements this and registers as
// "RVLocationSearchController". The composer pushes it after setting the block; the picker pops
// itself after the block returns.
class RVLocationSearchScreen {
public:
    // BD-09 degrees, the place name and its address line.
    using ChooseMapPointBlock =
        std::function<void(double latitude, double longitude, const QString& name, const QString& address)>;

    virtual ~RVLocationSearchScreen() = default;
    virtual void setChooseMapPointBlock(ChooseMapPointBlock block) = 0;
};
