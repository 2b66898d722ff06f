#pragma once
// QV_NO_COVERAGE leaves a function out of the fuzz build's coverage: the scans
// that run over every byte of a document's text and every key of its maps, as
// they are written and read back after each step. Their comparison callbacks
// took a tenth of the store's fuzz targets' time and taught the fuzzer nothing;
// the branches that act on what they find stay counted. Never inlined there, or
// its body would be counted in its caller; other builds are left as they are.
#if defined(QV_FUZZ_BUILD) && defined(__clang__)
#define QV_NO_COVERAGE __attribute__((no_sanitize("coverage"), noinline))
#else
#define QV_NO_COVERAGE
#endif
