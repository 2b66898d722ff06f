#pragma once
// The offline voice component: the speech package (when missing) and the speech
// model of the current account's size, downloaded once into models/whisper-<size>.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace qv {

// Progress of an install: a whole percentage (-1: none known) and a short text.
using InstallProgress = std::function<void(int pct, const std::string& text)>;
// True once the install should stop.
using InstallCancelled = std::function<bool()>;
// nullopt: done; else the error text.
using InstallOutcome = std::optional<std::string>;

// Fetches the speech package into the plug-in folder (the package installer's
// job). Until one is set, a missing package fails the install.
void set_voice_package_installer(std::function<InstallOutcome(const InstallProgress&)> fn);

// The model source the owner configures: a JSON file with the address and
// SHA-256 digest of each model file (see the README).
std::filesystem::path voice_model_source_file();

// Downloads the files of model `size` into `output_dir` after the list the speech
// package carries: each into a ".part" file, checked against its digest, then
// renamed; "model.bin" comes last. Plain http only to loopback.
InstallOutcome download_model(const std::string& size, const std::filesystem::path& output_dir,
                              const InstallProgress& report = {},
                              const InstallCancelled& cancelled = {});

// The install job's body for the component "voice".
InstallOutcome _install_voice(const InstallProgress& report, const InstallCancelled& cancelled);

}  // namespace qv
