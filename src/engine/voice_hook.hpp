#pragma once
// Voice notes for the bridge: the transcriber it calls and where the speech
// worker finds Node.js.
namespace qv {

// Installs the bridge's voice transcriber (VOICE over a copy of the request's
// account settings) and the speech worker's locator.
void install_voice_hooks();

}  // namespace qv
