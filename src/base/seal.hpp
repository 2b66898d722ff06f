#pragma once
// Sealed storage of secrets: a byte string sealed so that it opens again only
// with the key held for this user on this machine. The staff user store and
// the hidden secret settings are the only callers.
//
// A sealed string starts with a two-character tag:
//   "A1"  AES-256-GCM under the 32-byte key in master.key (written here);
//   "D1"  the Windows data-protection API (Windows builds only);
//   "X1"  an older XOR form keyed by the machine (opened, never written).
#include <array>
#include <string>
#include <string_view>

namespace qv {

// Associated data of "A1", entropy of "D1" and the tail of the machine key's
// input. Not a key: changing it makes every sealed string unreadable.
inline constexpr std::array<unsigned char, 26> VAULT_ENTROPY = {
    'Q', 'u', 'e', 'l', 'v', 'a', 'n', 'e', '-', 'v', 'a', 'u', 'l',
    't', '-', 'e', 'n', 't', 'r', 'o', 'p', 'y', '-', 'v', '0', '1'};

// `data` sealed ("A1" here, "D1" on Windows). Throws std::runtime_error when
// the key cannot be loaded or made, or the cipher fails.
std::string seal_secret(std::string_view data);

// The data inside a sealed string. Throws std::runtime_error: "unknown vault
// format" for an unknown tag or a string under two bytes, "DPAPI failed" when
// the Windows call fails (and on other systems for "D1"), and an
// authentication error for "A1" data that was altered, cut or sealed under
// another key.
std::string unseal_secret(std::string_view blob);

// The 32-byte key of master.key, loaded or made on first use and cached for
// the life of the process. Safe from many threads and processes at once: all
// end with the same key. A file of the wrong length is kept aside as
// master.key.bad-<local %Y%m%d-%H%M%S> (one security warning) and replaced.
std::string sealing_key();

// SHA-256 of "<host name>|<home folder>" followed by VAULT_ENTROPY.
std::string machine_bound_key();

// The key folder: QEL_KEY_DIR when set and not empty, else "Quelvane" inside
// XDG_CONFIG_HOME (when set and not empty) or inside ~/.config. Reads the
// environment only; makes nothing.
std::string key_folder();

// Tests: forget the cached key, as a new start of the program would.
void forget_sealing_key();

}  // namespace qv
