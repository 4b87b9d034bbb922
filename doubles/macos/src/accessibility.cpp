// The double's accessibility calls. Every answer comes from the simulated
// desktop of the file named by ZEL_AX_DOUBLE_DESKTOP (watched for changes,
// its switches journalled to ZEL_AX_DOUBLE_JOURNAL), turned into the
// CoreFoundation values a Mac hands out, with the Mac's ownership rules:
// so the macOS backend over this double must read every desktop exactly as
// the simulated platform does.

#include <ApplicationServices/ApplicationServices.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cf_object.h"
#include "cf_text.h"
#include "double_desktop.h"
#include "zel_double.h"

using zel::doubles::CFObject;
using zel::doubles::objectOf;
namespace type = zel::doubles;
namespace platform = zel::platform;

struct __AXUIElement final : CFObject {
  __AXUIElement(platform::AXElement e, pid_t p) : CFObject(type::element), inner(std::move(e)), pid(p) {}
  bool equals(const CFObject& o) const override;
  const platform::AXElement inner;
  const pid_t pid;
};

struct __AXValue final : CFObject {
  __AXValue(AXValueType k, AXError e) : CFObject(type::axValue), kind(k), error(e) {}
  const AXValueType kind;
  const AXError error;
};

namespace {

platform::Accessibility* accessibility() {
  platform::Platform* d = zel::doubles::desktop();
  return d ? &d->accessibility() : nullptr;
}

const __AXUIElement* elementOf(AXUIElementRef ref) {
  const CFObject* o = objectOf(ref);
  return o && o->type == type::element ? static_cast<const __AXUIElement*>(o) : nullptr;
}

// A value as a Mac hands it out: a new reference for the caller.
CFTypeRef created(const platform::AXValue& v, pid_t pid) {
  using Kind = platform::AXValue::Kind;
  switch (v.kind) {
    case Kind::text: return zel::doubles::createString(v.text);
    case Kind::url: {
      CFStringRef s = zel::doubles::createString(v.text);
      CFURLRef url = CFURLCreateWithString(kCFAllocatorDefault, s, nullptr);
      CFRelease(s);
      return url;
    }
    case Kind::element: return new __AXUIElement(v.element, pid);
    case Kind::list: {
      std::vector<CFTypeRef> items;
      items.reserve(v.items.size());
      for (const auto& item : v.items) items.push_back(created(item, pid));
      CFArrayRef list = CFArrayCreate(kCFAllocatorDefault, items.data(), static_cast<CFIndex>(items.size()),
                                      &kCFTypeArrayCallBacks);
      for (CFTypeRef item : items) CFRelease(item);
      return list;
    }
    case Kind::integer: return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt64Type, &v.integer);
    case Kind::real: return CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &v.real);
    case Kind::boolean: return CFRetain(v.boolean ? kCFBooleanTrue : kCFBooleanFalse);
    case Kind::placeholder: return new __AXValue(kAXValueAXErrorType, static_cast<AXError>(v.integer));
    case Kind::other: break;
  }
  // Something callers do not read (a point, a range, attributed text).
  return new __AXValue(kAXValueCGPointType, kAXErrorSuccess);
}

// Items of a list that fit in the answer to one request. A Mac documents no
// such number: an application asked for a list of a million builds and
// sends it all, and the request gives up on the messaging timeout first.
// The double fails such a request at once with the error a Mac gives, so
// that a test of a long list does not wait.
constexpr size_t mostInOneAnswer = 100000;

bool tooLongForOneAnswer(const platform::AXValue& v) {
  return v.kind == platform::AXValue::Kind::list && v.items.size() > mostInOneAnswer;
}

// One request about an element that would cross to its application: what
// it is about, or why it cannot be made (`wellFormed`: its other arguments).
struct Request {
  const __AXUIElement* element = nullptr;
  platform::Accessibility* ax = nullptr;
  AXError error = kAXErrorSuccess;
};

Request request(AXUIElementRef element, bool wellFormed) {
  Request r;
  r.element = elementOf(element);
  if (!r.element || !wellFormed) {
    r.error = kAXErrorIllegalArgument;
    return r;
  }
  zel::doubles::countRequest();
  r.ax = accessibility();
  if (!r.ax || !r.element->inner) r.error = kAXErrorAPIDisabled;
  // An application that stopped answering is waited for, then given up on.
  else if (zel::doubles::waitedOut(r.element->pid)) r.error = kAXErrorCannotComplete;
  return r;
}

// One attribute of an element as the desktop answers it, or why it cannot be read.
struct OneRead {
  AXError error = kAXErrorSuccess;
  platform::AXValue value;
  pid_t pid = 0;
};

OneRead readOne(AXUIElementRef element, CFStringRef attribute, bool wellFormed) {
  const auto name = zel::doubles::textOf(attribute);
  const Request r = request(element, name && wellFormed);
  if (r.error != kAXErrorSuccess) return {r.error, {}, 0};
  platform::AXRead read = r.ax->attribute(r.element->inner, *name);
  return {read.error, std::move(read.value), r.element->pid};
}

}  // namespace

bool __AXUIElement::equals(const CFObject& o) const {
  if (o.type != type) return false;
  platform::Accessibility* ax = accessibility();
  return ax && ax->equal(inner, static_cast<const __AXUIElement&>(o).inner);
}

extern "C" {

Boolean AXIsProcessTrusted(void) {
  platform::Accessibility* ax = accessibility();
  return ax && ax->isTrusted();
}

CFTypeID AXUIElementGetTypeID(void) { return type::element; }
CFTypeID AXValueGetTypeID(void) { return type::axValue; }

AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
  platform::Accessibility* ax = accessibility();
  return new __AXUIElement(ax ? ax->application(pid) : nullptr, pid);
}

AXError AXUIElementGetPid(AXUIElementRef element, pid_t* pid) {
  const __AXUIElement* e = elementOf(element);
  if (!e || !pid) return kAXErrorIllegalArgument;
  *pid = e->pid;
  return kAXErrorSuccess;
}

AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds) {
  const __AXUIElement* e = elementOf(element);
  if (!e || timeoutInSeconds < 0) return kAXErrorIllegalArgument;
  zel::doubles::setMessagingTimeout(e->pid, timeoutInSeconds);
  return kAXErrorSuccess;
}

AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef* value) {
  const OneRead read = readOne(element, attribute, value != nullptr);
  if (read.error != kAXErrorSuccess) return read.error;
  if (tooLongForOneAnswer(read.value)) return kAXErrorCannotComplete;
  *value = created(read.value, read.pid);
  return kAXErrorSuccess;
}

AXError AXUIElementCopyMultipleAttributeValues(AXUIElementRef element, CFArrayRef attributes,
                                               AXCopyMultipleAttributeOptions options, CFArrayRef* values) {
  const std::vector<std::string>* names = zel::doubles::textsOf(attributes);
  const Request r = request(element, names && values);
  if (r.error != kAXErrorSuccess) return r.error;
  const platform::AXMultiRead read = r.ax->attributes(r.element->inner, *names, mostInOneAnswer + 1);
  if (read.error != kAXErrorSuccess) return read.error;
  if (std::any_of(read.values.begin(), read.values.end(), tooLongForOneAnswer)) return kAXErrorCannotComplete;
  std::vector<CFTypeRef> items;
  for (const auto& v : read.values) {
    if (v.kind == platform::AXValue::Kind::placeholder && (options & kAXCopyMultipleAttributeOptionStopOnError)) {
      for (CFTypeRef item : items) CFRelease(item);
      return static_cast<AXError>(v.integer);
    }
    // An attribute without a value leaves null in its slot; one that failed, its error.
    if (v.kind == platform::AXValue::Kind::placeholder && v.integer == kAXErrorNoValue) items.push_back(kCFNull);
    else items.push_back(created(v, r.element->pid));
  }
  *values = CFArrayCreate(kCFAllocatorDefault, items.data(), static_cast<CFIndex>(items.size()), &kCFTypeArrayCallBacks);
  for (CFTypeRef item : items) CFRelease(item);
  return kAXErrorSuccess;
}

AXError AXUIElementCopyAttributeValues(AXUIElementRef element, CFStringRef attribute, CFIndex index, CFIndex maxValues,
                                       CFArrayRef* values) {
  const auto name = zel::doubles::textOf(attribute);
  const Request r = request(element, name && values && index >= 0 && maxValues >= 0);
  if (r.error != kAXErrorSuccess) return r.error;
  // The list up to the last item asked for, not beyond it.
  const platform::AXMultiRead read =
      r.ax->attributes(r.element->inner, {*name}, static_cast<size_t>(index) + static_cast<size_t>(maxValues));
  if (read.error != kAXErrorSuccess) return read.error;
  const platform::AXValue& list = read.values.at(0);
  if (list.kind == platform::AXValue::Kind::placeholder) return static_cast<AXError>(list.integer);
  if (list.kind != platform::AXValue::Kind::list) return kAXErrorIllegalArgument;
  platform::AXValue part = platform::AXValue::ofList();
  for (size_t i = static_cast<size_t>(index); i < list.items.size(); ++i) part.items.push_back(list.items[i]);
  if (tooLongForOneAnswer(part)) return kAXErrorCannotComplete;
  *values = static_cast<CFArrayRef>(created(part, r.element->pid));
  return kAXErrorSuccess;
}

AXError AXUIElementGetAttributeValueCount(AXUIElementRef element, CFStringRef attribute, CFIndex* count) {
  const OneRead read = readOne(element, attribute, count != nullptr);
  if (read.error != kAXErrorSuccess) return read.error;
  if (read.value.kind != platform::AXValue::Kind::list) return kAXErrorIllegalArgument;
  *count = static_cast<CFIndex>(read.value.items.size());
  return kAXErrorSuccess;
}

AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute, CFTypeRef value) {
  const auto name = zel::doubles::textOf(attribute);
  const Request r = request(element, name && CFGetTypeID(value) == CFBooleanGetTypeID());
  if (r.error != kAXErrorSuccess) return r.error;
  r.ax->setBoolean(r.element->inner, *name, CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
  return kAXErrorSuccess;
}

AXValueType AXValueGetType(AXValueRef value) {
  const CFObject* o = objectOf(value);
  if (!o || o->type != type::axValue) return kAXValueIllegalType;
  return static_cast<const __AXValue*>(o)->kind;
}

Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr) {
  const CFObject* o = objectOf(value);
  if (!o || o->type != type::axValue || !valuePtr) return false;
  const auto* v = static_cast<const __AXValue*>(o);
  if (v->kind != theType || theType != kAXValueAXErrorType) return false;
  *static_cast<AXError*>(valuePtr) = v->error;
  return true;
}

uint64_t zel_double_requests(void) { return zel::doubles::requests(); }

void zel_double_reload(void) { zel::doubles::reload(); }

}  // extern "C"
