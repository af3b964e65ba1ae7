// Variant arrays: creation, bounds, element access, locking and resizing.
#include <cstring>

#include "RtlConsts.h"
#include "SysExceptions.h"
#include "VarArrayData.h"

namespace {

// Larger arrays are refused up front rather than left to fail in the allocator.
constexpr size_t MaxArrayBytes = size_t(1) << 31;

// Widens one raw element to a signed 64-bit value. Signed types sign-extend and unsigned types
// zero-extend, so a varByte holding 0xFF reads as 255 and a varShortInt holding 0xFF reads as -1.
// memcpy avoids unaligned reads. Get decodes float types itself, so the 8-byte branch is reached
// here only by varCurrency and varInt64.
int64_t ReadRaw(const uint8_t* p, TVarType type) {
  switch (type) {
    case varShortInt: return *reinterpret_cast<const int8_t*>(p);
    case varByte: return *p;
    case varSmallint: case varBoolean: { int16_t v; std::memcpy(&v, p, 2); return v; }
    case varWord: { uint16_t v; std::memcpy(&v, p, 2); return v; }
    case varInteger: case varError: { int32_t v; std::memcpy(&v, p, 4); return v; }
    case varLongWord: { uint32_t v; std::memcpy(&v, p, 4); return v; }
    default: { int64_t v; std::memcpy(&v, p, 8); return v; }
  }
}

// Keeps only the element's low bytes. Put range-checks through VarAsType first, so the value
// already fits; a Boolean True (-1) stored at 2 bytes becomes 0xFFFF.
void WriteRaw(uint8_t* p, TVarType type, int64_t value) {
  switch (TVarArrayData::ElementSize(type)) {
    case 1: { uint8_t v = uint8_t(value); std::memcpy(p, &v, 1); break; }
    case 2: { uint16_t v = uint16_t(value); std::memcpy(p, &v, 2); break; }
    case 4: { uint32_t v = uint32_t(value); std::memcpy(p, &v, 4); break; }
    default: std::memcpy(p, &value, 8); break;
  }
}

// Throws SVarNotArray for a Variant that holds no array, so callers can use the result without a
// null check.
TVarArrayData& ArrayOf(const Variant& v) {
  if (!v.IsArray()) throw EVariantError(SVarNotArray);
  return *v.ArrayData();
}

}  // namespace

// A zero result means the element is stored as a Variant in FItems rather than as bytes in FRaw.
// Every size test in this file relies on that split.
size_t TVarArrayData::ElementSize(TVarType type) noexcept {
  switch (type) {
    case varShortInt: case varByte: return 1;
    case varSmallint: case varWord: case varBoolean: return 2;
    case varInteger: case varLongWord: case varSingle: case varError: return 4;
    case varDouble: case varCurrency: case varDate: case varInt64: return 8;
    default: return 0;
  }
}

// The fixed-size types plus varVariant and varOleStr. VarArrayCreate refuses any other element
// type before any storage is allocated.
bool TVarArrayData::ValidElementType(TVarType type) noexcept {
  return ElementSize(type) > 0 || type == varVariant || type == varOleStr;
}

// Returns the product of the element counts. It refuses an empty bound list, negative counts, a
// high bound past INT32_MAX and any total over MaxArrayBytes.
size_t TVarArrayData::CheckedCount(const std::vector<TVarArrayBound>& bounds,
                                   size_t elementBytes) {
  if (bounds.empty()) throw EVariantError(SVarArrayCreate);
  size_t total = 1;
  for (const TVarArrayBound& b : bounds) {
    if (b.ElementCount < 0) throw EVariantError(SVarArrayCreate);
    // Works in 64 bits so that VarArrayHighBound, which computes LowBound + ElementCount - 1 in
    // int, always gets a result that fits.
    if (int64_t(b.LowBound) + b.ElementCount - 1 > INT32_MAX) throw EVariantError(SVarArrayCreate);
    // Checking before the multiply keeps total under MaxArrayBytes, so it can never wrap size_t. A
    // zero count skips the check to avoid dividing by zero; it makes total 0 from then on.
    if (b.ElementCount != 0 && total > MaxArrayBytes / size_t(b.ElementCount))
      throw EVariantError(SVarArrayCreate);
    total *= size_t(b.ElementCount);
  }
  // elementBytes is never 0, because callers pass sizeof(Variant) for Variant elements. For
  // varDouble this allows at most 2^28 elements.
  if (total > MaxArrayBytes / elementBytes) throw EVariantError(SVarArrayCreate);
  return total;
}

TVarArrayData::TVarArrayData(TVarType elementType, std::vector<TVarArrayBound> bounds)
    : FElementType(elementType), FBounds(std::move(bounds)) {
  size_t size = ElementSize(elementType);
  // Variant elements have no raw size, so the byte limit is applied to sizeof(Variant) instead.
  Resize(CheckedCount(FBounds, size ? size : sizeof(Variant)));
  // OleStr elements start as empty OleStr values rather than varEmpty, so Get always returns the
  // array's own element type.
  if (elementType == varOleStr)
    for (Variant& item : FItems) item = Variant::MakeString(varOleStr, std::string());
}

// FLockCount is not copied and keeps its default of 0.
TVarArrayData::TVarArrayData(const TVarArrayData& other)
    : FElementType(other.FElementType), FBounds(other.FBounds), FRaw(other.FRaw),
      FItems(other.FItems) {}

// New raw bytes are zeroed and new Variant slots are default-constructed. Shrinking drops elements
// from the end.
void TVarArrayData::Resize(size_t count) {
  size_t size = ElementSize(FElementType);
  if (size)
    FRaw.resize(count * size, 0);
  else
    FItems.resize(count);
}

size_t TVarArrayData::Count() const noexcept {
  size_t size = ElementSize(FElementType);
  // Taken from the storage size, not the bounds; RedimLast calls it before the bounds change.
  return size ? FRaw.size() / size : FItems.size();
}

// The first index varies fastest. Example: bounds 1..3 and 0..1 give counts 3 and 2, and indices
// (2, 1) map to 1*1 + 1*3 = 4.
size_t TVarArrayData::IndexOf(std::initializer_list<int> indices) const {
  if (indices.size() != FBounds.size()) throw EVariantError(SVarArrayBounds);
  size_t index = 0, stride = 1, dim = 0;
  for (int i : indices) {
    const TVarArrayBound& b = FBounds[dim++];
    // Subtracting in 64 bits keeps an index far below LowBound from wrapping int.
    int64_t offset = int64_t(i) - b.LowBound;
    if (offset < 0 || offset >= b.ElementCount) throw EVariantError(SVarArrayBounds);
    index += size_t(offset) * stride;
    stride *= size_t(b.ElementCount);
  }
  return index;
}

// No bounds check is made here; the index must come from IndexOf or be below Count(). Raw elements
// are decoded into a new Variant of the array's element type.
Variant TVarArrayData::Get(size_t index) const {
  size_t size = ElementSize(FElementType);
  if (!size) return FItems[index];
  const uint8_t* p = FRaw.data() + index * size;
  switch (FElementType) {
    // The value is widened to double but keeps the varSingle type.
    case varSingle: { float f; std::memcpy(&f, p, 4); return Variant::MakeDouble(varSingle, f); }
    case varDouble: case varDate: {
      double d;
      std::memcpy(&d, p, 8);
      return Variant::MakeDouble(FElementType, d);
    }
    default: return Variant::MakeInt(FElementType, ReadRaw(p, FElementType));
  }
}

// varVariant elements take the value as it is. Other element types are converted with VarAsType,
// which can throw a cast or overflow error; in that case nothing is stored.
void TVarArrayData::Put(size_t index, const Variant& value) {
  if (FElementType == varVariant) {
    FItems[index] = value;
    return;
  }
  Variant v = VarAsType(value, FElementType);
  if (FElementType == varOleStr) {
    FItems[index] = std::move(v);
    return;
  }
  uint8_t* p = FRaw.data() + index * ElementSize(FElementType);
  switch (FElementType) {
    case varSingle: { float f = float(v.RawDouble()); std::memcpy(p, &f, 4); break; }
    case varDouble: case varDate: { double d = v.RawDouble(); std::memcpy(p, &d, 8); break; }
    // The framework's array Boolean is 16 bits: -1 for True.
    case varBoolean: WriteRaw(p, varBoolean, v.RawInt() ? -1 : 0); break;
    default: WriteRaw(p, FElementType, v.RawInt()); break;
  }
}

// The pointer addresses either the raw bytes or the Variant slots. While the count is above zero,
// RedimLast refuses to run, because resizing could move the buffer.
void* TVarArrayData::Lock() {
  ++FLockCount;
  return ElementSize(FElementType) ? static_cast<void*>(FRaw.data())
                                   : static_cast<void*>(FItems.data());
}

void TVarArrayData::Unlock() {
  // An Unlock without a matching Lock throws instead of letting the count go negative.
  if (FLockCount == 0) throw EVariantError(SVarArrayNotLocked);
  --FLockCount;
}

void TVarArrayData::RedimLast(int highBound) {
  if (Locked()) throw EVariantError(SVarArrayLocked);
  // Works on a copy of the bounds so that a failed check leaves the array as it was.
  std::vector<TVarArrayBound> bounds = FBounds;
  TVarArrayBound& last = bounds.back();
  // With LowBound 1, a highBound of 0 gives count 0, an empty last dimension; a highBound of -1
  // gives -1 and is refused.
  int64_t count = int64_t(highBound) - last.LowBound + 1;
  if (count < 0 || count > INT32_MAX) throw EVariantError(SVarArrayCreate);
  last.ElementCount = int(count);
  size_t size = ElementSize(FElementType);
  size_t total = CheckedCount(bounds, size ? size : sizeof(Variant));
  // The last dimension varies slowest, so the elements that remain keep their
  // place.
  size_t old = Count();
  Resize(total);
  // New OleStr slots get empty strings, as in the constructor. When the array shrinks, old is at
  // least total and the loop does nothing.
  if (FElementType == varOleStr)
    for (size_t i = old; i < total; ++i) FItems[i] = Variant::MakeString(varOleStr, std::string());
  // The bounds are replaced only after the resize has succeeded.
  FBounds = std::move(bounds);
}

// Arrays are equal only when their element types and every bound match.
bool TVarArrayData::Equals(const TVarArrayData& other) const {
  if (FElementType != other.FElementType || FBounds.size() != other.FBounds.size()) return false;
  for (size_t i = 0; i < FBounds.size(); ++i)
    if (FBounds[i].LowBound != other.FBounds[i].LowBound ||
        FBounds[i].ElementCount != other.FBounds[i].ElementCount)
      return false;
  if (ElementSize(FElementType)) {
    // Float elements are compared by value, so 0.0 equals -0.0 and a NaN element never equals
    // itself. The other raw types compare byte for byte.
    if (FElementType == varSingle || FElementType == varDouble || FElementType == varDate) {
      for (size_t i = 0; i < Count(); ++i)
        if (Get(i).RawDouble() != other.Get(i).RawDouble()) return false;
      return true;
    }
    return FRaw == other.FRaw;
  }
  // The types must match as well as the values, so Integer 1 and Double 1.0 differ. Nested arrays
  // compare through operator!=, which reaches Equals again.
  for (size_t i = 0; i < FItems.size(); ++i)
    if (VarType(FItems[i]) != VarType(other.FItems[i]) || FItems[i] != other.FItems[i])
      return false;
  return true;
}

Variant VarArrayCreate(const std::vector<TVarArrayBound>& bounds, TVarType elementType) {
  if (!TVarArrayData::ValidElementType(elementType)) throw EVariantError(SVarArrayCreate);
  Variant v;
  // The new Variant owns the storage; its type is the element type with the varArray flag set.
  v.FArray.reset(new TVarArrayData(elementType, bounds));
  v.FType = TVarType(varArray | elementType);
  return v;
}

// The list holds a low and high bound for each dimension. {1,3, 0,1} makes a 3 by 2 array, and
// {0,-1} makes an empty dimension.
Variant VarArrayCreate(std::initializer_list<int> bounds, TVarType elementType) {
  if (bounds.size() == 0 || bounds.size() % 2 != 0) throw EVariantError(SVarArrayCreate);
  std::vector<TVarArrayBound> dims;
  for (auto it = bounds.begin(); it != bounds.end(); it += 2) {
    int64_t count = int64_t(it[1]) - it[0] + 1;
    if (count < 0) throw EVariantError(SVarArrayCreate);
    dims.push_back({it[0], int(count)});
  }
  return VarArrayCreate(dims, elementType);
}

Variant VarArrayOf(const std::vector<Variant>& values) {
  // The result is zero-based. An empty list gives bounds 0..-1, an array with no elements.
  Variant v = VarArrayCreate({0, int(values.size()) - 1}, varVariant);
  for (size_t i = 0; i < values.size(); ++i) v.ArrayData()->Put(i, values[i]);
  return v;
}

Variant VarArrayOf(std::initializer_list<Variant> values) {
  Variant v = VarArrayCreate({0, int(values.size()) - 1}, varVariant);
  size_t i = 0;
  for (const Variant& value : values) v.ArrayData()->Put(i++, value);
  return v;
}

int VarArrayDimCount(const Variant& v) noexcept {
  // Returns 0 for a non-array instead of throwing.
  return v.IsArray() ? int(v.ArrayData()->Bounds().size()) : 0;
}

int VarArrayLowBound(const Variant& v, int dim) {
  const TVarArrayData& a = ArrayOf(v);
  // Dimensions are numbered from 1.
  if (dim < 1 || size_t(dim) > a.Bounds().size()) throw EVariantError(SVarArrayBounds);
  return a.Bounds()[size_t(dim) - 1].LowBound;
}

int VarArrayHighBound(const Variant& v, int dim) {
  const TVarArrayData& a = ArrayOf(v);
  if (dim < 1 || size_t(dim) > a.Bounds().size()) throw EVariantError(SVarArrayBounds);
  const TVarArrayBound& b = a.Bounds()[size_t(dim) - 1];
  // For an empty dimension the result is one below the low bound.
  return b.LowBound + b.ElementCount - 1;
}

int VarArrayElementCount(const Variant& v) {
  const TVarArrayData& a = ArrayOf(v);
  // Defined only for one-dimensional arrays.
  if (a.Bounds().size() != 1) throw EVariantError(SVarArrayBounds);
  return a.Bounds()[0].ElementCount;
}

Variant VarArrayGet(const Variant& v, std::initializer_list<int> indices) {
  const TVarArrayData& a = ArrayOf(v);
  return a.Get(a.IndexOf(indices));
}

// Reports failure with nullptr instead of an exception. The pointer is into the array's storage,
// so it is valid only until the array is resized or v is destroyed.
const Variant* VarArrayItemRef(const Variant& v, int index) noexcept {
  const TVarArrayData* a = v.ArrayData();
  if (a == nullptr || a->ElementType() != varVariant || a->Bounds().size() != 1) return nullptr;
  int64_t offset = int64_t(index) - a->Bounds()[0].LowBound;
  if (offset < 0 || offset >= a->Bounds()[0].ElementCount) return nullptr;
  return &a->Items()[size_t(offset)];
}

void VarArrayPut(Variant& v, const Variant& value, std::initializer_list<int> indices) {
  TVarArrayData& a = ArrayOf(v);
  a.Put(a.IndexOf(indices), value);
}

Variant Variant::GetElement(std::initializer_list<int> indices) const {
  return VarArrayGet(*this, indices);
}

void Variant::PutElement(std::initializer_list<int> indices, const Variant& value) {
  VarArrayPut(*this, value, indices);
}

void VarArrayRedim(Variant& array, int highBound) { ArrayOf(array).RedimLast(highBound); }

void* VarArrayLock(Variant& v) { return ArrayOf(v).Lock(); }

void VarArrayUnlock(Variant& v) { ArrayOf(v).Unlock(); }
