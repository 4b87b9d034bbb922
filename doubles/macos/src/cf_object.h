#pragma once
// The objects behind the double's CoreFoundation references: one base with
// a reference count, a type, and a mark it carries only while alive, so that
// a release of something not alive is counted rather than freeing it twice
// (under AddressSanitizer, looking at the mark of a freed object fails the
// run at once).

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>
#include <string>
#include <vector>
#include <cstdint>

namespace zel::doubles {

enum TypeID : CFTypeID { string = 1, array, dictionary, number, boolean, url, null, element, axValue, code, requirement };

struct CFObject {
  explicit CFObject(CFTypeID t, bool constant = false);
  virtual ~CFObject();
  CFObject(const CFObject&) = delete;
  CFObject& operator=(const CFObject&) = delete;
  // Same type, same contents.
  virtual bool equals(const CFObject& other) const { return this == &other; }

  const CFTypeID type;
  const bool constant;  // lives for the process; never counted or freed
  std::atomic<long> references{1};
  uint32_t mark;  // `aliveMark` from construction to destruction
};

inline constexpr uint32_t aliveMark = 0x2EA1CF0B;

// The object behind a reference, or null for one that is not alive.
const CFObject* objectOf(CFTypeRef ref);

// The object behind a reference as the type `id` stands for, or null for
// one of another type or not alive.
template <class T>
const T* as(CFTypeRef ref, CFTypeID id) {
  const CFObject* o = objectOf(ref);
  return o && o->type == id ? static_cast<const T*>(o) : nullptr;
}

// The texts of a list of strings (as a request names attributes), made once
// per list; null when it is not a list of strings.
const std::vector<std::string>* textsOf(CFArrayRef list);

}  // namespace zel::doubles
