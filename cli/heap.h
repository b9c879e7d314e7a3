// How azl's heap treats the large arrays a run over a big table makes.
#ifndef AZLEDIT_CLI_HEAP_H_
#define AZLEDIT_CLI_HEAP_H_

namespace azl::cli {

// A change over 100,000 rows makes and drops arrays of several megabytes
// one after another (a tree's entries, a plan's pages). By default the C
// library maps each from the kernel and hands it back when freed, so every
// page of the next one is faulted in afresh (a tenth of such a run's time);
// kept in the heap instead, freed memory serves the next array. azl runs
// one command and exits, so nothing is held for long. Does nothing where
// the C library has no such settings.
void KeepFreedMemoryForReuse();

}  // namespace azl::cli

#endif  // AZLEDIT_CLI_HEAP_H_
