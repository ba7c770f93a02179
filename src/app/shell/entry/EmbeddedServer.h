#pragma once

#include <QString>

#include <functional>
#include <memory>

class PlatformServer;
enum class DataFault; // PlatformServer.h

// The platform server the client runs in-process on its home's server-data folder, listening.
// When the folder's data cannot be opened, the person is told why; when its database is damaged,
// they may move it aside and start afresh. The client's own store (Documents/) is another folder
// and stays as it is.
class EmbeddedServer {
public:
    struct Alerts {
        // Whether to move the damaged data aside (to asideFolder) and start afresh.
        std::function<bool(const QString& asideFolder)> offerFreshStart;
        std::function<void(DataFault fault, const QString& reason)> tellCannotStart;
    };
    // The alerts a person sees: modal message boxes, before the window is there.
    [[nodiscard]] static Alerts messageBoxes();

    // The started server; nullptr (with the reason) when it could not start.
    static std::unique_ptr<PlatformServer> start(const QString& dataDir, const Alerts& alerts,
                                                 QString* error);

    // Where damaged data of dataDir is moved: beside it, named by the time, never over another.
    [[nodiscard]] static QString asideFolder(const QString& dataDir);
};
