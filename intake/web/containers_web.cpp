// The page's side of the containers seam: the page has no GMime or libarchive, so
// mail and archives are refused as unavailable.
#include "intake/containers.h"

bool MailInputAvailable() { return false; }

void OpenMessage(std::string_view, const IntakeOrigin& origin, std::uint64_t, int, IntakeContents& contents) {
  contents.Refuse(origin, IntakeCause::unavailable);
}

void OpenArchive(std::string_view, const IntakeOrigin& origin, int, IntakeContents& contents) {
  contents.Refuse(origin, IntakeCause::unavailable);
}
