// Where things are in a Jet 3 page and where they are in a Jet 4 / ACE page.
//
// Jet 3 (Access 95/97) and Jet 4 (Access 2000-2003; ACE 2007+ shares its
// layout) differ in page size, in the sizes of a few headers and descriptors
// and in how text is stored, but not in structure. Every parser takes its
// offsets from one of the two tables below instead of testing the version.
//
// Data page header (type 0x01):
//   OFFSET      SIZE  MEANING
//   0           1     0x01
//   1           1     0x01
//   2           2     free space
//   4           4     owner: TDEF page, or "LVAL" on long-value pages
//   -   / 8     4     Jet 4 only: unknown / long-value stamp
//   8   / 12    2     row count
//   10  / 14    2*n   row-offset table
//
// Table definition (concatenated TDEF pages), fixed part:
//   Jet 3 / Jet 4 offsets of: max columns 21/41, variable columns 23/43,
//   column count 25/45, logical index count 27/47, real index count 31/51,
//   owned-pages map 35/55, free-space map 39/59, first variable section 43/63.
//
// Column descriptor (18 / 25 bytes): type 0/0, column number 1/5,
//   variable index 3/7, flags 13/15, extra flags -/16, fixed offset 14/21,
//   length 16/23.
#ifndef AZLEDIT_DBENGINE_FORMAT_FORMAT_LAYOUT_H_
#define AZLEDIT_DBENGINE_FORMAT_FORMAT_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace azl::jet {

enum class JetVersion { kJet3, kJet4, kAce };

struct FormatLayout {
  JetVersion version;
  std::size_t page_size;

  // Page 0.
  std::size_t header_mask_length;  // masked bytes from offset 0x18
  std::size_t password_length;     // bytes at 0x42

  // Data pages.
  std::size_t data_row_count;   // offset of the u16 row count
  std::size_t data_row_table;   // offset of the row-offset table (= header size)

  // Table definitions.
  std::size_t tdef_max_columns;
  std::size_t tdef_var_columns;
  std::size_t tdef_column_count;
  std::size_t tdef_logical_index_count;
  std::size_t tdef_real_index_count;
  std::size_t tdef_owned_map;
  std::size_t tdef_free_map;
  std::size_t tdef_first_section;
  std::size_t real_index_entry_size;     // section 1
  std::size_t column_descriptor_size;    // section 2
  std::size_t name_length_size;          // sections 3 and 6: u8 or u16
  std::size_t real_index_block_size;     // section 4
  std::size_t logical_index_entry_size;  // section 5

  // Column descriptor fields.
  std::size_t col_type;
  std::size_t col_number;
  std::size_t col_var_index;
  std::size_t col_flags;
  std::size_t col_extra_flags;  // kNoOffset in Jet 3
  std::size_t col_fixed_offset;
  std::size_t col_length;

  // Rows: width of the column count, of V and of each variable offset.
  std::size_t row_count_size;
  std::size_t row_offset_size;
  bool row_jump_table;  // Jet 3's high-byte jump table

  bool text_is_ucs2;

  static constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);
};

inline constexpr FormatLayout kJet3Layout{
    JetVersion::kJet3, 2048,
    /*header_mask_length=*/126, /*password_length=*/20,
    /*data_row_count=*/8, /*data_row_table=*/10,
    /*tdef_max_columns=*/21,
    /*tdef_var_columns=*/23, /*tdef_column_count=*/25,
    /*tdef_logical_index_count=*/27, /*tdef_real_index_count=*/31,
    /*tdef_owned_map=*/35, /*tdef_free_map=*/39, /*tdef_first_section=*/43,
    /*real_index_entry_size=*/8, /*column_descriptor_size=*/18,
    /*name_length_size=*/1, /*real_index_block_size=*/39,
    /*logical_index_entry_size=*/20,
    /*col_type=*/0, /*col_number=*/1, /*col_var_index=*/3, /*col_flags=*/13,
    /*col_extra_flags=*/FormatLayout::kNoOffset, /*col_fixed_offset=*/14,
    /*col_length=*/16,
    /*row_count_size=*/1, /*row_offset_size=*/1, /*row_jump_table=*/true,
    /*text_is_ucs2=*/false};

inline constexpr FormatLayout kJet4Layout{
    JetVersion::kJet4, 4096,
    /*header_mask_length=*/128, /*password_length=*/40,
    /*data_row_count=*/12, /*data_row_table=*/14,
    /*tdef_max_columns=*/41,
    /*tdef_var_columns=*/43, /*tdef_column_count=*/45,
    /*tdef_logical_index_count=*/47, /*tdef_real_index_count=*/51,
    /*tdef_owned_map=*/55, /*tdef_free_map=*/59, /*tdef_first_section=*/63,
    /*real_index_entry_size=*/12, /*column_descriptor_size=*/25,
    /*name_length_size=*/2, /*real_index_block_size=*/52,
    /*logical_index_entry_size=*/28,
    /*col_type=*/0, /*col_number=*/5, /*col_var_index=*/7, /*col_flags=*/15,
    /*col_extra_flags=*/16, /*col_fixed_offset=*/21, /*col_length=*/23,
    /*row_count_size=*/2, /*row_offset_size=*/2, /*row_jump_table=*/false,
    /*text_is_ucs2=*/true};

// ACE shares Jet 4's layout; only the version differs.
inline constexpr FormatLayout kAceLayout = [] {
  FormatLayout l = kJet4Layout;
  l.version = JetVersion::kAce;
  return l;
}();

// Page-type bytes (byte 0 of every page; byte 1 is 0x01 on all but page 0).
inline constexpr std::uint8_t kPageHeader = 0x00;
inline constexpr std::uint8_t kPageData = 0x01;
inline constexpr std::uint8_t kPageTableDef = 0x02;
inline constexpr std::uint8_t kPageUsageBitmap = 0x05;

// The catalog's table definition is always on page 2.
inline constexpr std::uint32_t kCatalogTableDefPage = 2;

}  // namespace azl::jet

#endif  // AZLEDIT_DBENGINE_FORMAT_FORMAT_LAYOUT_H_
