/*
 * Publishes the emulator as a DNS-SD service through Avahi, whose client and entry-group callbacks
 * run from a threaded poll. start makes the poll and a client, then starts the poll. The client
 * reaching its running state calls publish, which fills the entry group and commits it. A name
 * clash renames the service and publishes again. A client failure drops the group and rebuilds the
 * client a second later through a timeout on the same poll. The client, group and timeout pointers
 * are shared by these callbacks.
 */
#include "emulator/ServiceAdvertiser.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <cstdio>

namespace zelvo::emulator {

namespace {

constexpr char ServiceType[] = "_ostrel-dvr._tcp";

// Each trampoline casts userdata back to the advertiser that was registered with the client, group
// or timeout.
void clientCallback(AvahiClient* client, AvahiClientState state, void* userdata) {
  static_cast<ServiceAdvertiser*>(userdata)->clientChanged(client, state);
}

void groupCallback(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
  static_cast<ServiceAdvertiser*>(userdata)->groupChanged(group, state);
}

void remakeCallback(AvahiTimeout*, void* userdata) { static_cast<ServiceAdvertiser*>(userdata)->remakeClient(); }

}  // namespace

ServiceAdvertiser::ServiceAdvertiser(std::string name, uint16_t port, int cameraCount)
    : name_(std::move(name)), port_(port), cameraCount_(cameraCount) {}

// The poll is stopped first so that no callback runs while the things it drives are freed. The
// timeout and client belong to the poll, so they go before it.
ServiceAdvertiser::~ServiceAdvertiser() {
  if (poll_) avahi_threaded_poll_stop(poll_);
  if (remake_) avahi_threaded_poll_get(poll_)->timeout_free(remake_);
  if (client_) avahi_client_free(client_);  // frees the group too
  if (poll_) avahi_threaded_poll_free(poll_);
}

// On the first step that fails it returns false with error set. Whatever was already made stays
// for the destructor to free.
bool ServiceAdvertiser::start(std::string& error) {
  poll_ = avahi_threaded_poll_new();
  if (!poll_) {
    error = "cannot make an event loop for Avahi";
    return false;
  }
  int code = 0;
  // The poll runs only after this, so the client's first callbacks need no lock.
  // Without a daemon the client waits for one instead of failing.
  client_ = avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientCallback, this, &code);
  if (!client_) {
    error = avahi_strerror(code);
    return false;
  }
  if (avahi_threaded_poll_start(poll_) < 0) {
    error = "cannot start Avahi's event loop";
    return false;
  }
  return true;
}

void ServiceAdvertiser::clientChanged(AvahiClient* client, int state) {
  if (state == AVAHI_CLIENT_S_RUNNING) {
    publish(client);
  } else if (state == AVAHI_CLIENT_S_COLLISION || state == AVAHI_CLIENT_S_REGISTERING) {
    // The group's entries are withdrawn while the host name is contested or being registered; a
    // later running state calls publish, which fills the emptied group again.
    if (group_) avahi_entry_group_reset(group_);
  } else if (state == AVAHI_CLIENT_CONNECTING) {
    // No daemon (yet, or any more): what it held of ours went with it, and the
    // announcement is made afresh once it runs.
    dropGroup();
    std::fprintf(stderr, "service discovery: waiting for the Avahi daemon\n");
    std::fflush(stderr);
  } else if (state == AVAHI_CLIENT_FAILURE) {
    std::fprintf(stderr, "service discovery: %s; trying again\n", avahi_strerror(avahi_client_errno(client)));
    std::fflush(stderr);
    dropGroup();
    // Not from inside its own callback: the client is made again a little later.
    if (client == client_) scheduleRemake();
  }
}

void ServiceAdvertiser::dropGroup() {
  if (group_) avahi_entry_group_free(group_);
  group_ = nullptr;
}

// Only one remake is ever pending. when is set to now plus 1000 ms.
void ServiceAdvertiser::scheduleRemake() {
  if (remake_) return;
  timeval when{};
  avahi_elapse_time(&when, 1000, 0);
  remake_ = avahi_threaded_poll_get(poll_)->timeout_new(avahi_threaded_poll_get(poll_), &when, remakeCallback, this);
}

// This runs from the fired timeout on the poll's thread. It frees that timeout and the old client
// with its group before making a new client.
void ServiceAdvertiser::remakeClient() {
  avahi_threaded_poll_get(poll_)->timeout_free(remake_);
  remake_ = nullptr;
  dropGroup();
  if (client_) avahi_client_free(client_);
  client_ = nullptr;
  int code = 0;
  // Its first state comes from inside avahi_client_new, before client_ is set.
  AvahiClient* client =
      avahi_client_new(avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, clientCallback, this, &code);
  // On failure it schedules itself again, so attempts repeat about once a second until a client is
  // made.
  if (!client) {
    std::fprintf(stderr, "service discovery: %s; trying again\n", avahi_strerror(code));
    std::fflush(stderr);
    scheduleRemake();
    return;
  }
  client_ = client;
}

// The group is made once per client. The service is added only while the group is empty, so a
// second running notification does not add it twice.
void ServiceAdvertiser::publish(AvahiClient* client) {
  if (!group_) group_ = avahi_entry_group_new(client, groupCallback, this);
  if (!group_) {
    std::fprintf(stderr, "service discovery: %s\n", avahi_strerror(avahi_client_errno(client)));
    std::fflush(stderr);
    return;
  }
  if (!avahi_entry_group_is_empty(group_)) return;
  // The TXT record carries the camera count, for example "v=16" when cameraCount_ is 16.
  const std::string txt = "v=" + std::to_string(cameraCount_);
  int code = avahi_entry_group_add_service(group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                           static_cast<AvahiPublishFlags>(0), name_.c_str(), ServiceType, nullptr,
                                           nullptr, port_, txt.c_str(), nullptr);
  // A clash found at add time takes the same renaming path as one the group reports later.
  if (code == AVAHI_ERR_COLLISION) {
    groupChanged(group_, AVAHI_ENTRY_GROUP_COLLISION);
    return;
  }
  // code ends up holding the add's error or else the commit's, whichever failed, for the message.
  if (code < 0 || (code = avahi_entry_group_commit(group_)) < 0) {
    std::fprintf(stderr, "service discovery: cannot publish %s: %s\n", name_.c_str(), avahi_strerror(code));
    std::fflush(stderr);
  }
}

void ServiceAdvertiser::groupChanged(AvahiEntryGroup* group, int state) {
  if (state == AVAHI_ENTRY_GROUP_ESTABLISHED) {
    std::printf("advertised as %s (%s, port %u, v=%d)\n", name_.c_str(), ServiceType, port_, cameraCount_);
    std::fflush(stdout);
  } else if (state == AVAHI_ENTRY_GROUP_COLLISION) {
    // The alternative name replaces name_, so every later publish and message uses it. The group
    // is then reset and published again, which repeats on each further clash.
    char* alternative = avahi_alternative_service_name(name_.c_str());
    std::fprintf(stderr, "service discovery: %s is taken, trying %s\n", name_.c_str(), alternative);
    std::fflush(stderr);
    name_ = alternative;
    avahi_free(alternative);
    avahi_entry_group_reset(group);
    publish(avahi_entry_group_get_client(group));
  } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
    std::fprintf(stderr, "service discovery: %s\n",
                 avahi_strerror(avahi_client_errno(avahi_entry_group_get_client(group))));
    std::fflush(stderr);
  }
}

}  // namespace zelvo::emulator
