// Windows side of the containers seam: GMime and libarchive are not built for
// MinGW-w64, so mail and archives are refused as unavailable.
#include "intake/containers.h"

bool MailInputAvailable() { return false; }

void OpenMessage(std::string_view, const IntakeOrigin& origin, std::uint64_t, int, IntakeContents& contents) {
  contents.Refuse(origin, IntakeCause::unavailable);
}

void OpenArchive(std::string_view, const IntakeOrigin& origin, int, IntakeContents& contents) {
  contents.Refuse(origin, IntakeCause::unavailable);
}
