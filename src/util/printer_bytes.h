// The printer's control bytes and escape sequences: written by the report's printer set-up and
// headers, read back by the report viewer (below both, so that neither links the other).
#pragma once

#include <cstdint>
#include <string_view>

namespace qorv::util {

// Control bytes of the printer stream.
inline constexpr std::uint8_t kPrinterEsc = 27;
inline constexpr std::uint8_t kPrinterCr = 13;
inline constexpr std::uint8_t kPrinterLf = 10;
inline constexpr std::uint8_t kPrinterFf = 12;
inline constexpr std::uint8_t kPrinterDc1 = 17;

// The command byte after ESC; for ESC "%" the byte after that.
inline constexpr std::uint8_t kLoadStart = '$';   // ESC "$": start loading user-defined characters
inline constexpr std::uint8_t kModeSelect = '2';  // ESC "2": print mode
inline constexpr std::uint8_t kGraphEnd = '-';    // ESC "-": closes the mode line of a graph report
inline constexpr std::uint8_t kListEnd = '=';     // ESC "=": closes the mode line of a listing
inline constexpr std::uint8_t kPercent = '%';
inline constexpr std::uint8_t kCharacterHeader = 'A';  // ESC "%" "A": one character definition
inline constexpr std::uint8_t kSpacing = '9';          // ESC "%" "9" and a spacing byte

namespace detail {
inline constexpr char kLoadStartBytes[] = {kPrinterEsc, kLoadStart};
inline constexpr char kCharacterHeaderBytes[] = {kPrinterEsc, kPercent, kCharacterHeader};
inline constexpr char kModeSelectBytes[] = {kPrinterEsc, kModeSelect};
inline constexpr char kGraphEndBytes[] = {kPrinterEsc, kGraphEnd};
inline constexpr char kListEndBytes[] = {kPrinterEsc, kListEnd};
inline constexpr char kGraphSpacingBytes[] = {kPrinterEsc, kPercent, kSpacing, kPrinterCr};
inline constexpr char kListSpacingBytes[] = {kPrinterEsc, kPercent, kSpacing, kPrinterDc1};
}  // namespace detail

// The sequences as the report writes them.
inline constexpr std::string_view kLoadStartSequence{detail::kLoadStartBytes, 2};
inline constexpr std::string_view kCharacterHeaderSequence{detail::kCharacterHeaderBytes, 3};
inline constexpr std::string_view kModeSelectSequence{detail::kModeSelectBytes, 2};
inline constexpr std::string_view kGraphEndSequence{detail::kGraphEndBytes, 2};
inline constexpr std::string_view kListEndSequence{detail::kListEndBytes, 2};
// The line spacing sequences: CR for the graph lines, DC1 for the listings (the report header
// starts with the latter, the frame rule with the former).
inline constexpr std::string_view kGraphSpacing{detail::kGraphSpacingBytes, 4};
inline constexpr std::string_view kListSpacing{detail::kListSpacingBytes, 4};

}  // namespace qorv::util
