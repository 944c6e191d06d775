#pragma once
// Reading every row of a statement: one loop for every kind of row, each read by its own reader.

#include "error/result.h"
#include "store/sqlite.h"

#include <type_traits>
#include <utility>
#include <vector>

namespace tesmora::store {

// What `read` makes of a row (it returns a Result).
template <typename Read> using RowValue = typename std::invoke_result_t<Read&, const Statement&>::value_type;

// The values `read` makes of the rows of `stmt`, in row order; the first error of a step or of a row.
template <typename Read> Result<std::vector<RowValue<Read>>> rows_of(Statement& stmt, Read&& read)
{
    std::vector<RowValue<Read>> out;
    for (;;) {
        auto row = stmt.step();
        if (!row) return fail(row.error());
        if (!*row) return out;
        auto value = read(std::as_const(stmt));
        if (!value) return fail(value.error());
        out.push_back(std::move(*value));
    }
}

} // namespace tesmora::store
