#pragma once

#include <functional>

namespace billing {

// Runs `work` on the shared connection so that its writes stand or fall together: in a transaction
// of its own (committed at the end) when none is open, or under a savepoint of the caller's open
// transaction, which it never commits. A failure undoes the work's writes and propagates.
void executaAtomicamente(const std::function<void()>& work);

} // namespace billing
