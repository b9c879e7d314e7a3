#include "fuzz/fuzz_cases.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "dbengine/engine.h"
#include "dbengine/os/file.h"
#include "dbengine/jet_database.h"
#include "dbengine/testing/memory_file.h"
#include "dbengine/testing/faulty_file.h"

namespace azl::jet {
namespace {

constexpr char kPath[] = "fuzz.mdb";
constexpr std::size_t kVersionOffset = 0x14;
constexpr std::size_t kTailWrites = 0;
constexpr std::size_t kTailFirstChoice = 1;
constexpr std::size_t kMaxWrites = 8;
constexpr std::size_t kTailFault = 1 + kMaxWrites;
constexpr std::size_t kDefaultWrites = 4;
constexpr std::uint8_t kKeepValue = 0x80;

struct SplitInput {
  std::vector<std::uint8_t> file;
  std::span<const std::uint8_t> tail;
};

SplitInput Split(std::span<const std::uint8_t> input) {
  const std::size_t page_size =
      input.size() > kVersionOffset && input[kVersionOffset] == 0x00 ? 2048 : 4096;
  const std::size_t whole = input.size() - input.size() % page_size;
  return {std::vector<std::uint8_t>(input.begin(), input.begin() + whole), input.subspan(whole)};
}

// A fuzzed header may ask for a password; giving one always lets such files
// open (a password given to a file without one is ignored).
OpenOptions Options() {
  OpenOptions options;
  options.password = "password";
  return options;
}

std::unique_ptr<JetDatabase> Open(std::unique_ptr<File> file, bool read_only) {
  auto state = DatabaseState::OpenFile(std::move(file), kPath, Options(), read_only);
  if (!state.ok()) {
    // Mapping the status is part of what is exercised.
    (void)ToEngineError(state.status(), kPath);
    return nullptr;
  }
  return std::make_unique<JetDatabase>(std::move(*state));
}

// Reads every table and field; damage confined to one table leaves the
// others to be read.
std::string ListEverything(Database& db) {
  std::vector<std::shared_ptr<TableDef>> tables;
  try {
    tables = db.TableDefs();
  } catch (const EngineError&) {
    return "";
  }
  for (const auto& table : tables) {
    try {
      const std::string& name = table->Name();
      // Every listed table must be found again under its own name.
      try {
        (void)db.FindTableDef(name)->Name();
      } catch (const EngineError& e) {
        if (e.number() == ErrorNumber::kItemNotFound) {
          return "listed table '" + name + "' is not found by its name";
        }
      }
      for (const auto& field : table->Fields()) {
        (void)field->Type();
        (void)field->Name();
        try {
          const Truth azl = field->AllowZeroLength();
          if (azl != kTrue && azl != kFalse) return "AllowZeroLength is not a truth value";
          (void)field->AllowZeroLengthStored();
        } catch (const EngineError&) {
        }
      }
      // Counting walks every row, bounded however the pages lie; damage is
      // an error of this table only.
      try {
        (void)table->CountEmptyValues();
      } catch (const EngineError&) {
      }
    } catch (const EngineError&) {
    }
  }
  return "";
}

std::string ListBytes(const std::vector<std::uint8_t>& bytes) {
  auto db = Open(std::make_unique<MemoryFile>(bytes), /*read_only=*/true);
  return db ? ListEverything(*db) : "";
}

struct Target {
  std::size_t table;  // in TableDefs() order
  std::size_t field;  // in Fields() order
  std::string table_name;
  std::string field_name;
};

// What a fresh open of bytes reads for the target's field, or why it reads
// nothing.
struct ReadBack {
  std::optional<Truth> value;
  std::string failure;
};

ReadBack ReadField(const std::vector<std::uint8_t>& bytes, const Target& target) {
  auto db = Open(std::make_unique<MemoryFile>(bytes), /*read_only=*/true);
  if (!db) return {std::nullopt, "the file no longer opens"};
  try {
    auto tables = db->TableDefs();
    if (target.table >= tables.size() || tables[target.table]->Name() != target.table_name) {
      return {std::nullopt, "table '" + target.table_name + "' moved or vanished"};
    }
    auto fields = tables[target.table]->Fields();
    if (target.field >= fields.size() || fields[target.field]->Name() != target.field_name) {
      return {std::nullopt, "field '" + target.field_name + "' moved or vanished"};
    }
    return {fields[target.field]->AllowZeroLength(), ""};
  } catch (const EngineError& e) {
    return {std::nullopt, "reading it back failed: " + e.text()};
  }
}

std::string Describe(const Target& t) { return "'" + t.table_name + "'.'" + t.field_name + "'"; }

}  // namespace

std::string ExerciseRead(std::span<const std::uint8_t> input) {
  return ListBytes(Split(input).file);
}

std::string ExerciseWrite(std::span<const std::uint8_t> input) {
  const SplitInput in = Split(input);
  const auto tail = [&](std::size_t i) -> std::optional<std::uint8_t> {
    if (i < in.tail.size()) return in.tail[i];
    return std::nullopt;
  };

  // The bytes live here, under the database, so they can be read back while
  // it is open; FaultyFile with no fault passes every write through.
  MemoryFile bytes(in.file);
  const std::uint8_t fault_byte = tail(kTailFault).value_or(0);
  const bool faulty = fault_byte != 0;
  const auto fault = (fault_byte & 1) != 0 ? FaultyFile::Fault::kFail : FaultyFile::Fault::kDrop;
  const std::size_t fault_at = faulty ? fault_byte / 2 : std::numeric_limits<std::size_t>::max();
  auto db = Open(std::make_unique<FaultyFile>(bytes, fault_at, fault), /*read_only=*/false);
  if (!db) return "";

  std::vector<Target> targets;
  std::vector<std::shared_ptr<Field>> fields;
  try {
    auto tables = db->TableDefs();
    for (std::size_t t = 0; t < tables.size(); ++t) {
      try {
        auto table_fields = tables[t]->Fields();
        for (std::size_t f = 0; f < table_fields.size(); ++f) {
          const FieldType type = table_fields[f]->Type();
          if (type != kTypeText && type != kTypeMemo) continue;
          targets.push_back({t, f, tables[t]->Name(), table_fields[f]->Name()});
          fields.push_back(table_fields[f]);
        }
      } catch (const EngineError&) {
      }
    }
  } catch (const EngineError&) {
    return "";
  }
  if (targets.empty()) return ListBytes(bytes.bytes());

  std::size_t writes = tail(kTailWrites).value_or(kDefaultWrites) % kMaxWrites;
  if (faulty) writes = std::min<std::size_t>(writes, 1);
  bool changed = false;  // a write has succeeded
  for (std::size_t i = 0; i < writes; ++i) {
    const std::uint8_t choice = tail(kTailFirstChoice + i).value_or(static_cast<std::uint8_t>(i));
    const std::size_t n = (choice & ~kKeepValue) % targets.size();
    const Target& target = targets[n];
    Field& field = *fields[n];
    Truth before;
    try {
      before = field.AllowZeroLength();
    } catch (const EngineError&) {
      continue;  // its table's properties are damaged; nothing to write over
    }
    const Truth value = (choice & kKeepValue) != 0 ? before : static_cast<Truth>(~before);
    bool written = true;
    try {
      field.SetAllowZeroLength(value);
    } catch (const EngineError&) {
      written = false;
    }

    if (!written || faulty) {
      // Whatever step failed or was lost, the file holds the old value or
      // the new. Until a write has succeeded, nothing this session did can
      // have spoiled what was readable before, so it must still read.
      const ReadBack back = ReadField(bytes.bytes(), target);
      if (!back.failure.empty() && !changed) {
        return "after a failed write of " + Describe(target) + ": " + back.failure;
      }
      if (back.value && *back.value != before && *back.value != value) {
        return "after a failed write " + Describe(target) + " reads neither old nor new value";
      }
      if (faulty) break;
      continue;
    }
    changed = true;
    try {
      if (field.AllowZeroLength() != value || !field.AllowZeroLengthStored()) {
        return "the handle does not read back the value written to " + Describe(target);
      }
    } catch (const EngineError& e) {
      return "the handle cannot read back " + Describe(target) + ": " + e.text();
    }
    const ReadBack back = ReadField(bytes.bytes(), target);
    if (!back.failure.empty()) return "after writing " + Describe(target) + ": " + back.failure;
    if (*back.value != value) {
      return "a fresh open does not read the value written to " + Describe(target);
    }
  }
  db.reset();
  return ListBytes(bytes.bytes());
}

}  // namespace azl::jet
