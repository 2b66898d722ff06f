// The GUI tests' own start: everything the toolkit reads at start-up is set
// before the application object exists.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QStyleFactory>
#include <filesystem>
#include <string>

#include "base/paths.hpp"
#include "text/languages.hpp"

// Runs the GUI tests in one process, offscreen and with fixed style, locale and language, then
// deletes its runtime directory and returns their result.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // The process id keeps parallel runs apart: process 4242 uses qvtest-gui-runtime-4242.
  std::string runtime =
      (std::filesystem::temp_directory_path() / ("qvtest-gui-runtime-" + std::to_string(getpid())))
          .string();
  std::filesystem::create_directories(runtime);
  // Replaces the umask's mode with 0700, which Qt expects here.
  std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  setenv("LANG", "C.UTF-8", 1);
  QApplication::setStyle(QStyleFactory::create("Fusion"));
  QApplication app(argc, argv);
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  qv::set_current_lang("en");
  ::testing::InitGoogleTest(&argc, argv);
  int rc = RUN_ALL_TESTS();
  std::error_code ec;
  // Through ec a failed removal cannot throw and lose rc.
  std::filesystem::remove_all(runtime, ec);
  return rc;
}
