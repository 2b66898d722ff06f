#pragma once
// Media files of an account: one flat folder ("media" in the account's folder)
// holding pictures and voice notes, always referred to by bare file name.
//
// Every name from outside passes one rule (is_safe_media_name), so no name can
// point outside the folder; symbolic links inside the folder count as no file.
// New files get fresh names and are created exclusively: nothing is overwritten.
// The plain functions work on the current account's folder; the *_in forms take
// the folder explicitly.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace qv {

// Picture and voice-note extensions with their content types.
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 5> IMAGE_TYPES{{
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".gif", "image/gif"},
}};
inline constexpr std::array<std::pair<std::string_view, std::string_view>, 7> AUDIO_TYPES{{
    {".ogg", "audio/ogg"},
    {".oga", "audio/ogg"},
    {".opus", "audio/ogg"},
    {".webm", "audio/webm"},
    {".mp3", "audio/mpeg"},
    {".m4a", "audio/mp4"},
    {".wav", "audio/wav"},
}};

inline constexpr std::size_t MAX_MEDIA_NAME = 120;
inline constexpr std::uintmax_t MAX_PICTURE_BYTES = 5242880;  // 5 MiB, inclusive

bool is_image_ext(std::string_view ext);  // ext with its dot, lower case
bool is_audio_ext(std::string_view ext);
// The content type of a file name by its lower-cased extension;
// "application/octet-stream" for any other.
std::string_view media_content_type(std::string_view name);

// 1-120 characters of A-Z a-z 0-9 "_" "." "-", not beginning with ".".
bool is_safe_media_name(std::string_view name);

// The current account's media folder.
std::filesystem::path media_dir();

// The full path of `name` when it is a safe name and a regular file (not a link,
// not a folder) of that name is in the folder; "" otherwise. Never throws.
std::string media_path(std::string_view name);
std::string media_path_in(const std::filesystem::path& dir, std::string_view name);

// Writes `data` to a new file and returns its name:
// prefix "_" YYYYMMDDHHMMSS "_" 8 hex digits ext (ext lower-cased; ".bin" when it
// is neither a picture nor a voice-note type). Characters of `prefix` outside the
// safe set become "_" and it is cut so the name stays within 120 characters. The
// folder is made when missing. The file is created exclusively (a taken name is
// retried with new random digits, never overwritten) and is complete and flushed
// before the name is returned; a failed write leaves no file. Throws
// std::system_error when the folder or file cannot be made or written.
std::string save_media_bytes(std::string_view data, std::string_view ext, std::string_view prefix);
std::string save_media_bytes_in(const std::filesystem::path& dir, std::string_view data,
                                std::string_view ext, std::string_view prefix);

// Removes `name` when media_path finds it; failures are ignored.
void delete_media(std::string_view name);
void delete_media_in(const std::filesystem::path& dir, std::string_view name);

// Copying a picture from anywhere on disk into the media folder.
struct PictureImport {
  enum class Error { none, type, too_big, read };
  Error error = Error::none;
  std::string name;    // the new file's name when error is none
  std::string detail;  // the reason text for Error::read
};
// Checks the extension (a picture type, any letter case) before touching the
// file, then the size (at most MAX_PICTURE_BYTES), reads it and saves it with
// save_media_bytes. Only regular files are read. A failure of the final save
// throws, as save_media_bytes does.
PictureImport import_picture(const std::filesystem::path& path, std::string_view prefix);
PictureImport import_picture_in(const std::filesystem::path& dir, const std::filesystem::path& path,
                                std::string_view prefix);

}  // namespace qv
