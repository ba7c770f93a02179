#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// Runs requests of FileReaderProtocol.h on reader processes (lanxu-file-reader), each request on
// a process of its own while it lasts; idle ones are kept for the next request. A request that
// gives no answer for the stall time is given up: its process is killed, which the kernel carries
// out once the call it is held in returns, and its file counts as stuck until then (StuckFiles.h).
// The client itself never waits in such a call, so it can always end. Any thread.
class FileReaderProcesses {
public:
    enum class Outcome {
        Answered,
        NoAnswer, // nothing came for the stall time, or the file is already held, or the program is ending
        NoReader, // no reader process could be started, or it failed
    };
    // Hears each answer frame (its kind and the rest of its body); false once the answer is whole.
    using FrameHandler = std::function<bool(quint8 kind, const QByteArray& body)>;

    [[nodiscard]] static Outcome request(const QString& path, const std::string& request, double stallSeconds,
                                         const FrameHandler& onFrame);

    // Forgets the readers given up on that have ended since; their files are no longer stuck.
    static void forgetEnded();

    // Where the reader program is looked for, in order.
    [[nodiscard]] static QStringList programPaths();
};
