#pragma once

#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Reads a child's output channel as it comes, a whole line at a time.
class LineReader {
public:
    LineReader(QProcess& process, QProcess::ProcessChannel channel)
        : m_process(process), m_channel(channel) {}
    // Waits until a line matches.
    bool saw(const std::function<bool(const QString&)>& matches, int timeoutMs);
    bool saw(const QString& line, int timeoutMs);
    // Every line so far, without its line end.
    [[nodiscard]] QStringList lines();

private:
    void read();
    QProcess& m_process;
    QProcess::ProcessChannel m_channel;
    QStringList m_lines;
};

// A client process of an end-to-end test: this test program again, running only the named case
// on the server and home given, which tells its test what happens by marked lines on its standard
// output (say) and takes commands on its standard input. Killed when it goes, so that none
// outlives its test.
class ClientProcess {
public:
    using Variables = std::vector<std::pair<QString, QString>>;

    // The test's own further variables are added to the client's environment.
    ClientProcess(const QString& testCase, const QUrl& server, const QString& home, int patienceMs,
                  const Variables& variables = {});
    ~ClientProcess();
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;

    // In the client: points the application at the client's home and server, as a start with
    // them would, and keeps a refused privacy policy from ending the process; false when this
    // program is not running as a client.
    [[nodiscard]] static bool setUpApplication();
    // In the client: one marked line to its test.
    static void say(const QString& text);
    // In the client: the command lines its test wrote since the last call, without waiting for more.
    [[nodiscard]] static QStringList commands();

    // Writes a command line to the client.
    void tell(const QString& command);
    // Waits until the client has said the line.
    [[nodiscard]] bool said(const QString& line) { return said(line, m_patienceMs); }
    [[nodiscard]] bool said(const QString& line, int timeoutMs);
    // Waits until the client has said a line that starts with prefix and that no earlier call
    // took; takes it and answers the rest of it.
    std::optional<QString> takeSaid(const QString& prefix) { return takeSaid(prefix, m_patienceMs); }
    std::optional<QString> takeSaid(const QString& prefix, int timeoutMs);
    // What the client said so far on the lines that start with prefix, without it, in order.
    [[nodiscard]] QStringList saidAfter(const QString& prefix);
    // The client's state, what it wrote that no call took, and the end of its log.
    [[nodiscard]] QString errors();

private:
    QProcess m_process;
    LineReader m_output;
    int m_patienceMs;
    QSet<qsizetype> m_taken; // the lines a takeSaid answered
};
