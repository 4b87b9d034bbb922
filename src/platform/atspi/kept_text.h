#pragma once
// What an object's text was when it was last asked, where that can stand
// for a later read without asking again. Firefox keeps a page's text in each
// element's own text, one U+FFFC where a child is embedded, and tells it
// only object by object (`Text.GetText`): on a chat in front about two
// thirds of a read's calls. Two answers need not be asked again:
//
// - the object has no text at all (no Text interface: a frame, an
//   application): an object's interfaces do not change;
// - its text was only its children's marks, one per child (an article, a
//   section, a list): such a text changes only when a child comes or goes,
//   and the browser tells that by a children-changed event naming the
//   object, for text put beside the children too (measured in Firefox: a
//   text node added beside a turn's paragraphs). So the text
//   stands while every structure event since it was asked was heard, none
//   named the object, and the object tells the same child count.
//
//   But a text of marks alone is also what Firefox answers for a moment
//   whenever it does not have the text yet: it sends its pages' texts to
//   the process that answers only once some reader asks for one, and until
//   they come (some 50 ms on a small page) every object's text is its
//   marks, a paragraph's too. No event tells when they came. So such a text
//   stands only once asked again, at least `settle` after it was first
//   answered, and found the same.
//
// A text of anything else (a paragraph, a heading) is asked every time: a
// text edited in place comes with no event the agent may hear.
//
// Pure values; what is heard is the caller's to say.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zel::platform::atspi {

struct KeptText {
  using Time = std::chrono::steady_clock::time_point;
  enum class Kind : uint8_t {
    ask,      // nothing stands: the text is asked
    lacking,  // the object has no text
    marks,    // the text was its `marks` children's marks alone
  };
  Kind kind = Kind::ask;
  int32_t marks = 0;
  uint64_t heardFrom = 0;  // the structure events' mark taken before the text was asked
  Time since{};            // when these marks were first answered
  bool confirmed = false;  // answered the same again at least `settle` after `since`

  // The U+FFFC a toolkit puts in a parent's text where a child is embedded.
  static constexpr std::string_view mark = "\xEF\xBF\xBC";

  // What an answer leaves kept: `text` (absent when the object said it has
  // none) of an object of `childCount` children, asked `at`, after
  // `heardFrom`, where `before` was kept.
  static KeptText of(const std::optional<std::string>& text, int32_t childCount, uint64_t heardFrom, Time at,
                     const KeptText& before, std::chrono::duration<double> settle) {
    if (!text) return {Kind::lacking, 0, 0, {}, true};
    if (childCount <= 0 || text->size() != mark.size() * static_cast<size_t>(childCount)) return {};
    for (size_t i = 0; i < text->size(); i += mark.size())
      if (std::string_view(*text).substr(i, mark.size()) != mark) return {};
    if (before.kind != Kind::marks || before.marks != childCount || at < before.since)
      return {Kind::marks, childCount, heardFrom, at, false};
    return {Kind::marks, childCount, heardFrom, before.since, at - before.since >= settle};
  }

  // Whether the text stands without asking: `named` is whether a structure
  // event since `heardFrom` named the object or may have been missed, and
  // `childCount` what the object tells now (absent: not yet told).
  bool stands(bool named, std::optional<int32_t> childCount) const {
    if (kind == Kind::lacking) return true;
    return kind == Kind::marks && confirmed && !named && childCount == marks;
  }

  // The text it stands for (the object without text has none).
  std::optional<std::string> text() const {
    if (kind != Kind::marks) return std::nullopt;
    std::string out;
    out.reserve(mark.size() * static_cast<size_t>(marks));
    for (int32_t i = 0; i < marks; ++i) out += mark;
    return out;
  }

  friend bool operator==(const KeptText&, const KeptText&) = default;
};

}  // namespace zel::platform::atspi
