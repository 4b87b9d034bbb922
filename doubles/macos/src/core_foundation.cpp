// The double's CoreFoundation: strings held as UTF-8, arrays that retain
// their values, numbers, booleans, URLs, null; reference counts, type ids
// and equality as the real framework documents them.

#include <CoreFoundation/CoreFoundation.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cf_object.h"
#include "cf_text.h"
#include "zel_double.h"

using zel::doubles::CFObject;
namespace type = zel::doubles;

struct __CFString final : CFObject {
  explicit __CFString(std::string s, bool constant = false) : CFObject(type::string, constant), utf8(std::move(s)) {}
  bool equals(const CFObject& o) const override {
    return o.type == type && static_cast<const __CFString&>(o).utf8 == utf8;
  }
  const std::string utf8;
};

struct __CFArray final : CFObject {
  __CFArray(std::vector<CFTypeRef> v, bool retains) : CFObject(type::array), items(std::move(v)), retains(retains) {
    if (retains)
      for (CFTypeRef item : items) CFRetain(item);
  }
  ~__CFArray() override {
    if (retains)
      for (CFTypeRef item : items) CFRelease(item);
  }
  bool equals(const CFObject& o) const override {
    if (o.type != type) return false;
    const auto& other = static_cast<const __CFArray&>(o).items;
    if (other.size() != items.size()) return false;
    for (size_t i = 0; i < items.size(); ++i)
      if (!CFEqual(items[i], other[i])) return false;
    return true;
  }
  const std::vector<CFTypeRef> items;
  const bool retains;
  // Its items' texts, when asked for: a request's attribute names.
  mutable std::once_flag textsMade;
  mutable std::optional<std::vector<std::string>> texts;
};

struct __CFDictionary final : CFObject {
  __CFDictionary(std::vector<CFTypeRef> k, std::vector<CFTypeRef> v)
      : CFObject(type::dictionary), keys(std::move(k)), values(std::move(v)) {
    for (CFTypeRef key : keys) CFRetain(key);
    for (CFTypeRef value : values) CFRetain(value);
  }
  ~__CFDictionary() override {
    for (CFTypeRef key : keys) CFRelease(key);
    for (CFTypeRef value : values) CFRelease(value);
  }
  bool equals(const CFObject& o) const override {
    if (o.type != type) return false;
    const auto& other = static_cast<const __CFDictionary&>(o);
    if (other.keys.size() != keys.size()) return false;
    for (size_t i = 0; i < keys.size(); ++i)
      if (!CFEqual(CFDictionaryGetValue(&other, keys[i]), values[i])) return false;
    return true;
  }
  const std::vector<CFTypeRef> keys;
  const std::vector<CFTypeRef> values;
};

struct __CFNumber final : CFObject {
  __CFNumber(bool isFloat, int64_t i, double d) : CFObject(type::number), isFloat(isFloat), integer(i), real(d) {}
  bool equals(const CFObject& o) const override {
    if (o.type != type) return false;
    const auto& n = static_cast<const __CFNumber&>(o);
    return (isFloat ? real : static_cast<double>(integer)) == (n.isFloat ? n.real : static_cast<double>(n.integer));
  }
  const bool isFloat;
  const int64_t integer;
  const double real;
};

struct __CFBoolean final : CFObject {
  explicit __CFBoolean(bool v) : CFObject(type::boolean, true), value(v) {}
  const bool value;
};

struct __CFNull final : CFObject {
  __CFNull() : CFObject(type::null, true) {}
};

struct __CFURL final : CFObject {
  explicit __CFURL(CFStringRef s) : CFObject(type::url), string(static_cast<CFStringRef>(CFRetain(s))) {}
  ~__CFURL() override { CFRelease(string); }
  bool equals(const CFObject& o) const override {
    return o.type == type && CFEqual(static_cast<const __CFURL&>(o).string, string);
  }
  const CFStringRef string;
};

namespace zel::doubles {

namespace {

std::atomic<long> alive{0};
std::atomic<long> overReleases{0};

}  // namespace

CFObject::CFObject(CFTypeID t, bool c) : type(t), constant(c), mark(aliveMark) {
  if (!constant) alive.fetch_add(1, std::memory_order_relaxed);
}

CFObject::~CFObject() {
  mark = 0;
  if (!constant) alive.fetch_sub(1, std::memory_order_relaxed);
}

const CFObject* objectOf(CFTypeRef ref) {
  const auto* o = static_cast<const CFObject*>(ref);
  return o && o->mark == aliveMark ? o : nullptr;
}

}  // namespace zel::doubles

using zel::doubles::as;
using zel::doubles::objectOf;

namespace zel::doubles {

const std::vector<std::string>* textsOf(CFArrayRef list) {
  const CFObject* o = objectOf(list);
  if (!o || o->type != type::array) return nullptr;
  const auto* array = static_cast<const __CFArray*>(o);
  std::call_once(array->textsMade, [array] {
    std::vector<std::string> texts;
    for (CFTypeRef item : array->items) {
      const CFObject* i = objectOf(item);
      if (!i || i->type != type::string) return;
      texts.push_back(static_cast<const __CFString*>(i)->utf8);
    }
    array->texts = std::move(texts);
  });
  return array->texts ? &*array->texts : nullptr;
}

}  // namespace zel::doubles

namespace {

const __CFBoolean trueValue(true);
const __CFBoolean falseValue(false);
const __CFNull nullValue;
const int defaultAllocator = 0;

// UTF-16 code units of UTF-8 text: a character beyond the basic plane is two.
CFIndex utf16Length(const std::string& s) {
  CFIndex n = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) == 0x80) continue;
    n += c >= 0xF0 ? 2 : 1;
  }
  return n;
}

}  // namespace

namespace zel::doubles {

std::optional<std::string> textOf(CFStringRef s) {
  const auto* str = as<__CFString>(s, type::string);
  return str ? std::optional(str->utf8) : std::nullopt;
}

CFStringRef createString(const std::string& text) { return new __CFString(text); }

}  // namespace zel::doubles

extern "C" {

const CFAllocatorRef kCFAllocatorDefault = reinterpret_cast<CFAllocatorRef>(&defaultAllocator);
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0, nullptr, nullptr, nullptr, nullptr, nullptr};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, nullptr, nullptr, nullptr, nullptr};
const CFBooleanRef kCFBooleanTrue = &trueValue;
const CFBooleanRef kCFBooleanFalse = &falseValue;
const CFNullRef kCFNull = &nullValue;

CFTypeRef CFRetain(CFTypeRef cf) {
  const CFObject* o = objectOf(cf);
  if (o && !o->constant) const_cast<CFObject*>(o)->references.fetch_add(1);
  return cf;
}

void CFRelease(CFTypeRef cf) {
  const CFObject* o = objectOf(cf);
  if (!o) {
    zel::doubles::overReleases.fetch_add(1);
    return;
  }
  if (o->constant) return;
  if (const_cast<CFObject*>(o)->references.fetch_sub(1) == 1) delete o;
}

CFTypeID CFGetTypeID(CFTypeRef cf) {
  const CFObject* o = objectOf(cf);
  return o ? o->type : 0;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
  if (a == b) return true;
  const CFObject* x = objectOf(a);
  const CFObject* y = objectOf(b);
  return x && y && x->equals(*y);
}

CFTypeID CFStringGetTypeID(void) { return type::string; }
CFTypeID CFArrayGetTypeID(void) { return type::array; }
CFTypeID CFDictionaryGetTypeID(void) { return type::dictionary; }
CFTypeID CFNumberGetTypeID(void) { return type::number; }
CFTypeID CFBooleanGetTypeID(void) { return type::boolean; }
CFTypeID CFURLGetTypeID(void) { return type::url; }
CFTypeID CFNullGetTypeID(void) { return type::null; }

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* cStr, CFStringEncoding encoding) {
  if (!cStr || encoding != kCFStringEncodingUTF8) return nullptr;
  return new __CFString(cStr);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes, CFStringEncoding encoding,
                                    Boolean) {
  if ((!bytes && numBytes > 0) || numBytes < 0 || encoding != kCFStringEncodingUTF8) return nullptr;
  return new __CFString(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes)));
}

CFIndex CFStringGetLength(CFStringRef s) {
  const auto* str = as<__CFString>(s, type::string);
  return str ? utf16Length(str->utf8) : 0;
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (encoding != kCFStringEncodingUTF8 || length < 0 || length > std::numeric_limits<CFIndex>::max() / 3) return -1;
  return length * 3;
}

Boolean CFStringGetCString(CFStringRef s, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
  const auto* str = as<__CFString>(s, type::string);
  if (!str || !buffer || encoding != kCFStringEncodingUTF8) return false;
  if (bufferSize < 0 || static_cast<size_t>(bufferSize) < str->utf8.size() + 1) return false;
  std::memcpy(buffer, str->utf8.c_str(), str->utf8.size() + 1);
  return true;
}

const char* CFStringGetCStringPtr(CFStringRef s, CFStringEncoding encoding) {
  const auto* str = as<__CFString>(s, type::string);
  // Like the real one, it gives up on some strings: here, every other
  // length, so that callers' copying path runs too.
  if (!str || encoding != kCFStringEncodingUTF8 || str->utf8.size() % 2 == 1) return nullptr;
  return str->utf8.c_str();
}

CFStringRef __CFStringMakeConstantString(const char* cStr) {
  static std::mutex lock;
  static auto* constants = new std::map<std::string, std::unique_ptr<__CFString>>;
  std::lock_guard g(lock);
  auto& slot = (*constants)[cStr];
  if (!slot) slot = std::make_unique<__CFString>(cStr, true);
  return slot.get();
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues, const CFArrayCallBacks* callBacks) {
  if (numValues < 0 || (!values && numValues > 0)) return nullptr;
  return new __CFArray(std::vector<CFTypeRef>(values, values + numValues), callBacks != nullptr);
}

CFIndex CFArrayGetCount(CFArrayRef a) {
  const auto* array = as<__CFArray>(a, type::array);
  return array ? static_cast<CFIndex>(array->items.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef a, CFIndex idx) {
  const auto* array = as<__CFArray>(a, type::array);
  if (!array || idx < 0 || static_cast<size_t>(idx) >= array->items.size()) return nullptr;
  return array->items[static_cast<size_t>(idx)];
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks*, const CFDictionaryValueCallBacks*) {
  if (numValues < 0 || ((!keys || !values) && numValues > 0)) return nullptr;
  std::vector<CFTypeRef> k, v;
  // A key given twice keeps its last value.
  for (CFIndex i = 0; i < numValues; ++i) {
    size_t at = 0;
    while (at < k.size() && !CFEqual(k[at], keys[i])) ++at;
    if (at == k.size()) {
      k.push_back(keys[i]);
      v.push_back(values[i]);
    } else {
      v[at] = values[i];
    }
  }
  return new __CFDictionary(std::move(k), std::move(v));
}

CFIndex CFDictionaryGetCount(CFDictionaryRef d) {
  const auto* dict = as<__CFDictionary>(d, type::dictionary);
  return dict ? static_cast<CFIndex>(dict->keys.size()) : 0;
}

const void* CFDictionaryGetValue(CFDictionaryRef d, const void* key) {
  const auto* dict = as<__CFDictionary>(d, type::dictionary);
  if (!dict) return nullptr;
  for (size_t i = 0; i < dict->keys.size(); ++i)
    if (CFEqual(dict->keys[i], key)) return dict->values[i];
  return nullptr;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef d, const void** keys, const void** values) {
  const auto* dict = as<__CFDictionary>(d, type::dictionary);
  if (!dict) return;
  for (size_t i = 0; i < dict->keys.size(); ++i) {
    if (keys) keys[i] = dict->keys[i];
    if (values) values[i] = dict->values[i];
  }
}

CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  if (!valuePtr) return nullptr;
  switch (theType) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType: return new __CFNumber(false, *static_cast<const int32_t*>(valuePtr), 0);
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType: return new __CFNumber(false, *static_cast<const int64_t*>(valuePtr), 0);
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: return new __CFNumber(true, 0, *static_cast<const double*>(valuePtr));
    default: return nullptr;
  }
}

Boolean CFNumberGetValue(CFNumberRef n, CFNumberType theType, void* valuePtr) {
  const auto* number = as<__CFNumber>(n, type::number);
  if (!number || !valuePtr) return false;
  const double asReal = number->isFloat ? number->real : static_cast<double>(number->integer);
  switch (theType) {
    case kCFNumberSInt32Type:
    case kCFNumberIntType: {
      const int64_t whole = number->isFloat ? static_cast<int64_t>(number->real) : number->integer;
      *static_cast<int32_t*>(valuePtr) = static_cast<int32_t>(whole);
      return !number->isFloat && whole >= INT32_MIN && whole <= INT32_MAX;
    }
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType: {
      const bool fits = !number->isFloat || (std::isfinite(number->real) && std::fabs(number->real) < 9.2e18);
      *static_cast<int64_t*>(valuePtr) = number->isFloat ? (fits ? static_cast<int64_t>(number->real) : 0) : number->integer;
      return !number->isFloat;
    }
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType: *static_cast<double*>(valuePtr) = asReal; return true;
    default: return false;
  }
}

Boolean CFNumberIsFloatType(CFNumberRef n) {
  const auto* number = as<__CFNumber>(n, type::number);
  return number && number->isFloat;
}

Boolean CFBooleanGetValue(CFBooleanRef b) {
  const auto* boolean = as<__CFBoolean>(b, type::boolean);
  return boolean && boolean->value;
}

CFURLRef CFURLCreateWithString(CFAllocatorRef, CFStringRef URLString, CFURLRef baseURL) {
  // Only absolute addresses: the backend never resolves against a base.
  if (baseURL || !as<__CFString>(URLString, type::string)) return nullptr;
  return new __CFURL(URLString);
}

CFURLRef CFURLCopyAbsoluteURL(CFURLRef u) {
  if (!as<__CFURL>(u, type::url)) return nullptr;
  return static_cast<CFURLRef>(CFRetain(u));
}

CFStringRef CFURLGetString(CFURLRef u) {
  const auto* url = as<__CFURL>(u, type::url);
  return url ? url->string : nullptr;
}

long zel_double_live_objects(void) { return zel::doubles::alive.load(); }

long zel_double_over_releases(void) { return zel::doubles::overReleases.load(); }

}  // extern "C"
