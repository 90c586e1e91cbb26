// The ping run: what the ping dialog's worker thread does, without any window. It sends `count`
// echo requests to `host` one after another and hands each line of its report to `emit`:
//   "Pinging HOST [ADDRESS] with 32 bytes of data:", then per request
//   "Reply[I] from: ADDRESS: bytes=32 time=Tms TTL=N" or "Request Timed Out" (no reply within a
//   second), socket failures as "CALL - ping_error: ERRNO (reason)", "Host not found: HOST" for a
//   name that does not resolve; always an empty line last (the end notice).
// After a reply it waits a second before the next request. `stop` is watched at every wait: once
// requested, the run ends within moments with the end notice. The lines are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace tp::platform {
class StopEvent;
}

namespace tp::engine {

void run_ping(const std::string& host, int count, const platform::StopEvent& stop,
              const std::function<void(const std::string&)>& emit);

// The next sequence number of the process (1, 2, ...; shared by all runs, wrapping at 2^16).
uint16_t next_ping_sequence();

// The identifier of the calling thread's requests: the low 16 bits of its thread id.
uint16_t ping_identifier();

// The send-time clock: milliseconds of the monotonic clock, modulo 2^32.
uint32_t ping_tick_ms();

} // namespace tp::engine
