// zelvo-recorder-emulator: a recorder to run beside the client on this machine.
//   zelvo-recorder-emulator --port 9000 --user admin:admin --user guest:guest:1
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "emulator/EmulatorExtension.h"
#include "emulator/LiveRecorder.h"
#include "emulator/RecorderEmulator.h"
#include "emulator/ServiceAdvertiser.h"
#include "emulator/SetupRecorder.h"

using namespace zelvo::emulator;

namespace {

// Written only by the SIGINT and SIGTERM handlers installed near the end of main, and read by the
// main loop and the stop-reading flood. A handler may write a volatile std::sig_atomic_t, which is
// why the flag has that type.
volatile std::sig_atomic_t stopRequested = 0;

// Prints to stdout in both cases: after --help, where main then returns 0, and after a bad option,
// where main then returns 2.
void usage() {
  std::printf(
      "usage: zelvo-recorder-emulator [options]\n"
      "  --port N             port to listen on (default 9000; 0 picks a free one)\n"
      "  --address A          IPv4 address to listen on (default 127.0.0.1; with --advertise, every address)\n"
      "  --user NAME:PASSWORD[:MASK]\n"
      "                       a user (repeatable; default admin:admin with every permission)\n"
      "  --profiles LIST      client profiles served, e.g. 1,2,3 (1 live, 2 playback, 3 setup)\n"
      "  --video-in N --audio-in N --audio-out N --sensors N --alarms N\n"
      "                       channel counts announced in the sync reply\n"
      "  --description TEXT   the system description announced\n"
      "  --login-code N       answer every login with this code (3 unknown user, 4 bad password...)\n"
      "  --busy               answer every sync with \"all channels busy\"\n"
      "  --keep-alive SECONDS send a keep-alive to every logged-in client this often (1 to 86400)\n"
      "  --first-keep-alive SECONDS\n"
      "                       with --keep-alive, send the first one this long after the login, e.g. 0.2\n"
      "                       (0 to 86400; default: one period)\n"
      "  --events-per-second N\n"
      "                       once a client asks for video, report motion on each camera N times a\n"
      "                       second (1 to 1000)\n"
      "  --title-changes N    after each login, retitle the cameras N times in turn, as fast as the\n"
      "                       connection takes it (1 to 10000000)\n"
      "  --stop-reading       after each login, read nothing more from the client and send it\n"
      "                       keep-alives as fast as it takes them (a recorder that stopped reading)\n"
      "  --verbose            print every packet the client sends\n"
      "  --advertise NAME     announce the recorder on the local network (DNS-SD, Avahi)\n"
      "Live clients are served on the port, remote-setup clients on the port + 2.\n");
}

// A whole decimal number from min to max, and nothing after it.
bool parseNumber(const char* text, long min, long max, long& out) {
  // errno is cleared first so that an ERANGE here comes from this strtol call. end marks the first
  // unparsed character. So "12x" fails on *end, "" fails because end == text, and "70000" passes
  // strtol but fails a max of 65535.
  char* end = nullptr;
  errno = 0;
  long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end || value < min || value > max) return false;
  out = value;
  return true;
}

// Fits the uint8_t count fields: "255" gives 255 and "256" fails. On failure out keeps its old
// value.
bool parseCount(const char* text, uint8_t& out) {
  long value = 0;
  if (!parseNumber(text, 0, 255, value)) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

// Every option is parsed before anything starts, and the first bad one returns 2. Then the live
// emulator starts, the setup emulator starts on its port + 2, the advertiser starts if a name was
// given, and main idles until a signal. It returns 0 for --help and on a normal stop, and 1 when
// the live port cannot be opened.
int main(int argc, char** argv) {
  RecorderConfig config;
  bool usersGiven = false;
  bool verbose = false;
  bool stopReading = false;
  long keepAliveSeconds = 0;
  long eventsPerSecond = 0;
  long titleChanges = 0;
  long port = 9000;
  std::string address = "127.0.0.1";
  bool addressGiven = false;
  std::string advertiseName;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument and advances i so the loop does not read it again as an option. An
    // option at the very end exits with 2 straight away, without printing usage.
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", arg.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    bool ok = true;
    if (arg == "--port") {
      ok = parseNumber(value(), 0, 65535, port);
    } else if (arg == "--address") {
      address = value();
      addressGiven = true;
    } else if (arg == "--user") {
      std::string text = value();
      // The name ends at the first colon, so a name cannot hold one. colon > 0 rejects an empty
      // name.
      size_t colon = text.find(':');
      ok = colon != std::string::npos && colon > 0;
      if (ok) {
        // The first --user replaces the default user list; each later one is appended.
        if (!usersGiven) config.users.clear();
        usersGiven = true;
        User user{text.substr(0, colon), text.substr(colon + 1), 0xFFFFFFFF};
        // The last colon in the rest of the text splits off an optional mask. "guest:guest:1"
        // gives password "guest" and mask 1, and "a:b:c:7" gives password "b:c" and mask 7. So
        // whenever the rest holds a colon, the text after the last one must parse as a mask or the
        // option fails.
        size_t second = user.password.rfind(':');
        if (second != std::string::npos) {
          const char* mask = user.password.c_str() + second + 1;
          char* end = nullptr;
          errno = 0;
          // Base 0 accepts decimal, 0x hex and leading-zero octal, so "0x3" gives 3. strtoull
          // would quietly negate a leading minus, so '-' is refused separately, and anything above
          // 32 bits fails.
          unsigned long long value = std::strtoull(mask, &end, 0);
          ok = errno == 0 && end != mask && !*end && *mask != '-' && value <= 0xFFFFFFFFull;
          user.permissionMask = static_cast<uint32_t>(value);
          user.password.resize(second);
        }
        config.users.push_back(user);
      }
    } else if (arg == "--profiles") {
      // Replaces the list. "1,2,3" yields three entries, each with 1 and 0 in its other two
      // fields.
      config.profiles.clear();
      std::stringstream list(value());
      std::string item;
      uint8_t profile = 0;
      // Stops at the first item that is not 0 to 255. ok is then false and main returns 2.
      while (ok && std::getline(list, item, ',')) {
        ok = parseCount(item.c_str(), profile);
        config.profiles.push_back({profile, 1, 0});
      }
    } else if (arg == "--video-in") {
      ok = parseCount(value(), config.videoInCount);
    } else if (arg == "--audio-in") {
      ok = parseCount(value(), config.audioInCount);
    } else if (arg == "--audio-out") {
      ok = parseCount(value(), config.audioOutCount);
    } else if (arg == "--sensors") {
      ok = parseCount(value(), config.sensorCount);
    } else if (arg == "--alarms") {
      ok = parseCount(value(), config.alarmCount);
    } else if (arg == "--description") {
      config.systemDescription = value();
    } else if (arg == "--login-code") {
      // The value passes through a uint8_t because parseCount writes one.
      uint8_t code = 0;
      ok = parseCount(value(), code);
      config.loginCode = code;
    } else if (arg == "--busy") {
      config.fault = Fault::Busy;
    } else if (arg == "--keep-alive") {
      // Stays 0 when --keep-alive is absent; it reaches the config only after parsing.
      ok = parseNumber(value(), 1, 86400, keepAliveSeconds);
    } else if (arg == "--first-keep-alive") {
      const char* text = value();
      char* end = nullptr;
      errno = 0;
      // Fractions are allowed. "0.2" gives llround(200.0) = 200 ms, and "0.0004" rounds to 0 ms.
      const double seconds = std::strtod(text, &end);
      ok = errno == 0 && end != text && !*end && seconds >= 0 && seconds <= 86400;
      if (ok) config.firstKeepAlive = std::chrono::milliseconds(std::llround(seconds * 1000));
    } else if (arg == "--events-per-second") {
      ok = parseNumber(value(), 1, 1000, eventsPerSecond);
    } else if (arg == "--title-changes") {
      ok = parseNumber(value(), 1, 10000000, titleChanges);
    } else if (arg == "--advertise") {
      advertiseName = value();
      ok = !advertiseName.empty();
    } else if (arg == "--stop-reading") {
      stopReading = true;
    } else if (arg == "--verbose") {
      verbose = true;
    } else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "bad option: %s\n", arg.c_str());
      usage();
      return 2;
    }
  }

  // An announced recorder is reached at whatever address discovery hands out, so it
  // listens on every address unless told otherwise.
  if (!advertiseName.empty() && !addressGiven) address = "0.0.0.0";

  config.keepAliveInterval = std::chrono::seconds(keepAliveSeconds);
  LiveRecorderConfig liveConfig;
  // These casts cannot overflow an int, because parsing capped the values at 1000 and 10000000.
  liveConfig.eventsPerSecond = static_cast<int>(eventsPerSecond);
  liveConfig.titleChanges = static_cast<int>(titleChanges);
  setProgramLiveRecorderConfig(liveConfig);
  RecorderEmulator emulator(config);
  // Each registered extension is installed on the live emulator before it starts listening.
  for (const EmulatorExtension& extension : emulatorExtensions()) extension.install(emulator);
  emulator.addLoginHook([](Session& session) {
    std::printf("connection %d: logged in as %s\n", session.index(), session.userName().c_str());
    std::fflush(stdout);
  });
  if (stopReading) {
    // The connection's own thread runs this, and reads nothing while it does; the
    // client's end of the connection ends it.
    emulator.addLoginHook([](Session& session) {
      // The same 1024 empty-payload frames are joined into one buffer so that each sendRaw writes
      // a whole batch. sent grows by 1024 only when a batch succeeds, so the printed count is
      // always a multiple of 1024.
      Bytes flood;
      for (int i = 0; i < 1024; ++i) {
        const Bytes alive = framePacket(7, {});
        flood.insert(flood.end(), alive.begin(), alive.end());
      }
      long long sent = 0;
      while (!stopRequested && session.sendRaw(flood)) sent += 1024;
      std::printf("connection %d: ended after %lld keep-alives\n", session.index(), sent);
      std::fflush(stdout);
    });
  }
  // With --port 0 the system picks the port. From here on emulator.port(), not port, is the port
  // actually in use.
  if (!emulator.start(static_cast<uint16_t>(port), address)) {
    std::fprintf(stderr, "cannot listen on %s:%ld: %s\n", address.c_str(), port, std::strerror(errno));
    return 1;
  }
  std::printf("zelvo-recorder-emulator listening on %s:%u\n", address.c_str(), emulator.port());
  // A recorder serves its remote-setup screens on its port + 2.
  RecorderConfig setupConfig = config;
  // The setup emulator copies every other setting from the live one, users and faults included.
  setupConfig.keepAliveInterval = std::chrono::milliseconds(0);  // keep-alives go to live clients
  RecorderEmulator setupEmulator(setupConfig);
  installSetupRecorder(setupEmulator);
  // The check keeps port + 2 within uint16_t: 65533 + 2 = 65535, while 65534 would wrap around. It
  // uses the real port, so with --port 0 setup follows the chosen one. If setup fails, the live
  // emulator keeps serving.
  if (emulator.port() <= 65533 && setupEmulator.start(static_cast<uint16_t>(emulator.port() + 2), address))
    std::printf("remote setup listening on %s:%u\n", address.c_str(), setupEmulator.port());
  else
    std::fprintf(stderr, "no remote setup: cannot listen on port %u + 2\n", emulator.port());
  std::fflush(stdout);
  // Built even without --advertise, but started only when a name was given. It announces the live
  // port, and the camera count it passes is the video-in count.
  ServiceAdvertiser advertiser(advertiseName, emulator.port(), config.videoInCount);
  std::string advertiseError;
  if (!advertiseName.empty() && !advertiser.start(advertiseError))
    std::fprintf(stderr, "not advertised (no service discovery: %s); serving anyway\n", advertiseError.c_str());

  // Capture-less lambdas convert to the plain function pointers that std::signal takes.
  std::signal(SIGINT, [](int) { stopRequested = 1; });
  std::signal(SIGTERM, [](int) { stopRequested = 1; });
  // Counts packets already printed. received() returns everything logged so far, so only the
  // entries past this index are new.
  size_t printed = 0;
  // A signal is noticed within about 100 ms.
  while (!stopRequested) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!verbose) continue;
    std::vector<ReceivedPacket> packets = emulator.received();
    for (; printed < packets.size(); ++printed)
      std::printf("connection %d: type %u, %zu bytes\n", packets[printed].connection, packets[printed].type,
                  packets[printed].payload.size());
    std::fflush(stdout);
  }
  // Leaving main destroys the advertiser first, then setupEmulator, then emulator: the reverse of
  // their construction.
  return 0;
}
