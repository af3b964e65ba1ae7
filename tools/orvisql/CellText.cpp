// Cell texts of orvisql's tables.
#include "CellText.h"

#include <cstdio>

#include "OrvSQL.h"
#include "Variants.h"

namespace orvisql {

namespace {

// A non-array value goes through AsString; an array yields its first VarArrayElementCount bytes
// from the locked data, and a count of zero or less yields an empty string.
std::string Bytes(const Variant& v) {
  Variant copy = v;
  if (!VarIsArray(copy)) return copy.AsString();
  int n = VarArrayElementCount(copy);
  if (n <= 0) return {};
  TVarArrayLock lock(copy);
  return std::string(static_cast<const char*>(lock.Data()), static_cast<size_t>(n));
}

}  // namespace

// NULL is checked before the type, so a NULL of any column shows NullMarker; binary is limited to
// MaxCellBytes, text to MaxCellChars.
std::string CellText(TOrvaneSQL& sql, int field) {
  const Variant id(field);
  if (sql.IsFieldNull(id)) return NullMarker;
  switch (sql.GetFieldType(id)) {
    case ntBinary:
    case ntBlob:
      return DisplayBytes(Bytes(sql.GetFieldValue(id)), MaxCellBytes);
    case ntUnknown:
      return "?";
    case ntFloat:
    case ntCurrency: {
      // Decimal columns show the digits of their scale (2.50, not 2.5).
      const int decimals = sql.GetFieldDecimals(id);
      // A scale of 0 or above 15 falls through to AsString; a scale of 2 turns 2.5 into "2.50".
      if (decimals <= 0 || decimals > 15) break;
      char text[64];
      std::snprintf(text, sizeof text, "%.*f", decimals, sql.GetFieldValue(id).AsDouble());
      return text;
    }
    default:
      break;
  }
  return DisplayText(sql.GetFieldValue(id).AsString(), MaxCellChars);
}

// Integer, float and currency columns align right; every other type, unknown included, aligns
// left.
bool RightAligned(TOrvaneSQL& sql, int field) {
  switch (sql.GetFieldType(Variant(field))) {
    case ntInteger:
    case ntFloat:
    case ntCurrency:
      return true;
    default:
      return false;
  }
}

}  // namespace orvisql
