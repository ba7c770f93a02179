/*
 * Runs this same test program a second time as a child and lets the two talk over pipes. The
 * test's side starts the child with one case filtered in and with the server and home in
 * environment variables, then writes commands to its standard input and searches its standard
 * output for marked lines. The child's side reads the variables back, prints the marked lines and
 * polls for commands. Lines once read are kept, so a wait also finds what was said before it
 * began.
 */
#include "ClientProcess.h"

#include "AppConfig.h"
#include "AppDelegate.h"
#include "Paths.h"
#include "RVPrivacyPolicyAlertController.h"
#include "TestSupport.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QProcessEnvironment>

#include <algorithm>
#include <cstdio>

#include <poll.h>
#include <unistd.h>

namespace {

const char* const kServerVariable = "LANXU_TEST_CLIENT_SERVER";
const char* const kHomeVariable = "LANXU_TEST_CLIENT_HOME";
// Sets the client's own lines apart from whatever else goes to the same output. say writes it and
// the readers prepend it to what they look for, so callers leave it out.
const QString kMark = QStringLiteral("@@");

} // namespace

bool LineReader::saw(const std::function<bool(const QString&)>& matches, int timeoutMs) {
    return testing_support::waitFor(
        [&] {
            read();
            return std::any_of(m_lines.begin(), m_lines.end(), matches);
        },
        timeoutMs);
}

bool LineReader::saw(const QString& line, int timeoutMs) {
    return saw([&line](const QString& seen) { return seen == line; }, timeoutMs);
}

QStringList LineReader::lines() {
    read();
    return m_lines;
}

void LineReader::read() {
    // The read channel is a setting of the process object, not of this reader, and canReadLine and
    // readLine both follow it.
    m_process.setReadChannel(m_channel);
    // A line whose end has not arrived yet stays in the process's buffer for a later call.
    while (m_process.canReadLine()) {
        QByteArray line = m_process.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        m_lines << QString::fromUtf8(line);
    }
}

ClientProcess::ClientProcess(const QString& testCase, const QUrl& server, const QString& home, int patienceMs,
                             const Variables& variables)
    : m_output(m_process, QProcess::StandardOutput), m_patienceMs(patienceMs) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kServerVariable, server.toString());
    environment.insert(kHomeVariable, home);
    // Inserted last, so a variable named like one of the two above would replace it.
    for (const auto& [name, value] : variables) {
        environment.insert(name, value);
    }
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testCase});
}

ClientProcess::~ClientProcess() {
    m_process.kill();
    m_process.waitForFinished();
}

bool ClientProcess::setUpApplication() {
    const QUrl server(qEnvironmentVariable(kServerVariable));
    if (server.isEmpty()) {
        return false;
    }
    Paths::setHome(qEnvironmentVariable(kHomeVariable));
    UserDefaults::resetStandard();
    AppConfig::reload();
    AppDelegate::configureServer(server);
    RVPrivacyPolicyAlertController::setTerminateHandler([](int) {});
    return true;
}

void ClientProcess::say(const QString& text) {
    std::printf("%s%s\n", kMark.toUtf8().constData(), text.toUtf8().constData());
    // Output to a pipe is buffered in blocks: without the flush the test would not see the line
    // until the buffer fills or the client exits.
    std::fflush(stdout);
}

// Keeps an unfinished line for the next call: if "ope" arrives first and "n 5\nquit" later, the
// first call answers nothing, the second "open 5", and "quit" waits for its line end.
QStringList ClientProcess::commands() {
    static QByteArray pending; // a line's start that came without its end
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // The zero timeout makes poll answer at once, and read is called only when it has reported
    // input, so an idle test does not block the client.
    while (::poll(&input, 1, 0) > 0 && (input.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            break;
        }
        pending.append(buffer, got);
    }
    QStringList lines;
    for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
        // Decoded only as a whole line, so a UTF-8 character split between two reads stays intact.
        lines << QString::fromUtf8(pending.left(end));
        pending.remove(0, end + 1);
    }
    return lines;
}

void ClientProcess::tell(const QString& command) {
    m_process.write(command.toUtf8() + '\n');
    // Pushes the bytes out now; write alone only queues them until events are processed.
    m_process.waitForBytesWritten();
}

bool ClientProcess::said(const QString& line, int timeoutMs) {
    return m_output.saw(kMark + line, timeoutMs);
}

std::optional<QString> ClientProcess::takeSaid(const QString& prefix, int timeoutMs) {
    const QString marked = kMark + prefix;
    std::optional<QString> found;
    testing_support::waitFor(
        [&] {
            const QStringList lines = m_output.lines();
            for (qsizetype i = 0; i < lines.size(); ++i) {
                // Indexes can stand for lines because the reader only appends. With "@@alert:Hi"
                // read, takeSaid("alert:") answers "Hi" once, and the next call waits for another
                // such line; said and saidAfter still see it.
                if (!m_taken.contains(i) && lines[i].startsWith(marked)) {
                    m_taken.insert(i);
                    found = lines[i].mid(marked.size());
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QStringList ClientProcess::saidAfter(const QString& prefix) {
    const QString marked = kMark + prefix;
    QStringList found;
    for (const QString& line : m_output.lines()) {
        if (line.startsWith(marked)) {
            found << line.mid(marked.size());
        }
    }
    return found;
}

QString ClientProcess::errors() {
    const QStringList lines = m_output.lines();
    QStringList untaken;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!m_taken.contains(i)) {
            untaken << lines[i];
        }
    }
    // Reading the log empties it, so a second call shows only what was logged since.
    return QStringLiteral("state %1, exit %2\n").arg(m_process.state()).arg(m_process.exitCode()) +
           untaken.join(QLatin1Char('\n')).right(2000) + QStringLiteral("\n--- log:\n") +
           QString::fromUtf8(m_process.readAllStandardError()).right(3000);
}
