#include "platform/atspi/structure_events.h"

#include <cstring>
#include <optional>

#include "base/limits.h"
#include "platform/atspi/bus.h"
#include "platform/atspi/object_mirror.h"

namespace zel::platform::atspi {

namespace {

constexpr const char* eventInterface = "org.a11y.atspi.Event.Object";
constexpr const char* eventMember = "ChildrenChanged";
// A window or a pop-up's frame made active or inactive: the state-changed
// event of that one state (the bus hands this connection no other).
constexpr const char* activeMember = "StateChanged";

}  // namespace

struct StructureEvents::State {
  void hear(const char* busName, const char* path) {
    std::string key = ObjectMirror::key(busName, path);
    std::lock_guard g(lock);
    events.emplace_back(++last, std::move(key));
    // Beyond the limit the oldest go, and a read that had not yet taken them
    // trusts nothing it kept.
    while (events.size() > limits.structureEvents) {
      lost = events.front().first;
      events.pop_front();
    }
  }

  std::mutex lock;  // guards the members below; nothing is called under it
  uint64_t last = 0;   // the number of the last event heard
  uint64_t lost = 0;   // events up to this number may have been dropped
  std::deque<std::pair<uint64_t, std::string>> events;  // in the order heard
  GDBusConnection* connection = nullptr;  // listened to; a reference of ours
  guint filter = 0;
  uint64_t generation = 0;  // of the bus, as `connection` was made
  // The mark from which nothing was missed on `connection`; none while not listening.
  std::optional<uint64_t> listeningFrom;
};

namespace {

// On the connection's own thread, for every message it receives: a
// children-changed or active-state event is noted by its sender and path and
// goes no further.
GDBusMessage* takeEvent(GDBusConnection*, GDBusMessage* message, gboolean incoming, gpointer data) {
  if (!incoming || g_dbus_message_get_message_type(message) != G_DBUS_MESSAGE_TYPE_SIGNAL) return message;
  const char* interface = g_dbus_message_get_interface(message);
  const char* member = g_dbus_message_get_member(message);
  if (!interface || !member || std::strcmp(interface, eventInterface) != 0 ||
      (std::strcmp(member, eventMember) != 0 && std::strcmp(member, activeMember) != 0))
    return message;
  const char* sender = g_dbus_message_get_sender(message);
  const char* path = g_dbus_message_get_path(message);
  if (sender && path) (*static_cast<std::shared_ptr<StructureEvents::State>*>(data))->hear(sender, path);
  g_object_unref(message);
  return nullptr;
}

void releaseState(gpointer data) { delete static_cast<std::shared_ptr<StructureEvents::State>*>(data); }

bool callOk(GDBusConnection* c, const char* destination, const char* path, const char* interface, const char* method,
            GVariant* arguments) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(c, destination, path, interface, method, arguments, nullptr,
                                                G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, &error);
  if (!reply) {
    g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

}  // namespace

StructureEvents::StructureEvents(const Bus& bus) : bus_(bus), state_(std::make_shared<State>()) {}

StructureEvents::~StructureEvents() {
  GDBusConnection* c = nullptr;
  guint filter = 0;
  {
    std::lock_guard g(state_->lock);
    std::swap(c, state_->connection);
    std::swap(filter, state_->filter);
  }
  if (!c) return;
  // The filter's own reference to the state goes when the connection is
  // done with it, which may be after this.
  g_dbus_connection_remove_filter(c, filter);
  g_object_unref(c);
}

void StructureEvents::listen() {
  uint64_t generation = 0;
  GDBusConnection* c = bus_.connectionNow(generation);
  {
    std::lock_guard g(state_->lock);
    const bool current = state_->connection == c && state_->generation == generation && state_->listeningFrom;
    if (current || g_dbus_connection_is_closed(c)) {
      g_object_unref(c);
      return;
    }
  }
  // The filter first, so that no event the applications send once asked
  // for them is missed; then the bus's rules, which hand this connection
  // children-changed and active-state events and no other; then the
  // applications are asked to send them (they send only events somebody
  // registered for).
  const uint64_t from = mark();
  const guint filter =
      g_dbus_connection_add_filter(c, &takeEvent, new std::shared_ptr<State>(state_), &releaseState);
  const std::string rule =
      std::string("type='signal',interface='") + eventInterface + "',member='" + eventMember + "'";
  const std::string activeRule =
      std::string("type='signal',interface='") + eventInterface + "',member='" + activeMember + "',arg0='active'";
  const char* noProperties[] = {nullptr};
  const auto match = [&](const std::string& r) {
    return callOk(c, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "AddMatch",
                  g_variant_new("(s)", r.c_str()));
  };
  const auto registerFor = [&](const char* event) {
    return callOk(c, "org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                  "RegisterEvent", g_variant_new("(s^ass)", event, noProperties, ""));
  };
  const bool ok = match(rule) && match(activeRule) && registerFor("object:children-changed") &&
                  registerFor("object:state-changed:active");
  GDBusConnection* old = nullptr;
  guint oldFilter = 0;
  {
    std::lock_guard g(state_->lock);
    old = state_->connection;
    oldFilter = state_->filter;
    state_->connection = c;
    state_->filter = filter;
    state_->generation = generation;
    if (ok) state_->listeningFrom = from;
    else state_->listeningFrom.reset();
  }
  if (old) {
    g_dbus_connection_remove_filter(old, oldFilter);
    g_object_unref(old);
  }
}

uint64_t StructureEvents::mark() const {
  std::lock_guard g(state_->lock);
  return state_->last;
}

StructureEvents::Heard StructureEvents::since(uint64_t mark) const {
  Heard out;
  GDBusConnection* c = nullptr;
  {
    std::lock_guard g(state_->lock);
    out.upTo = state_->last;
    out.whole = state_->listeningFrom && *state_->listeningFrom <= mark && state_->lost <= mark;
    if (state_->connection) c = g_object_ref(state_->connection);
    for (auto it = state_->events.rbegin(); it != state_->events.rend() && it->first > mark; ++it)
      out.keys.push_back(it->second);
  }
  // A connection that closed heard nothing since.
  if (!c || g_dbus_connection_is_closed(c)) out.whole = false;
  if (c) g_object_unref(c);
  return out;
}

}  // namespace zel::platform::atspi
