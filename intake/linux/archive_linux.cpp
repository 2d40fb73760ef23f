// Linux side of the containers seam: zip archives read in memory by libarchive.
#include <archive.h>
#include <archive_entry.h>
#include <glib.h>

#include <algorithm>
#include <memory>
#include <string>

#include "intake/containers.h"

namespace {

struct ArchiveFree {
  void operator()(archive* reader) const { archive_read_free(reader); }
};

std::string MemberName(archive_entry* entry) {
  const char* name = archive_entry_pathname_utf8(entry);
  if (!name) name = archive_entry_pathname(entry);
  if (!name) return {};
  char* valid = g_utf8_make_valid(name, -1);
  std::string text = valid;
  g_free(valid);
  return text;
}

// The archive reader's words for its last error.
std::string Words(archive* reader) {
  const char* words = archive_error_string(reader);
  return words ? words : "";
}

}  // namespace

void OpenArchive(std::string_view bytes, const IntakeOrigin& origin, int depth, IntakeContents& contents) {
  const IntakeLimits& limits = contents.Limits();
  const std::unique_ptr<archive, ArchiveFree> reader(archive_read_new());
  archive_read_support_format_zip(reader.get());
  if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK) {
    contents.Refuse(origin, IntakeCause::damagedArchive, 0, Words(reader.get()));
    return;
  }
  // A member may grow to a share of the archive's size: a ratio past any real
  // compression of requests and mail, with a floor for small archives.
  const std::uint64_t share = std::max(limits.expansionFloor, limits.expansionRatio * bytes.size());
  const std::uint64_t cap = std::min(limits.memberBytes, share);
  const IntakeCause capped = cap == limits.memberBytes ? IntakeCause::memberTooLarge : IntakeCause::expandsTooFar;

  std::uint64_t members = 0;
  for (;;) {
    archive_entry* entry = nullptr;
    const int next = archive_read_next_header(reader.get(), &entry);
    if (next == ARCHIVE_EOF) return;
    if (next == ARCHIVE_FATAL) {
      contents.Refuse(origin, IntakeCause::damagedArchive, 0, Words(reader.get()));
      return;
    }
    if (++members > limits.members) {
      contents.Refuse(origin, IntakeCause::tooManyMembers, limits.members);
      return;
    }
    OriginStep step;
    step.kind = OriginKind::member;
    step.name = MemberName(entry);
    IntakeOrigin member = origin.With(std::move(step));
    if (next == ARCHIVE_FAILED) {
      contents.Refuse(std::move(member), IntakeCause::damagedArchive, 0, Words(reader.get()));
      continue;
    }
    // Folders and links hold no bytes; a member's name is never a path to us.
    if (archive_entry_filetype(entry) != AE_IFREG) continue;
    if (archive_entry_is_encrypted(entry)) {
      contents.Refuse(std::move(member), IntakeCause::encryptedMember);
      continue;
    }
    if (archive_entry_size_is_set(entry) && static_cast<std::uint64_t>(archive_entry_size(entry)) > cap) {
      contents.Refuse(std::move(member), capped, cap);
      continue;
    }

    std::string data;
    bool refused = false;
    char block[64 * 1024];
    for (;;) {
      const la_ssize_t read = archive_read_data(reader.get(), block, sizeof block);
      if (read == 0) break;
      if (read < 0) {
        contents.Refuse(member, IntakeCause::damagedArchive, 0, Words(reader.get()));
        if (read == ARCHIVE_FATAL) return;
        refused = true;
        break;
      }
      if (!contents.TakeUnpacked(static_cast<std::uint64_t>(read))) {
        contents.Refuse(std::move(member), IntakeCause::archiveTooLarge, limits.expandedBytes);
        return;
      }
      // The size a member declares may be a lie; the count of bytes read is not.
      if (data.size() + static_cast<std::uint64_t>(read) > cap) {
        contents.Refuse(member, capped, cap);
        refused = true;
        break;
      }
      data.append(block, static_cast<std::size_t>(read));
    }
    if (!refused) contents.Leaf(std::move(data), std::move(member), depth, true);
  }
}
