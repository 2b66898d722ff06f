// A library that the tests leave out of reach: the module beside it needs it.
extern "C" __attribute__((visibility("default"))) int qv_fixture_gone_value() { return 7; }
