#pragma once
// The objects behind the double's CoreFoundation references: one base with
// a reference count and a type, registered while alive so that a release of
// something not alive is counted rather than freeing it twice.

#include <CoreFoundation/CoreFoundation.h>

#include <atomic>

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
};

// The object behind a reference, or null for one that is not alive.
const CFObject* objectOf(CFTypeRef ref);

}  // namespace zel::doubles
