// The codes a store connection reports for the failures it names itself. Plain constants, shared by the
// program, the Qt tools and the lean command-line lookup.
#pragma once

namespace store {

// The four codes the connect procedure maps to its own messages; every other code is shown with the
// engine's own text.
inline constexpr int kStoreNotFound = 5004;
inline constexpr int kStoreBusy = 6097;
inline constexpr int kBadLogin = 7078;
inline constexpr int kUserBlocked = 7113;

} // namespace store
