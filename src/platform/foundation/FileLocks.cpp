#include "FileLocks.h"

#include <cerrno>

namespace file_locks {

bool isRefusal(int error) {
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

} // namespace file_locks
