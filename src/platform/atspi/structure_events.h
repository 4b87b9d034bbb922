#pragma once
// Which objects had children added or removed: AT-SPI's children-changed
// event, whose only data is the object, an index and the child added or
// removed; and which were made active or inactive (the state-changed event
// of that one state: the object, the state's name and a flag; a pop-up's
// frame shown or gone). Neither carries text; name and text changes are
// never asked for (they would bring every window's text, private ones
// included), so the bus hands this connection nothing else of the kind. A page part kept whole by
// an earlier read (`part_memo.h`) is asked again as soon as anything in it
// gains or loses a child, and no question need be asked to learn that it
// did not.
//
// The event's body is not read: its sender and object path say all that is
// used. Events are taken on the connection's own thread (a filter), so they
// are heard whether or not anybody runs a main loop.
//
// Safe from any thread.

#include <gio/gio.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zel::platform::atspi {

class Bus;

class StructureEvents {
 public:
  explicit StructureEvents(const Bus& bus);
  ~StructureEvents();
  StructureEvents(const StructureEvents&) = delete;
  StructureEvents& operator=(const StructureEvents&) = delete;

  // Listens on the accessibility bus as it is now: asks applications for
  // the event and the bus for those events alone, once per connection (a bus
  // started again is listened to anew).
  void listen();

  // The number of the last event heard: taken before asking for something,
  // it lets `since` say what changed while it was asked.
  uint64_t mark() const;

  struct Heard {
    // The objects (`ObjectMirror::key`) whose children or active state changed.
    std::vector<std::string> keys;
    // False when some events may have been missed: not listening all along,
    // or more came than are kept. Then nothing may be trusted unchanged.
    bool whole = false;
    uint64_t upTo = 0;  // the mark the answer runs to
  };
  // What was heard after `mark`.
  Heard since(uint64_t mark) const;

  struct State;

 private:
  const Bus& bus_;
  std::shared_ptr<State> state_;
};

}  // namespace zel::platform::atspi
