/*
 * Maps a font family to the free face listed for it in a fixed table of five pairs, by exact,
 * case-sensitive comparison; any other family yields null.
 */
#include "windows/design/design.h"

#include <utility>

namespace azl::design {

const char* StandInFamily(std::string_view family) {
  static constexpr std::pair<std::string_view, const char*> kStandIns[] = {
      {"Arial", "Liberation Sans"},
      {"MS Sans Serif", "Liberation Sans"},
      {"Courier New", "Liberation Mono"},
      {"Small Fonts", "DejaVu Sans"},
      {"Comic Sans MS", "Comic Neue"},
  };
  for (const auto& [wanted, standIn] : kStandIns) {
    if (family == wanted) return standIn;
  }
  return nullptr;
}

}  // namespace azl::design
