/*
 * Seals and opens byte strings, each led by a two-character tag that tells unseal_secret which
 * routine can open the rest. The "A1" routines take their key from sealing_key, which looks in
 * memory first, then loads the key file, and makes a new key only when no usable one is there.
 * "X1" strings depend on machine_bound_key instead and never touch that file. Making a key happens
 * under two locks: a mutex between threads and a folder lock between programs. Failures to load a
 * key, seal or open are thrown.
 */
#include "base/seal.hpp"

#ifdef _WIN32
#include <wincrypt.h>
#include <windows.h>
#endif

#include <fcntl.h>
#include <openssl/evp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "base/clock.hpp"
#include "base/fileio.hpp"
#include "base/log.hpp"
#include "base/random.hpp"

namespace qv {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t KEY_LEN = 32, NONCE_LEN = 12, TAG_LEN = 16;

// An unset variable and an empty one both give "", so callers treat them alike.
std::string env_value(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// HOME wins over the account database, and a plain "~" is the last resort. The result feeds both
// the default key folder and machine_bound_key, so changing this order would also change the key
// that opens "X1" strings.
std::string home_folder() {
  std::string home = env_value("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "~";
}

// The error number is a parameter because some callers have it from a std::error_code, or choose
// it themselves, instead of reading errno.
[[noreturn]] void fail_errno(const std::string& what, const fs::path& path, int err) {
  throw std::runtime_error(what + " " + path.string() + ": " + std::strerror(err));
}

// The whole file; nullopt when it does not exist. Other errors are thrown so
// that an unreadable key is never mistaken for a missing one.
std::optional<std::string> read_key_file(const fs::path& path) {
  try {
    return read_whole_file(path);
  } catch (const std::system_error& e) {
    if (e.code() == std::errc::no_such_file_or_directory) return std::nullopt;
    fail_errno("cannot read key file", path, e.code().value());
  }
}

// The key folder and any missing parents, made private (0700).
void make_key_folder(const fs::path& dir) {
  std::error_code ec;
  create_private_dirs(dir, ec);
  if (ec) fail_errno("cannot make key folder", dir, ec.value());
}

// Holds an exclusive lock on the key folder so that two programs starting at
// once agree on one key.
class FolderLock {
 public:
  // The folder itself is opened and locked, so no separate lock file is left behind.
  explicit FolderLock(const fs::path& dir) {
    fd_ = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // flock waits until the other holder is done. A signal can end that wait early with EINTR, and
    // the call is then repeated.
    if (fd_ >= 0)
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
  }
  // Closing the descriptor also releases the lock, so no explicit unlock is needed.
  ~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor a second time.
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes a new key at `path` only if no file stands there; the key that ends
// up in the file either way.
std::string create_key(const fs::path& path) {
  // The candidate is drawn before it is known whether it will be used; it is dropped when a file
  // already stands at `path`.
  std::string key = random_bytes(KEY_LEN);
  try {
    if (write_file_if_absent(path, key, 0600)) return key;
  } catch (const std::system_error& e) {
    throw std::runtime_error("cannot write key file " + path.string() + ": " + e.code().message());
  }
  auto other = read_key_file(path);
  // Another writer came first, so its key is adopted if it has the full 32 bytes. Anything else is
  // reported as EEXIST and left in place.
  if (other && other->size() == KEY_LEN) return *other;
  fail_errno("cannot write key file", path, EEXIST);
}

// A key file of the wrong length still protects whatever was sealed under the
// key it once held; keep it aside instead of overwriting it.
void keep_bad_key(const fs::path& path, std::size_t size) {
  std::string stamp = format_datetime(now_local(), "%Y%m%d-%H%M%S");
  fs::path aside = path;
  // += lengthens the file name itself, where / would have named an entry inside a folder.
  aside += ".bad-" + stamp;
  // The stamp is only good to the second, so a name already taken gets "-2", then "-3", and no
  // earlier copy is overwritten.
  for (int i = 2; fs::exists(aside); ++i) {
    aside = path;
    aside += ".bad-" + stamp + "-" + std::to_string(i);
  }
  // Renaming also frees the name `path`, which create_key needs because it writes only where no
  // file stands.
  if (::rename(path.c_str(), aside.c_str()) != 0)
    fail_errno("cannot move the damaged key file", path, errno);
  add_log("security",
          "Key file " + path.string() + " had " + std::to_string(size) +
              " bytes instead of 32: kept as " + aside.string() + ", a new key was made",
          "warn");
}

std::string load_or_make_key() {
  const fs::path dir = key_folder();
  const fs::path path = dir / "master.key";
  auto bytes = read_key_file(path);
  // The first read takes no lock, so a normal start with a good key never waits. A missing or
  // wrong-sized file is judged again under the folder lock before anything is moved or made.
  if (!bytes || bytes->size() != KEY_LEN) {
    make_key_folder(dir);
    FolderLock guard(dir);
    bytes = read_key_file(path);  // another program may have made it meanwhile
    if (bytes && bytes->size() != KEY_LEN) {
      keep_bad_key(path, bytes->size());
      bytes.reset();
    }
    if (!bytes) bytes = create_key(path);
  }
  ::chmod(path.c_str(), 0600);  // a key made by hand may be wider; failure is harmless
  return *bytes;
}

// Taken for loading and forgetting the key; readers that find g_key set do not need it.
std::mutex g_key_mutex;
// Points to a string that is never changed once stored, so it can be copied without the mutex.
std::atomic<const std::string*> g_key{nullptr};

// p is null when the allocation fails. The users test it before their first cipher call, and
// freeing a null context does nothing.
struct CipherCtx {
  EVP_CIPHER_CTX* p = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(p); }
};

const unsigned char* u(std::string_view s) {
  return reinterpret_cast<const unsigned char*>(s.data());
}

// The layout is tag, 12-byte nonce, ciphertext, 16-byte authentication tag. GCM ciphertext is as
// long as its input, so 5 bytes of data give 2 + 12 + 5 + 16 = 35 bytes.
std::string seal_a1(std::string_view data) {
  const std::string key = sealing_key();
  // Each call needs a fresh nonce: using one twice under the same key breaks GCM. It also makes
  // two seals of the same data differ.
  std::string out = "A1" + random_bytes(NONCE_LEN);
  out.resize(2 + NONCE_LEN + data.size() + TAG_LEN);
  // Taken after the resize, which may move the buffer.
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  CipherCtx c;
  int len = 0, fin = 0;
  // The order matters: the nonce length is set before the nonce, the associated data (null output)
  // goes in before the text, and the authentication tag exists only after the final call. The
  // first failing step ends the chain.
  if (!c.p || EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) != 1 ||
      EVP_EncryptInit_ex(c.p, nullptr, nullptr, u(key), dst + 2) != 1 ||
      EVP_EncryptUpdate(c.p, nullptr, &len, VAULT_ENTROPY.data(), VAULT_ENTROPY.size()) != 1 ||
      EVP_EncryptUpdate(c.p, dst + 2 + NONCE_LEN, &len, u(data), static_cast<int>(data.size())) !=
          1 ||
      EVP_EncryptFinal_ex(c.p, dst + 2 + NONCE_LEN + len, &fin) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, TAG_LEN, dst + 2 + NONCE_LEN + data.size()) !=
          1)
    throw std::runtime_error("sealing failed");
  return out;
}

std::string unseal_a1(std::string_view blob) {
  const std::string key = sealing_key();
  // The minimum is 2 + 12 + 16 = 30 bytes, which is exactly what an empty string seals to.
  if (blob.size() < 2 + NONCE_LEN + TAG_LEN) throw std::runtime_error("sealed data too short");
  std::string_view nonce = blob.substr(2, NONCE_LEN);
  std::string_view body = blob.substr(2 + NONCE_LEN, blob.size() - 2 - NONCE_LEN - TAG_LEN);
  // A copy, because the control call takes a pointer to non-const data.
  std::string tag(blob.substr(blob.size() - TAG_LEN));
  std::string out(body.size(), '\0');
  auto* dst = reinterpret_cast<unsigned char*>(out.data());
  CipherCtx c;
  int len = 0, fin = 0;
  // Mirrors the steps of seal_a1, with the same associated data. The expected tag must be set
  // before the final call, which does the comparison; until that succeeds the bytes in `out` are
  // unverified, and a throw discards them.
  if (!c.p || EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, NONCE_LEN, nullptr) != 1 ||
      EVP_DecryptInit_ex(c.p, nullptr, nullptr, u(key), u(nonce)) != 1 ||
      EVP_DecryptUpdate(c.p, nullptr, &len, VAULT_ENTROPY.data(), VAULT_ENTROPY.size()) != 1 ||
      EVP_DecryptUpdate(c.p, dst, &len, u(body), static_cast<int>(body.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, TAG_LEN, tag.data()) != 1 ||
      EVP_DecryptFinal_ex(c.p, dst + len, &fin) != 1)
    throw std::runtime_error("sealed data failed authentication");
  return out;
}

// XOR undoes itself, so one pass opens the text. The 32-byte key repeats: byte 32 uses key[0]
// again.
std::string unseal_x1(std::string_view blob) {
  const std::string key = machine_bound_key();
  std::string out(blob.substr(2));
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<char>(out[i] ^ key[i % 32]);
  return out;
}

#ifdef _WIN32
// The Windows data-protection API for the signed-in user (no prompt).
std::string windows_dpapi(std::string_view data, bool protect) {
  // DATA_BLOB wants a writable pointer, so the bytes are copied into `buf`, which the caller must
  // keep alive until the API call is over.
  auto mk = [](std::string_view b, std::string& buf) {
    buf.assign(b);
    DATA_BLOB blob;
    blob.cbData = static_cast<DWORD>(buf.size());
    blob.pbData = reinterpret_cast<BYTE*>(buf.data());
    return blob;
  };
  std::string in_buf, ent_buf;
  DATA_BLOB in = mk(data, in_buf);
  DATA_BLOB ent = mk(
      std::string_view(reinterpret_cast<const char*>(VAULT_ENTROPY.data()), VAULT_ENTROPY.size()),
      ent_buf);
  DATA_BLOB out{0, nullptr};
  BOOL ok = protect ? CryptProtectData(&in, L"QEL", &ent, nullptr, nullptr, 1, &out)
                    : CryptUnprotectData(&in, nullptr, &ent, nullptr, nullptr, 1, &out);
  if (!ok) throw std::runtime_error("DPAPI failed");
  std::string result;
  // The system allocated out.pbData, so it is released with LocalFree even when the copy throws.
  try {
    result.assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  } catch (...) {
    LocalFree(out.pbData);
    throw;
  }
  LocalFree(out.pbData);
  return result;
}
#endif

}  // namespace

std::string key_folder() {
  std::string dir = env_value("QEL_KEY_DIR");
  // The override is used as it stands, without "Quelvane" added.
  if (!dir.empty()) return dir;
  std::string base = env_value("XDG_CONFIG_HOME");
  fs::path p = base.empty() ? fs::path(home_folder()) / ".config" : fs::path(base);
  return (p / "Quelvane").string();
}

std::string machine_bound_key() {
  // Zero-filled and passed one byte short, so the name is terminated even if it was cut. On
  // failure it becomes empty and the hashed input starts with "|".
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
  std::string input = std::string(host) + "|" + home_folder();
  input.append(reinterpret_cast<const char*>(VAULT_ENTROPY.data()), VAULT_ENTROPY.size());
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  if (EVP_Digest(input.data(), input.size(), digest, &len, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 failed");
  // SHA-256 sets len to 32, the length unseal_x1 relies on.
  return std::string(reinterpret_cast<const char*>(digest), len);
}

std::string sealing_key() {
  if (const std::string* k = g_key.load(std::memory_order_acquire)) return *k;
  std::lock_guard lk(g_key_mutex);
  // Another thread may have loaded the key while this one waited for the mutex.
  if (const std::string* k = g_key.load(std::memory_order_acquire)) return *k;
  // Published once and never freed: threads may still be reading it at exit.
  auto* key = new std::string(load_or_make_key());
  // The release store pairs with the acquire loads above, so a thread that sees the pointer also
  // sees the finished string. If loading throws, the pointer stays null and the next call tries
  // again.
  g_key.store(key, std::memory_order_release);
  return *key;
}

void forget_sealing_key() {
  std::lock_guard lk(g_key_mutex);
  g_key.store(nullptr, std::memory_order_release);  // the old one leaks: a reader may hold it
}

std::string seal_secret(std::string_view data) {
#ifdef _WIN32
  // The tag is added here and taken off again in unseal_secret, whereas the "A1" and "X1" routines
  // handle the whole string.
  return "D1" + windows_dpapi(data, true);
#else
  return seal_a1(data);
#endif
}

std::string unseal_secret(std::string_view blob) {
  std::string_view tag = blob.substr(0, blob.size() < 2 ? blob.size() : 2);
  if (blob.size() >= 2 && tag == "D1") {
#ifdef _WIN32
    return windows_dpapi(blob.substr(2), false);
#else
    throw std::runtime_error("DPAPI failed");
#endif
  }
  if (blob.size() >= 2 && tag == "A1") return unseal_a1(blob);
  if (blob.size() >= 2 && tag == "X1") return unseal_x1(blob);
  throw std::runtime_error("unknown vault format");
}

}  // namespace qv
