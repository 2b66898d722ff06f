#pragma once
// Start and stop of every account's services.
#include <functional>

namespace qv {

// Starts every account's campaign sender. Errors reach the caller.
void start_all_campaigns();

// Starts the engine of every account with auto_start_bot on, a saved session,
// the engine packages and Node.js; logs its own results.
void auto_start_engine();

// Stops every account's campaigns, tunnel, website and engine (errors ignored),
// then the engine bridge. Runs once per process; later calls do nothing.
void shutdown();
bool shutdown_done();

// The bridge's stop, installed when the bridge starts.
void set_bridge_stopper(std::function<void()> stop);

}  // namespace qv
