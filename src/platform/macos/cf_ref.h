#pragma once
// One owner of a CoreFoundation reference: every Create/Copy result is
// adopted and released exactly once; a value only borrowed (a Get result, an
// item of a list) is retained when kept.

#include <CoreFoundation/CoreFoundation.h>

#include <utility>

namespace zel::platform::macos {

template <class Ref>
class CFRef {
 public:
  CFRef() = default;
  // A reference the caller owns already (from a Create or Copy call).
  static CFRef adopt(Ref ref) { return CFRef(ref); }
  // A reference only borrowed: retained for as long as this holds it.
  static CFRef retain(Ref ref) { return CFRef(ref ? static_cast<Ref>(CFRetain(ref)) : nullptr); }

  ~CFRef() { reset(); }
  CFRef(const CFRef& other) : ref_(other.ref_ ? static_cast<Ref>(CFRetain(other.ref_)) : nullptr) {}
  CFRef(CFRef&& other) noexcept : ref_(std::exchange(other.ref_, nullptr)) {}
  CFRef& operator=(CFRef other) noexcept {
    std::swap(ref_, other.ref_);
    return *this;
  }

  Ref get() const { return ref_; }
  explicit operator bool() const { return ref_ != nullptr; }
  // Where a Copy call writes the reference it hands over; what was held is
  // released first.
  Ref* out() {
    reset();
    return &ref_;
  }
  // For a Copy call typed as CFTypeRef*.
  CFTypeRef* outType() {
    reset();
    return reinterpret_cast<CFTypeRef*>(&ref_);
  }

 private:
  explicit CFRef(Ref ref) : ref_(ref) {}
  void reset() {
    if (ref_) CFRelease(ref_);
    ref_ = nullptr;
  }
  Ref ref_ = nullptr;
};

}  // namespace zel::platform::macos
