#pragma once

#include "classlib/arrays.h"
#include "classlib/cstring.h"

class CArchive;

/// An array of strings that stores and loads itself through an archive.
class CStringArray : public CArrayOf<CString> {
 public:
  /// Store: the count, then each element from index 0. Load: a count, then that many
  /// strings into elements 0 up, after which the array holds exactly them. Elements
  /// are added as their strings arrive, so a hostile count cannot reserve storage the
  /// input does not supply.
  void Serialize(CArchive& ar) override;
};
