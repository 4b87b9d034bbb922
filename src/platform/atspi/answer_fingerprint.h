#pragma once
// What a subtree call told of a page part, as one number: the same answer,
// the same number. A part asked again that tells the number its kept answer
// was made of stands as kept, none of it made again. The fields go into one
// buffer, each after its length, and the buffer is hashed once; 64 bits, so
// two different answers of one part pass for the same about once in 2^64.

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace zel::platform::atspi {

class AnswerFingerprint {
 public:
  void add(std::string_view field) {
    add(static_cast<int64_t>(field.size()));
    bytes_.append(field);
  }
  void add(int64_t number) {
    char raw[sizeof number];
    std::memcpy(raw, &number, sizeof number);
    bytes_.append(raw, sizeof raw);
  }
  // Never 0, which stands for none.
  uint64_t value() const {
    const uint64_t h = std::hash<std::string_view>{}(bytes_);
    return h == 0 ? 1 : h;
  }

 private:
  std::string bytes_;
};

}  // namespace zel::platform::atspi
