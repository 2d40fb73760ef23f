/*
 * Builds and reads origin chains: With copies the chain and appends one step, Message searches
 * from the innermost step outward, and Path joins the steps' display names, skipping any step
 * whose name comes out empty.
 */
#include "intake/origin.h"

#include <string>

std::string_view OriginKindName(OriginKind kind) {
  switch (kind) {
    case OriginKind::message:
      return "message";
    case OriginKind::part:
      return "part";
    case OriginKind::member:
      return "member";
  }
  // Reached only for a value outside the three kinds; it falls back to "part".
  return "part";
}

IntakeOrigin IntakeOrigin::With(OriginStep step) const {
  IntakeOrigin inner = *this;
  inner.chain.push_back(std::move(step));
  return inner;
}

const OriginStep* IntakeOrigin::Message() const {
  for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
    if (step->kind == OriginKind::message) return &*step;
  }
  return nullptr;
}

std::string IntakeOrigin::Path() const {
  std::string path;
  for (const OriginStep& step : chain) {
    std::string name;
    switch (step.kind) {
      case OriginKind::message:
        // A message alone or forwarded is named by the part that holds it, if at all.
        if (step.number != 0) name = "message " + std::to_string(step.number);
        break;
      case OriginKind::part:
        // A part with no file name is shown by its section, such as "section 2.1".
        name = step.name.empty() ? "section " + step.section : step.name;
        break;
      case OriginKind::member:
        name = step.name;
        break;
    }
    if (name.empty()) continue;
    if (!path.empty()) path += " > ";
    path += name;
  }
  return path;
}
