#pragma once

// Two stand-in requests for the intake's tests: binary bytes that hold what a
// careless decoder would change (NUL, CR LF, '=', a line "From ", bytes past 0x7F),
// told apart from other attachments by their first eight bytes, as the reader
// tells a real request by its decoding.

#include <string>
#include <string_view>
#include <vector>

#include "intake/intake.h"

namespace intaketest {

inline const std::string kMagic("\x9e\x54\x56\x00\x52\x51\x0d\x0a", 8);
inline const std::string kRequest1(
    "\x9e\x54\x56\x00\x52\x51\x0d\x0a\x00\xff\x0d\x0a\x3d\x46\x72\x6f\x6d\x20\x80\x81\x20\x09\xc8\xc9\xca\xcb"
    "\xcc\xcd\xce\xcf\xd0\xd1\xd2\xd3\xd4\xd5\xd6\xd7\xd8\xd9\xda\xdb\xdc\xdd\xde\xdf\xe0\xe1\xe2\xe3\xe4\xe5",
    52);
inline const std::string kRequest2(
    "\x9e\x54\x56\x00\x52\x51\x0d\x0a\x73\x65\x63\x6f\x6e\x64\x00\x01\x02\x0a\x0a\x2d\x2d\x6e\x6f\x74\x2d\x61"
    "\x2d\x62\x6f\x75\x6e\x64\x61\x72\x79\x0d\x0a\xf0\xf1\xf2\xf3\xf4\xf5\xf6\xf7\xf8\xf9\xfa\xfb\xfc\xfd\xfe\xff",
    53);
// The two in base64, wrapped as mailers wrap it.
inline constexpr std::string_view kRequest1Base64 =
    "nlRWAFJRDQoA/w0KPUZyb20ggIEgCcjJysvMzc7P0NHS\n09TV1tfY2drb3N3e3+Dh4uPk5Q==\n";
inline constexpr std::string_view kRequest2Base64 =
    "nlRWAFJRDQpzZWNvbmQAAQIKCi0tbm90LWEtYm91bmRhcnkNCvDx8vP09fb3+Pn6+/z9/v8=\n";

inline bool LooksLikeTestRequest(std::string_view bytes) { return bytes.starts_with(kMagic); }

/// Everything an input gave, and how its read ended.
struct Taken {
  std::vector<IntakeItem> items;
  bool ok = false;
  IntakeError failure;
};

inline Taken TakeBytes(std::string bytes, std::string_view name, const IntakeLimits& limits = {}) {
  Taken taken;
  const auto read = ReadIntakeBytes(
      std::move(bytes), name, LooksLikeTestRequest, [&](IntakeItem&& item) { taken.items.push_back(std::move(item)); },
      limits);
  taken.ok = read.has_value();
  if (!read) taken.failure = read.error();
  return taken;
}

inline Taken TakeFile(const std::u16string& path, const IntakeLimits& limits = {}) {
  Taken taken;
  const auto read = ReadIntake(
      path, LooksLikeTestRequest, [&](IntakeItem&& item) { taken.items.push_back(std::move(item)); }, limits);
  taken.ok = read.has_value();
  if (!read) taken.failure = read.error();
  return taken;
}

/// "request", "skipped" or "refused: <the refusal's text>", with the item's path.
inline std::string Describe(const IntakeItem& item) {
  switch (item.kind) {
    case IntakeItem::request:
      return "request " + item.origin.Path();
    case IntakeItem::skipped:
      return "skipped " + item.origin.Path();
    case IntakeItem::refused:
      return "refused " + item.origin.Path() + ": " + RefusalText(item.refusal);
  }
  return "?";
}

inline std::vector<std::string> Describe(const Taken& taken) {
  std::vector<std::string> lines;
  for (const IntakeItem& item : taken.items) lines.push_back(Describe(item));
  return lines;
}

}  // namespace intaketest
