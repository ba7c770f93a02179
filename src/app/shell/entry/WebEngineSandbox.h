#pragma once

// Chromium will not start its sandbox as root: the first web page would end the client. Run as
// root (a container, CI), the client starts the web engine without the sandbox instead; any other
// user keeps it. Called before the application object exists.
namespace web_engine_sandbox {

// True when it turned the sandbox off for this process.
bool prepare(bool runningAsRoot);

} // namespace web_engine_sandbox
