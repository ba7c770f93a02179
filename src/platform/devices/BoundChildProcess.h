#pragma once

#include <QByteArray>
#include <QStringList>

class QProcess;

// A child program that cannot outlive the client nor grow past a memory bound. The program runs
// under a small shell of its own process group that the kernel signals when the client dies
// (a parent-death signal set in the child, which also checks that the client is still its
// parent); the shell then kills the whole group, so a launcher's own children (LibreOffice's
// soffice.bin under oosplash) go too, which a parent-death signal alone would leave running.
// Every process of the group has its address space bounded.
namespace BoundChildProcess {

// Sets the process up to run the program with these arguments. memoryLimit: bytes of address
// space for each process of the group; 0 for none. With a bound and a note file, a process of the
// group whose allocation the bound refuses writes the size it asked for there (through a library
// loaded into it; not where the environment preloads one already). Answers whether it will.
bool setUp(QProcess& process, const QString& program, const QStringList& arguments, quint64 memoryLimit,
           const QString& refusalNote = {});
// The size of the first allocation the note says was refused (bytes); 0 when none was.
[[nodiscard]] quint64 refusedAllocation(const QString& refusalNote);
// Kills the child's whole group, then waits for the child.
void stop(QProcess& process);
// The largest peak address space (VmPeak, bytes) among the processes the child started, read
// from /proc (at most a few dozen processes); 0 when none is left.
[[nodiscard]] quint64 peakMemoryBelow(qint64 pid);
// Kills every process of this user, other than this one's own descendants, whose command line
// holds this exact argument, with its process group: what a client killed outright left
// behind. Reads at most the first 4096 entries of /proc. Returns how many it killed.
int stopStrays(const QByteArray& argument);

} // namespace BoundChildProcess
