#pragma once
// An object's attributes ("tag", "class", "id", "xml-roles", ...), shared
// rather than copied. The same map stands in a read's answer, in what is kept
// of the object between reads, and in each later answer that takes the kept
// one rather than asking again: a first read of a long page kept a second
// copy of every object's map, and a part confirmed in rotation copied each of
// its objects' maps back. A map is never changed while shared: changing one
// copies it first, so no holder sees another's change. Safe to share between
// threads.

#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace zel::platform::atspi {

class Attributes {
 public:
  using Map = std::map<std::string, std::string>;

  Attributes() = default;
  // Not explicit: a map read from an answer is taken as it is.
  Attributes(Map map) : map_(map.empty() ? nullptr : std::make_shared<Map>(std::move(map))) {}
  Attributes(std::initializer_list<Map::value_type> pairs) : Attributes(Map(pairs)) {}

  const Map& map() const { return map_ ? *map_ : none(); }
  Map::const_iterator begin() const { return map().begin(); }
  Map::const_iterator end() const { return map().end(); }
  Map::const_iterator find(const std::string& key) const { return map().find(key); }
  bool contains(const std::string& key) const { return map().contains(key); }
  const std::string& at(const std::string& key) const {
    const auto it = find(key);
    if (it == end()) throw std::out_of_range("no attribute " + key);
    return it->second;
  }
  // The value of `key`, made empty when missing. A map another holder
  // shares is copied first.
  std::string& operator[](const std::string& key) {
    if (!map_) map_ = std::make_shared<Map>();
    else if (map_.use_count() > 1) map_ = std::make_shared<Map>(*map_);
    return (*map_)[key];
  }

  friend bool operator==(const Attributes& a, const Attributes& b) { return a.map_ == b.map_ || a.map() == b.map(); }

 private:
  static const Map& none() {
    static const Map empty;
    return empty;
  }
  // Mutable only while this is its one holder (`operator[]`).
  std::shared_ptr<Map> map_;
};

}  // namespace zel::platform::atspi
