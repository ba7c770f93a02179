#pragma once

// Why the server's database could not be opened, or a change of it kept.
enum class DataFault {
    None,
    Full,        // the disk holding the data folder is full
    Damaged,     // the file is not a database, or its content is broken
    IoError,     // the disk failed to read or write (an I/O error): the file may well be sound
    NotWritable, // the folder or the file cannot be written (read-only, wrong owner)
    InUse,       // another server holds the folder
    NoLocks,     // the folder's file system takes no locks, so no server can tell it holds the folder
    Other,
};

// The HTTP status that answers a request whose change was refused for the fault: 507
// (Insufficient Storage) for a full disk, else 500.
[[nodiscard]] constexpr int httpStatusOf(DataFault fault) {
    return fault == DataFault::Full ? 507 : 500;
}
