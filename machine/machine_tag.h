#pragma once

#include "archive/carchive.h"
#include "archive/string_array.h"
#include "classlib/cobject.h"
#include "classlib/cstring.h"
#include "machine/probes.h"

#include <vector>

/// The record a request file carries: four machine items, each a text with its
/// flag, the user's name and company, and the system description lines.
class MachineTag : public CObject {
 public:
  /// Tag word 0, the four flags 1, every text and the array empty.
  MachineTag();
  ~MachineTag() override;
  MachineTag(const MachineTag&) = delete;
  MachineTag& operator=(const MachineTag&) = delete;

  const CRuntimeClass* GetRuntimeClass() const override;
  /// Stores or loads every item in the fixed order of the request stream. Passes on
  /// what the archive raises; a failed load leaves the items read so far.
  void Serialize(CArchive& ar) override;

  /// Fills this tag from the machine for every item whose flag is set in wanted.
  /// Always gives 1; a missing item is left with a 0 flag.
  int Collect(const MachineTag& wanted);
  /// Each probe clears its flag, and on success writes its text and sets the flag.
  int ReadCpuSerial();
  int ReadMacAddress();
  int ReadVolumeSerial();

  static const CRuntimeClass classMachineTag;

  LONG m_nTagWord;
  CString m_strCpuSerial;
  BOOL m_bCpuSerial;
  CString m_strProcessor;
  BOOL m_bSystemInfo;
  CString m_strMacAddress;
  BOOL m_bMacAddress;
  CString m_strVolumeSerial;
  BOOL m_bVolumeSerial;
  CString m_strName;
  CString m_strCompany;
  CStringArray m_astrSystemInfo;
};

/// For each item that tag does not carry (its flag 0), why this machine does not
/// offer it, asked again of the platform in force; also the operating-system name
/// when the operating-system line holds none and the platform says why. In stored
/// order; empty when nothing is left out.
std::vector<MissingItem> ExplainMissingItems(const MachineTag& tag);
