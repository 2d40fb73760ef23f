#pragma once

// What kind of input bytes are, from their first bytes alone.

#include <string_view>

/// A zip archive: a local file header's signature, or an empty archive's end record.
bool LooksLikeZip(std::string_view bytes);
/// A mailbox: its first line is a "From " separator line.
bool LooksLikeMailbox(std::string_view bytes);
/// A message: it begins with header fields ("Name: value", continuation lines
/// indented), and one of them before the header's end is a field every mailer
/// writes (From, Date, Subject, Message-ID, MIME-Version, Received, Return-Path,
/// To, Content-Type).
bool LooksLikeMessage(std::string_view bytes);
/// name ends with suffix, in ASCII letters of either case.
bool EndsWithNoCase(std::string_view name, std::string_view suffix);
