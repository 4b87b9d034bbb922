#pragma once
// The replies of applications, read in place from the message sd-bus
// received: each value once, in order, nothing built on the way but what is
// kept. A reply of another shape than the one asked for reads as nothing;
// texts are cut at `limits.busText`, lists at their caps.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/atspi/bus.h"
#include "platform/atspi/object_mirror.h"

namespace zel::platform::atspi {

// The properties of an object the backend asks for, from an a{sv}: each
// entry once, in whatever order the answer gives them; one of another type
// is left out.
struct ObjectProperties {
  std::optional<std::string> name, description;
  std::optional<int32_t> childCount;
  std::optional<std::map<std::string, std::string>> attributes;
};

// The same with its texts as views into the message (valid while it is),
// cut as `ObjectProperties`' are: what only looks at the texts copies none.
struct PropertyViews {
  std::optional<std::string_view> name, description;
  std::optional<int32_t> childCount;
  std::optional<std::map<std::string, std::string>> attributes;
};

struct ReplyReader {
  // Where a listed child lives: a child in another process (an
  // out-of-process frame) keeps that process's name; one of the application
  // `busName` itself, an empty one.
  static ChildReference reference(const char* name, const char* path, const std::string& busName);
  // The next "(so)" of the array the message stands in, into `out`: 1 when
  // read, 0 at the array's end, negative when malformed.
  static int nextReference(sd_bus_message* m, const std::string& busName, ChildReference& out);

  // "u"
  static std::optional<uint32_t> word(sd_bus_message* m);
  // "s"
  static std::optional<std::string> string(sd_bus_message* m);
  // "v" holding an s
  static std::optional<std::string> boxedString(sd_bus_message* m);
  // "v" holding an i
  static std::optional<int32_t> boxedInteger(sd_bus_message* m);
  // "a{ss}", at most `limits.busAttributes` entries
  static std::optional<std::map<std::string, std::string>> stringMap(sd_bus_message* m);
  // "a(so)", a child list: at most `limits.busListItems`; a child of the
  // application `busName` itself has an empty bus name
  static std::optional<std::vector<ChildReference>> references(sd_bus_message* m, const std::string& busName);
  // "a{sv}"
  static std::optional<ObjectProperties> properties(sd_bus_message* m);
  // "a(ua(so))", a relation set: the targets of the relations of `type`, at
  // most `limits.busListItems`, named as in a child list
  static std::optional<std::vector<ChildReference>> related(sd_bus_message* m, uint32_t type,
                                                            const std::string& busName);
  // "au"
  static std::optional<std::vector<uint32_t>> words(sd_bus_message* m);
  // "a((so)a{sv})", a subtree in pre-order: `each` is told every entry in
  // turn. False when the reply has another shape or more than `most`
  // entries, or `each` said false.
  using TreeEntry = std::function<bool(const char* busName, const char* path, PropertyViews&& properties)>;
  static bool subtree(sd_bus_message* m, size_t most, const TreeEntry& each);
};

}  // namespace zel::platform::atspi
