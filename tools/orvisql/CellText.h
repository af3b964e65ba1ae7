// How orvisql shows a value in a table cell: NULL as a marker no value reads
// as, text cut with a marker past a limit (see TerminalText.h), binary as hex.
#pragma once

#include <cstddef>
#include <string>

#include "TerminalText.h"

class TOrvaneSQL;

namespace orvisql {

inline constexpr const char* NullMarker = "(null)";
// Characters of text, and bytes of binary data, a cell shows at most.
inline constexpr size_t MaxCellChars = 40;
inline constexpr size_t MaxCellBytes = 16;

// The cell text of a field of the statement's current row.
std::string CellText(TOrvaneSQL& sql, int field);
// Whether a field's cells are aligned to the right (numbers).
bool RightAligned(TOrvaneSQL& sql, int field);

}  // namespace orvisql
