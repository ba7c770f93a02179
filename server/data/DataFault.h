#pragma once

// Why the server's database could not be opened, or a change of it kept.
enum class DataFault {
    None,
    Full,        // the disk holding the data folder is full
    Damaged,     // the file is not a database, or its content is broken
    NotWritable, // the folder or the file cannot be written (read-only, wrong owner)
    InUse,       // another server holds the folder
    Other,
};
