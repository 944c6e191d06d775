#pragma once
// The tables of tesmora.db and the migrations that bring an older database up to date.

#include "error/result.h"

namespace tesmora::store {

class Connection;

// Creates what is missing (tables and indexes), then adds the columns that later versions
// introduced, in one write transaction taken only when something is missing. Runs on every open;
// there is no schema version. Any failure is an error, a failing migration included.
Result<void> apply_schema(Connection& conn);

// The rule by which the kept counts were made, in the database's user_version: counts made by an
// older rule (a ticked box "[x]" counted as a word) are dropped when the schema is applied, and made
// again as they are read.
inline constexpr int counting_rule = 1;
// Whether the kept counts of this database follow counting_rule.
Result<bool> counts_follow_rule(Connection& conn);

} // namespace tesmora::store
