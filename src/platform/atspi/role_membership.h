#pragma once
// Roles of a page part's objects told by membership. A role is no property a
// subtree call tells, and a call per object costs the browser twenty times
// what an object costs it in a call that lists many. So a new part is asked,
// once per bit of a role's number, for the objects below its root whose
// role has that bit set (a match rule on the roles): an object's role is
// the bits of the lists it is in, in as many calls as a role's number has
// bits whatever the part's size.

#include "platform/atspi/object_mirror.h"

#include <atspi/atspi-constants.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel::platform::atspi {

struct RoleMembership {
  // Bits of a role's number: every defined role fits.
  static constexpr unsigned bits = [] {
    unsigned n = 0;
    while ((1 << n) < ATSPI_ROLE_LAST_DEFINED) ++n;
    return n;
  }();

  // The role set of the `bit`th call, as a match rule's words: the roles
  // whose number has that bit.
  static std::vector<int32_t> rolesWithBit(unsigned bit) {
    std::vector<int32_t> words;
    for (int first = 0; first < ATSPI_ROLE_LAST_DEFINED; first += 32) {
      uint32_t word = 0;
      for (int r = first; r < first + 32 && r < ATSPI_ROLE_LAST_DEFINED; ++r)
        if ((static_cast<unsigned>(r) >> bit) & 1u) word |= 1u << (r - first);
      words.push_back(static_cast<int32_t>(word));
    }
    return words;
  }

  // The role of each of `objects` (paths of the root's own application)
  // from the `bits` lists, in order; a list is missing when its call was not
  // answered or its answer was cut, and then no role is told at all. An
  // object in no list is told none (it may have gone between the calls), and
  // so is anything listed that is not among `objects` or of another
  // application (a reference with a bus name).
  static std::unordered_map<std::string_view, uint32_t> roles(
      const std::vector<std::string>& objects, const std::vector<std::optional<std::vector<ChildReference>>>& lists) {
    std::unordered_map<std::string_view, uint32_t> out;
    if (lists.size() != bits) return out;
    for (const auto& list : lists)
      if (!list) return out;
    out.reserve(objects.size());
    for (const std::string& path : objects) out.emplace(path, 0);
    for (unsigned bit = 0; bit < bits; ++bit)
      for (const ChildReference& ref : *lists[bit])
        if (ref.busName.empty())
          if (auto it = out.find(ref.path); it != out.end()) it->second |= 1u << bit;
    std::erase_if(out, [](const auto& kv) {
      return kv.second == 0 || kv.second >= static_cast<uint32_t>(ATSPI_ROLE_LAST_DEFINED);
    });
    return out;
  }
};

}  // namespace zel::platform::atspi
