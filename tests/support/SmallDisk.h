#pragma once

#include <QString>
#include <QTemporaryDir>

namespace testing_support {

// A private file system of a few MiB (tmpfs) mounted on a temporary folder for as long as this
// lives, to fill up or to mount read-only. Mounting needs the right to (root); error() tells why
// it could not be made, as the reason the test skips with ("no small file system can be made
// here: ...").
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
    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
};

} // namespace testing_support
