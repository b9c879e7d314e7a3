// What the fuzz targets do with one input, shared with the regression test
// (dbengine/fuzz_regression_test.cpp) so a saved input replays exactly.
//
// An input is a database file followed by a short tail:
//
//   [ whole pages ][ tail: fewer bytes than one page ]
//
// The page size comes from the version byte (0x14: 0x00 is Jet 3 with 2048
// bytes, anything else 4096). The pages are the file; the tail never reaches
// the engine and only steers the writes of ExerciseWrite. Cutting the input
// this way keeps nearly every mutation a file the engine will try to read
// and write, where a partial last page would stop every write at once.
//
// Both functions must return normally for any input: an EngineError is a
// clean outcome and is caught inside. A crash, a sanitizer report, any other
// exception or a returned violation is a finding.
#ifndef AZLEDIT_FUZZ_FUZZ_CASES_H_
#define AZLEDIT_FUZZ_FUZZ_CASES_H_

#include <cstdint>
#include <span>
#include <string>

namespace azl::jet {

// Opens the file read-only and reads everything the public interface offers:
// every table, its lookup by name, every field's type, name and
// AllowZeroLength. Returns a violated invariant, or "" when there is none.
std::string ExerciseRead(std::span<const std::uint8_t> input);

// Opens the file for writing over an in-memory copy and changes the
// AllowZeroLength of a few text and memo fields:
//
//   tail[0]        number of writes (mod 8); no tail: 4
//   tail[1 + i]    write i: the field (mod the count of text and memo
//                  fields, in listing order); bit 7 set writes the value the
//                  field already has instead of flipping it. No byte: i.
//   tail[9]        if present and non-zero, the file fails (odd) or silently
//                  drops (even) every page write from number tail[9] / 2 on,
//                  and only the first change is made.
//
// Invariants: after a write reports success, the same handle and a fresh
// open of the resulting bytes both read the value written; after a write
// that failed or lost a page write, a fresh open reads the old value or the
// new one (and, if no write succeeded before it, reads at all).
// Finally the resulting bytes are opened and read like ExerciseRead.
std::string ExerciseWrite(std::span<const std::uint8_t> input);

}  // namespace azl::jet

#endif  // AZLEDIT_FUZZ_FUZZ_CASES_H_
