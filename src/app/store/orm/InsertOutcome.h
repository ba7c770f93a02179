#pragma once

namespace orm {

// What became of an insert that leaves a stored row with the same key alone.
enum class InsertOutcome { Inserted, KeyTaken, Failed };

} // namespace orm
