#pragma once

#include <QString>

// Power cuts for the tests, at the granularity the disk promises: what a file held when it was last
// synced survives, nothing written after that does. Across processes: each sync of a file keeps a
// copy of it beside it ("<file>.durable", taken under a lock of the folder, in the order the syncs
// happen), and a cut puts every file of a folder back to its copy, or removes it if it never had
// one. Processes that wrote are killed first (kill -9), as the power takes them.
namespace power_cut {

// From now on every file SQLite opens in this process goes through a layer that keeps those copies.
void install();

// Everything in `folder` counts as synced now: the state a cut goes back to, until the next sync.
void settle(const QString& folder);

// The files of `folder` as a power cut leaves them.
void cut(const QString& folder);

} // namespace power_cut
