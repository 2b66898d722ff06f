// A window module stand-in whose load fails on a missing library, as a module
// does on a machine without Qt.
extern "C" int qv_fixture_gone_value();
extern "C" __attribute__((visibility("default"))) int quelvane_gui_entry(int, char**) {
  return qv_fixture_gone_value();
}
