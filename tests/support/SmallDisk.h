#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A private file system of a few MiB (tmpfs) mounted on a temporary folder for as long as this
// lives, to fill up or to mount read-only. Mounting needs the right to (root); error() tells why
// it could not be made, as the reason the test skips with ("no small file system can be made
// here: ..."). The mount goes with its test program however that ends: a guard process of its
// own, outside the program's process tree, takes it away when the program dies without doing so
// (killed at CTest's time limit, say).
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes, bool readOnly = false);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] const QString& error() const { return m_error; }
    [[nodiscard]] QString path() const { return m_dir.path(); }

    // Takes every free byte with a file of its own; false when the disk did not fill.
    bool fill();
    // Gives the bytes fill() took back.
    void makeRoom();

private:
    // Starts the guard of the mount; it holds one end of a socket pair of which this keeps the
    // other, and unmounts when that end closes unannounced.
    void startGuard();

    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
    int m_guard = -1; // this side of the guard's socket pair
};

} // namespace testing_support
