#pragma once

#include <QString>

// Which mounted file system a path lies on, told from the kernel's table of this process's mounts
// (/proc/self/mountinfo) and the path's name alone: nothing at or under the path is asked, so a
// mount that stopped answering is told as quickly as any other. A link on the way is not
// followed: the path counts under the mount its name lies in. The table is read again when the
// kernel says it changed. Any thread.
class MountTable {
public:
    // The device ("major:minor") of the mount the path lies on; empty when the table cannot be
    // read, so that every path then counts as one.
    [[nodiscard]] static QString deviceOf(const QString& path);
};
