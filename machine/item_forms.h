#pragma once

// The forms in which the request tool writes the texts it takes from the machine, as
// tests of a text: the reader's record checks hold a loaded record against them.

#include <string>

/// One form: a test of a text's UTF-8, and the form in words, as a doubt names it
/// ("not six pairs of upper-case hexadecimal digits joined by hyphens").
struct ItemForm {
  bool (*matches)(const std::string& utf8);
  const char* text;
};

/// "%d-%d-%d": three 32-bit signed decimals joined by hyphens.
bool IsProcessorSerial(const std::string& text);
/// "%02X-%02X-%02X-%02X-%02X-%02X".
bool IsAdapterAddress(const std::string& text);
/// "%d" of a nonzero 32-bit value.
bool IsVolumeSerial(const std::string& text);
/// "D.DD UNIT Total Physical Memory, D.DD UNIT Avail. Physical Memory", each size as
/// "%1.2f %s" writes a 32-bit byte count with the unit its size chose.
bool IsMemoryLine(const std::string& text);
/// "%s, v%d.%d.%d%s%s": Windows 95/98, Windows NT/2000 or Linux, the version and a
/// service-pack text of at most 127 characters (on Linux the system's name).
bool IsOsLine(const std::string& text);
/// "TYPE Processor, FAMILY Family, Model N, Stepping N", N from 0 to 15.
bool IsProcessorLine(const std::string& text);

inline constexpr ItemForm kProcessorSerialForm{&IsProcessorSerial, "three signed decimal numbers joined by hyphens"};
inline constexpr ItemForm kAdapterAddressForm{&IsAdapterAddress,
                                              "six pairs of upper-case hexadecimal digits joined by hyphens"};
inline constexpr ItemForm kVolumeSerialForm{&IsVolumeSerial, "a nonzero signed decimal number of 32 bits"};
inline constexpr ItemForm kMemoryLineForm{&IsMemoryLine, "the memory line"};
inline constexpr ItemForm kOsLineForm{&IsOsLine, "an operating-system line"};
inline constexpr ItemForm kProcessorLineForm{&IsProcessorLine, "the processor line"};
