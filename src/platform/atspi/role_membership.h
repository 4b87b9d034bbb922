#pragma once
// Roles of a page part's objects told by membership. A role is no property a
// subtree call tells, and a call per object costs the browser twenty times
// what an object costs it in a call that lists many. So a new part is asked,
// once per bit of a code each role has, for the objects below its root whose
// role's code has that bit set (a match rule on the roles): an object's role
// is the code made of the lists it is in, in as many calls as a code has
// bits whatever the part's size.
//
// Each such call looks at every object below its root (about 2.4 µs each in
// Chromium: 130 ms for a list of 53,500), so the codes have few bits: the
// roles pages are made of have codes of their own, and every other role one
// code, whose objects are asked their role by a call each. What a call
// costs beyond that is the objects it lists, so the most frequent roles (a
// text, a paragraph, a section) have codes of one bit and are listed once.
//
// A page of many new parts asked one by one has the rest of its parts asked
// by a code fitted to the roles a sample of them had (`fittedTo`): a chat is
// made of a few roles, and each bit fewer is a call fewer a part. A role the
// fitted code leaves out is in no list, and its objects are asked their role
// by a call each: a code fitted wrongly costs calls, never a wrong role.

#include "platform/atspi/object_mirror.h"

#include <atspi/atspi-constants.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel::platform::atspi {

struct RoleMembership {
  // Bits of a code, and the code of every role not among `frequent`: its
  // objects are told no role (each is asked its own).
  static constexpr unsigned bits = 5;
  static constexpr uint32_t others = (1u << bits) - 1;

  // The roles pages are mostly made of, the most frequent first (Chromium
  // and Firefox, chat pages): they get the codes with the fewest bits.
  static constexpr std::array<AtspiRole, others - 1> frequent{
      ATSPI_ROLE_STATIC,     ATSPI_ROLE_PANEL,        ATSPI_ROLE_PARAGRAPH,    ATSPI_ROLE_SECTION,
      ATSPI_ROLE_LIST_ITEM,  ATSPI_ROLE_LINK,         ATSPI_ROLE_HEADING,      ATSPI_ROLE_PUSH_BUTTON,
      ATSPI_ROLE_LIST,       ATSPI_ROLE_TOOL_BAR,     ATSPI_ROLE_ARTICLE,      ATSPI_ROLE_TABLE_CELL,
      ATSPI_ROLE_TABLE_ROW,  ATSPI_ROLE_COLUMN_HEADER, ATSPI_ROLE_TABLE,       ATSPI_ROLE_IMAGE,
      ATSPI_ROLE_LANDMARK,   ATSPI_ROLE_ENTRY,        ATSPI_ROLE_BLOCK_QUOTE,  ATSPI_ROLE_MARK,
      ATSPI_ROLE_SEPARATOR,  ATSPI_ROLE_LABEL,        ATSPI_ROLE_FORM,         ATSPI_ROLE_DESCRIPTION_LIST,
      ATSPI_ROLE_TOGGLE_BUTTON, ATSPI_ROLE_CHECK_BOX, ATSPI_ROLE_HEADER,       ATSPI_ROLE_FOOTER,
      ATSPI_ROLE_DESCRIPTION_TERM, ATSPI_ROLE_DESCRIPTION_VALUE};
  static_assert(
      [] {
        for (size_t i = 0; i < frequent.size(); ++i)
          for (size_t j = 0; j < i; ++j)
            if (frequent[i] == frequent[j]) return false;
        return true;
      }(),
      "each role once: a role named twice would take two codes");

  // A code: how many bits (calls) it has, the code of each role (0: none,
  // its objects are in no list), and the role of each code (0: none).
  struct Codes {
    unsigned bits = RoleMembership::bits;
    std::array<uint32_t, ATSPI_ROLE_LAST_DEFINED> ofRole{};
    std::array<uint32_t, 1u << RoleMembership::bits> roleOf{};
  };
  // The codes of `bits` bits but 0 and those in `left`, fewest bits first.
  static std::vector<uint32_t> byWeight(unsigned bits, uint32_t left) {
    std::vector<uint32_t> out;
    for (uint32_t c = 1; c < (1u << bits); ++c)
      if (c != left) out.push_back(c);
    std::stable_sort(out.begin(), out.end(),
                     [](uint32_t a, uint32_t b) { return std::popcount(a) < std::popcount(b); });
    return out;
  }
  // The code a page is asked by when nothing is known of it: `frequent` get
  // codes of their own, every other role `others`.
  static const Codes& codes() {
    static const Codes table = [] {
      const auto weights = byWeight(bits, others);
      Codes t;
      for (uint32_t r = 1; r < ATSPI_ROLE_LAST_DEFINED; ++r) t.ofRole[r] = others;
      for (size_t k = 0; k < frequent.size(); ++k) {
        t.ofRole[frequent[k]] = weights[k];
        t.roleOf[weights[k]] = frequent[k];
      }
      return t;
    }();
    return table;
  }

  // A code of `bits` bits (at most `RoleMembership::bits`) for the roles
  // `ranked`, the most frequent first: they get the codes with the fewest
  // bits, and a role past the codes there are, or not ranked, gets none:
  // its objects are in no list, and each is asked its role by a call of its
  // own.
  // A bit no role had would make a call with no roles, which lists every
  // object: the code has no more bits than its roles need, and a code for
  // no role is the one for any page.
  static Codes fitted(const std::vector<uint32_t>& ranked, unsigned bits) {
    std::vector<uint32_t> roles;
    for (const uint32_t r : ranked)
      if (r != 0 && r < ATSPI_ROLE_LAST_DEFINED && std::find(roles.begin(), roles.end(), r) == roles.end())
        roles.push_back(r);
    if (roles.empty()) return codes();
    Codes t;
    t.bits = std::clamp(std::min(bits, static_cast<unsigned>(std::bit_width(roles.size()))), 1u,
                        RoleMembership::bits);
    const auto weights = byWeight(t.bits, 0);
    for (size_t k = 0; k < roles.size() && k < weights.size(); ++k) {
      t.ofRole[roles[k]] = weights[k];
      t.roleOf[weights[k]] = roles[k];
    }
    return t;
  }

  // The code for the rest of a page whose sample of `parts` parts had
  // `counts` objects of each role (0: told none, of a role not among
  // `frequent` or gone): the one of fewest calls all told, where a call of a
  // bit costs a part one call and each object of a role the code leaves out
  // costs `aloneCost` of one.
  static constexpr double aloneCost = 0.5;
  static Codes fittedTo(const std::map<uint32_t, size_t>& counts, size_t parts) {
    std::vector<std::pair<uint32_t, size_t>> byCount;
    size_t untold = 0;
    for (const auto& [role, n] : counts)
      if (role == 0) untold += n;
      else byCount.emplace_back(role, n);
    std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<uint32_t> ranked;
    for (const auto& [role, n] : byCount) ranked.push_back(role);
    unsigned best = RoleMembership::bits;
    double leastCost = -1;
    for (unsigned b = 1; b <= RoleMembership::bits; ++b) {
      size_t left = untold;
      for (size_t k = (1u << b) - 1; k < byCount.size(); ++k) left += byCount[k].second;
      const double cost = double(b) * double(parts) + aloneCost * double(left);
      if (leastCost < 0 || cost < leastCost) {
        leastCost = cost;
        best = b;
      }
    }
    return fitted(ranked, best);
  }

  // The role set of the `bit`th call of `code`, as a match rule's words: the
  // roles whose code has that bit.
  static std::vector<int32_t> rolesWithBit(unsigned bit, const Codes& code = codes()) {
    std::vector<int32_t> words;
    for (int first = 0; first < ATSPI_ROLE_LAST_DEFINED; first += 32) {
      uint32_t word = 0;
      for (int r = first; r < first + 32 && r < ATSPI_ROLE_LAST_DEFINED; ++r)
        if ((code.ofRole[r] >> bit) & 1u) word |= 1u << (r - first);
      words.push_back(static_cast<int32_t>(word));
    }
    return words;
  }

  // The role of each of `objects` (paths of the root's own application)
  // from the lists of `code`'s bits, in order; a list is missing when its
  // call was not answered or its answer was cut, and then no role is told at
  // all. An object in no list is told none (it may have gone between the
  // calls, or its role has no code), nor one whose code is no role's (in
  // every list of the fixed code: a role not among `frequent`), and so is
  // anything listed that is not among `objects` or of another application (a
  // reference with a bus name).
  static std::unordered_map<std::string_view, uint32_t> roles(
      const std::vector<std::string>& objects, const std::vector<std::optional<std::vector<ChildReference>>>& lists,
      const Codes& code = codes()) {
    std::unordered_map<std::string_view, uint32_t> out;
    if (lists.size() != code.bits) return out;
    for (const auto& list : lists)
      if (!list) return out;
    out.reserve(objects.size());
    for (const std::string& path : objects) out.emplace(path, 0);
    for (unsigned bit = 0; bit < code.bits; ++bit)
      for (const ChildReference& ref : *lists[bit])
        if (ref.busName.empty())
          if (auto it = out.find(ref.path); it != out.end()) it->second |= 1u << bit;
    for (auto& [path, c] : out) c = code.roleOf[c];
    std::erase_if(out, [](const auto& kv) { return kv.second == 0; });
    return out;
  }

  // Where a list of a bit goes on once an answer of `answered` objects came:
  // each call lists at most `chunk`, and a call that listed that many is
  // followed by one from the part (a child of the list asked, `partOf` its
  // objects' and its own) that the last object listed is in, which lists
  // that part and the parts after it. Done when the answer was shorter. A
  // last object of no part told or of another application, or in the part
  // the answer came from (more of the bit's roles in one part than a chunk:
  // no headway), fails the list.
  enum class Goes { done, on, failed };
  static Goes next(const std::vector<ChildReference>& listed, size_t answered, size_t chunk,
                   const std::unordered_map<std::string, std::string>& partOf, const std::string* from,
                   const std::string*& onFrom) {
    if (answered < chunk) return Goes::done;
    if (listed.empty() || !listed.back().busName.empty()) return Goes::failed;
    const auto it = partOf.find(listed.back().path);
    if (it == partOf.end() || (from && *from == it->second)) return Goes::failed;
    onFrom = &it->second;
    return Goes::on;
  }
};

}  // namespace zel::platform::atspi
