// Variant: construction, value semantics, conversions and comparison.
#include "Variants.h"

#include <cfloat>
#include <cmath>

#include "AnsiStrings.h"
#include "Conversions.h"
#include "DateFormat.h"
#include "DecimalText.h"
#include "Format.h"
#include "RtlConsts.h"
#include "SysExceptions.h"
#include "VarArrayData.h"

void Variant::TArrayRelease::operator()(TVarArrayData* data) const noexcept { delete data; }

// The array storage is copied in full, so two Variants never share one array. The copy starts
// unlocked.
Variant::Variant(const Variant& other)
    : FType(other.FType), FInt(other.FInt), FDouble(other.FDouble), FString(other.FString),
      FArray(other.FArray ? new TVarArrayData(*other.FArray) : nullptr) {}

// Copy then swap: if copying throws, *this keeps its old value.
Variant& Variant::operator=(const Variant& other) {
  if (this != &other) {
    Variant copy(other);
    Swap(copy);
  }
  return *this;
}

void Variant::Swap(Variant& other) noexcept {
  std::swap(FType, other.FType);
  std::swap(FInt, other.FInt);
  std::swap(FDouble, other.FDouble);
  FString.swap(other.FString);
  FArray.swap(other.FArray);
}

Variant::Variant(char v) : FType(varString), FString(1, v) {}
// A null pointer becomes an empty string.
Variant::Variant(const char* v) : FType(varString), FString(v ? v : "") {}
Variant::Variant(std::string_view v) : FType(varString), FString(v) {}

namespace {

// varBoolean is left out; each conversion handles it on its own path because True is -1.
bool IsIntegerType(TVarType t) noexcept {
  switch (t) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return true;
    default:
      return false;
  }
}

bool IsFloatType(TVarType t) noexcept {
  // varDate counts as a float because its value lives in the double field.
  return t == varSingle || t == varDouble || t == varDate;
}

[[noreturn]] void CastError() { throw EVariantError(SInvalidVarCast); }

[[noreturn]] void OverflowError(TVarType from, TVarType to) {
  throw EVariantError(Format(SVarOverflow, {VarTypeAsText(from), VarTypeAsText(to)}));
}

void IntegerRange(TVarType type, int64_t& lo, int64_t& hi) {
  switch (type) {
    case varSmallint: lo = INT16_MIN; hi = INT16_MAX; break;
    case varInteger: lo = INT32_MIN; hi = INT32_MAX; break;
    case varShortInt: lo = INT8_MIN; hi = INT8_MAX; break;
    case varByte: lo = 0; hi = UINT8_MAX; break;
    case varWord: lo = 0; hi = UINT16_MAX; break;
    case varLongWord: lo = 0; hi = UINT32_MAX; break;
    default: lo = INT64_MIN; hi = INT64_MAX; break;
  }
}

// Converts to int64 first, then checks the target's range. Example: Double 300.0 to varByte rounds
// to 300, which is above 255, so it raises an overflow error.
int64_t ToInteger(const Variant& v, TVarType target) {
  const TVarType src = v.VType();
  int64_t value = 0;
  if (src == varEmpty) {
    value = 0;
  } else if (src == varBoolean) {
    value = v.RawInt() ? -1 : 0;
  } else if (IsIntegerType(src)) {
    value = v.RawInt();
  } else if (IsFloatType(src)) {
    double d = v.RawDouble();
    if (std::isnan(d)) CastError();
    // For example, 2.5 becomes 2 and 3.5 becomes 4.
    double r = std::nearbyint(d);  // a tie goes to the even number
    // The upper test is strict because 2^63 does not fit in int64. Infinities fail the test too.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) OverflowError(src, target);
    value = int64_t(r);
  } else if (src == varCurrency) {
    // Currency is kept as a scaled integer, so it is divided by the scale, with ties going to the
    // even number.
    value = int64_t(rtl_detail::DivRoundEven(v.RawInt(), Currency::Scale));
  } else if (VarIsStr(v)) {
    // The same routines as for plain text, so the same text converts or fails
    // the same way.
    if (target == varInt64 || target == varLongWord)
      value = StrToInt64(v.RawString());
    else
      value = StrToInt(v.RawString());
  } else {
    CastError();
  }
  int64_t lo, hi;
  IntegerRange(target, lo, hi);
  if (value < lo || value > hi) OverflowError(src, target);
  return value;
}

// The target only matters for text: varDate parses it as a date-time, and every other target
// parses it as a number.
double ToDouble(const Variant& v, TVarType target) {
  const TVarType src = v.VType();
  if (src == varEmpty) return 0;
  if (src == varBoolean) return v.RawInt() ? -1.0 : 0.0;
  if (IsIntegerType(src)) return double(v.RawInt());
  if (IsFloatType(src)) return v.RawDouble();
  if (src == varCurrency) return Currency::FromRaw(v.RawInt()).ToDouble();
  if (VarIsStr(v)) return target == varDate ? StrToDateTime(v.RawString()) : StrToFloat(v.RawString());
  CastError();
}

Currency ToCurrency(const Variant& v) {
  const TVarType src = v.VType();
  if (src == varCurrency) return Currency::FromRaw(v.RawInt());
  if (VarIsStr(v)) return StrToCurr(v.RawString());
  if (src == varEmpty) return Currency();
  if (src == varBoolean) return Currency(v.RawInt() ? -1 : 0);
  if (IsIntegerType(src)) {
    // Guards the multiply by Currency::Scale against int64 overflow.
    if (v.RawInt() > INT64_MAX / Currency::Scale || v.RawInt() < INT64_MIN / Currency::Scale)
      OverflowError(src, varCurrency);
    return Currency::FromRaw(v.RawInt() * Currency::Scale);
  }
  if (IsFloatType(src)) {
    if (std::isnan(v.RawDouble())) CastError();
    // The Currency constructor signals a value out of range with EInvalidOp. It is reported as an
    // overflow so that errors read the same as in the integer paths.
    try {
      return Currency(v.RawDouble());
    } catch (const EInvalidOp&) {
      OverflowError(src, varCurrency);
    }
  }
  CastError();
}

bool ToBoolean(const Variant& v) {
  const TVarType src = v.VType();
  if (src == varEmpty) return false;
  // Any nonzero value is True, so Currency 0.5 and Byte 2 both convert to True.
  if (src == varBoolean || IsIntegerType(src) || src == varCurrency) return v.RawInt() != 0;
  if (IsFloatType(src)) return v.RawDouble() != 0;
  if (VarIsStr(v)) return StrToBool(v.RawString());
  CastError();
}

std::string ToText(const Variant& v) {
  const TVarType src = v.VType();
  if (VarIsStr(v)) return v.RawString();
  if (src == varEmpty) return std::string();
  if (src == varBoolean) return v.RawInt() ? "True" : "False";
  if (IsIntegerType(src)) return IntToStr(v.RawInt());
  // A single has about 7 significant digits; more would show the binary
  // rounding (0.1 would read 0.100000001490116).
  if (src == varSingle) return FloatToStrF(v.RawDouble(), ffGeneral, 7, 0);
  if (src == varDouble) return FloatToStr(v.RawDouble());
  if (src == varDate) return DateTimeToStr(v.RawDouble());
  if (src == varCurrency) return CurrToStr(Currency::FromRaw(v.RawInt()));
  CastError();
}

}  // namespace

// Excludes varBoolean and varDate, though both convert to numbers.
bool VarIsNumeric(const Variant& v) noexcept {
  TVarType t = v.VType();
  return IsIntegerType(t) || t == varSingle || t == varDouble || t == varCurrency;
}

bool VarIsOrdinal(const Variant& v) noexcept {
  return IsIntegerType(v.VType()) || v.VType() == varBoolean;
}

// Includes varCurrency but not varDate.
bool VarIsFloat(const Variant& v) noexcept {
  TVarType t = v.VType();
  return t == varSingle || t == varDouble || t == varCurrency;
}

std::string VarTypeAsText(TVarType type) {
  // The table is indexed by type code, so its order must match the codes. Codes past its end other
  // than varString print as hexadecimal, and the array flag adds an "Array " prefix, as in "Array
  // Integer".
  static const char* const names[] = {"Empty",   "Null",    "Smallint", "Integer", "Single",
                                      "Double",  "Currency", "Date",    "OleStr",  "Dispatch",
                                      "Error",   "Boolean", "Variant",  "Unknown", "Decimal",
                                      "$000F",   "ShortInt", "Byte",    "Word",    "LongWord",
                                      "Int64"};
  std::string text;
  TVarType base = type & varTypeMask;
  if (base < sizeof names / sizeof names[0])
    text = names[base];
  else if (base == varString)
    text = "String";
  else
    text = "$" + IntToHex(base, 4);
  if (type & varArray) text = "Array " + text;
  return text;
}

Variant VarAsType(const Variant& v, TVarType type) {
  const TVarType src = v.VType();
  // A target of varVariant accepts any value, so the value is returned as it is, as it is when the
  // types already match.
  if (type == varVariant || type == src) return v;
  // Arrays are never converted, except by the rule above.
  if (v.IsArray() || (type & varArray)) CastError();
  if (type == varEmpty) return Variant();
  if (type == varNull) return Null();
  // Null converts only to Empty or Null. varError neither converts nor is produced.
  if (src == varNull || src == varError || type == varError) CastError();
  switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64:
      return Variant::MakeInt(type, ToInteger(v, type));
    case varSingle: {
      double d = ToDouble(v, type);
      // Finite values beyond float range raise an overflow error. Infinities pass through
      // unchanged.
      if (std::isfinite(d) && std::fabs(d) > FLT_MAX) OverflowError(src, type);
      return Variant::MakeDouble(varSingle, d);
    }
    case varDouble: case varDate:
      return Variant::MakeDouble(type, ToDouble(v, type));
    case varCurrency:
      return Variant(ToCurrency(v));
    case varBoolean:
      return Variant(ToBoolean(v));
    case varString: case varOleStr:
      return Variant::MakeString(type, ToText(v));
    default:
      throw EVariantError(SVarBadType);
  }
}

bool Variant::AsBoolean() const { return VarAsType(*this, varBoolean).FInt != 0; }
// The conversion to varInteger already enforces int32 range, so the cast cannot truncate.
int32_t Variant::AsInteger() const { return int32_t(VarAsType(*this, varInteger).FInt); }
int64_t Variant::AsInt64() const { return VarAsType(*this, varInt64).FInt; }
double Variant::AsDouble() const { return VarAsType(*this, varDouble).FDouble; }
Currency Variant::AsCurrency() const {
  return Currency::FromRaw(VarAsType(*this, varCurrency).FInt);
}
TDateTime Variant::AsDateTime() const { return VarAsType(*this, varDate).FDouble; }
// Null and Empty read as an empty string rather than raising a cast error.
std::string Variant::AsString() const { return VarToStr(*this); }

std::string VarToStr(const Variant& v) {
  if (v.VType() == varNull || v.VType() == varEmpty) return std::string();
  return VarAsType(v, varString).RawString();
}

std::string VarToStrDef(const Variant& v, std::string_view fallback) {
  // Any other value converts as usual and can still throw.
  if (v.VType() == varNull || v.VType() == varEmpty) return std::string(fallback);
  return VarToStr(v);
}

TDateTime VarToDateTime(const Variant& v) { return v.AsDateTime(); }

namespace {

TVariantRelationship Relate(int c) {
  return c < 0 ? vrLessThan : c > 0 ? vrGreaterThan : vrEqual;
}

template <class T>
TVariantRelationship RelateValues(T a, T b) {
  // Comparing with < both ways and then with == leaves only NaN, which reaches vrNotEqual.
  if (a < b) return vrLessThan;
  if (b < a) return vrGreaterThan;
  if (a == b) return vrEqual;
  return vrNotEqual;  // NaN
}

// A value's number as a scaled integer (currency scale) when it is exact:
// integers, Booleans and currency.
bool ExactScaled(const Variant& v, __int128& out) {
  // Integers, Booleans and currency are compared exactly in currency scale. __int128 holds an
  // int64 times Scale without overflow.
  TVarType t = v.VType();
  if (t == varCurrency) {
    out = v.RawInt();
    return true;
  }
  if (t == varBoolean) {
    out = v.RawInt() ? -Currency::Scale : 0;
    return true;
  }
  if (IsIntegerType(t) || t == varEmpty) {
    out = __int128(v.RawInt()) * Currency::Scale;
    return true;
  }
  return false;
}

TVariantRelationship CompareNumbers(const Variant& a, const Variant& b) {
  __int128 x, y;
  // Only when both sides are exact; otherwise both sides become doubles, so very large Int64
  // values can tie against a Double.
  if (ExactScaled(a, x) && ExactScaled(b, y)) return RelateValues(x, y);
  return RelateValues(ToDouble(a, varDouble), ToDouble(b, varDouble));
}

// Text compared with a non-text value: the text becomes that kind of value.
Variant TextAs(const Variant& text, const Variant& other) {
  TVarType t = other.VType();
  // If the text does not parse as the other side's kind, the cast throws.
  if (t == varDate) return VarAsType(text, varDate);
  if (t == varBoolean) return VarAsType(text, varBoolean);
  if (t == varCurrency) return VarAsType(text, varCurrency);
  return VarAsType(text, varDouble);
}

}  // namespace

// Rules apply in this order: arrays, Null, varError, Empty, text against text, Empty against text,
// text against non-text, then numbers.
TVariantRelationship VarCompareValue(const Variant& a, const Variant& b) {
  if (a.IsArray() || b.IsArray()) {
    if (a.IsArray() && b.IsArray() && a.VType() == b.VType() &&
        a.ArrayData()->Equals(*b.ArrayData()))
      return vrEqual;
    return vrNotEqual;
  }
  TVarType ta = a.VType(), tb = b.VType();
  // Null equals only Null and is never ordered here; Order places it first.
  if (ta == varNull || tb == varNull) return ta == tb ? vrEqual : vrNotEqual;
  if (ta == varError || tb == varError)
    return ta == tb && a.RawInt() == b.RawInt() ? vrEqual : vrNotEqual;
  if (ta == varEmpty && tb == varEmpty) return vrEqual;
  bool sa = VarIsStr(a), sb = VarIsStr(b);
  if (sa && sb) return Relate(AnsiCompareStr(a.RawString(), b.RawString()));
  // Empty equals "" and is less than any other text.
  if (ta == varEmpty && sb) return b.RawString().empty() ? vrEqual : vrLessThan;
  if (tb == varEmpty && sa) return a.RawString().empty() ? vrEqual : vrGreaterThan;
  if (sa) return CompareNumbers(TextAs(a, b), b);
  if (sb) return CompareNumbers(a, TextAs(b, a));
  return CompareNumbers(a, b);
}

namespace {

// -1, 0 or 1 for an ordered pair; Null sorts before any other value.
int Order(const Variant& a, const Variant& b) {
  TVariantRelationship r = VarCompareValue(a, b);
  switch (r) {
    case vrEqual: return 0;
    case vrLessThan: return -1;
    case vrGreaterThan: return 1;
    default: break;
  }
  // Arrays, NaN and varError have no ordering and throw, and so does Null against Null: it
  // compares vrEqual earlier, so it never reaches this point.
  if (!a.IsArray() && !b.IsArray()) {
    if (VarIsNull(a) && !VarIsNull(b)) return -1;
    if (VarIsNull(b) && !VarIsNull(a)) return 1;
  }
  throw EVariantError(SInvalidVarOp);
}

}  // namespace

// Equality never throws for incomparable values. The ordering operators go through Order and can
// throw.
bool operator==(const Variant& a, const Variant& b) { return VarCompareValue(a, b) == vrEqual; }
bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
bool operator<(const Variant& a, const Variant& b) { return Order(a, b) < 0; }
bool operator<=(const Variant& a, const Variant& b) { return Order(a, b) <= 0; }
bool operator>(const Variant& a, const Variant& b) { return Order(a, b) > 0; }
bool operator>=(const Variant& a, const Variant& b) { return Order(a, b) >= 0; }
