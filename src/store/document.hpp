#pragma once
// The limits every account document keeps, shared by its repair, load and
// saved text.
namespace qv::store {

// Deeper documents are refused at load: copying and writing them would need
// more stack than a thread has. Real documents nest a handful of levels.
constexpr int kMaxDepth = 512;

}  // namespace qv::store
