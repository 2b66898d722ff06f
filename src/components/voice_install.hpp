#pragma once
// The offline voice component: the speech package (when missing) and the speech
// model of the current account's size, downloaded once into models/whisper-<size>.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "components/components.hpp"

namespace qv {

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
InstallOutcome install_voice_component(const InstallProgress& report,
                                       const InstallCancelled& cancelled);

// Puts the above and the presence check (package and model on disk) into the jobs.
void register_voice_component();

}  // namespace qv
