#include "machine/machine_tag.h"

namespace {
CObject* CreateMachineTag() { return new MachineTag; }
}  // namespace

const CRuntimeClass MachineTag::classMachineTag = {"MachineTag", 0, &CreateMachineTag, &CObject::classCObject};

// Enters "MachineTag" into the registry of serialisable classes at program start.
static const CClassRegistration registerMachineTag(&MachineTag::classMachineTag);

MachineTag::MachineTag()
    : m_nTagWord(0), m_bCpuSerial(1), m_bSystemInfo(1), m_bMacAddress(1), m_bVolumeSerial(1) {}

MachineTag::~MachineTag() = default;

const CRuntimeClass* MachineTag::GetRuntimeClass() const { return &classMachineTag; }

void MachineTag::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar << static_cast<BYTE>(0);
    ar << m_nTagWord;
    ar << m_bCpuSerial;
    ar << m_strCpuSerial;
    ar << m_bSystemInfo;
    ar << m_strProcessor;
    ar << m_bMacAddress;
    ar << m_strMacAddress;
    ar << m_bVolumeSerial;
    ar << m_strVolumeSerial;
    ar << m_strName;
    ar << m_strCompany;
    m_astrSystemInfo.Serialize(ar);
  } else {
    BYTE leading;
    ar >> leading;
    ar >> m_nTagWord;
    ar >> m_bCpuSerial;
    ar >> m_strCpuSerial;
    ar >> m_bSystemInfo;
    ar >> m_strProcessor;
    ar >> m_bMacAddress;
    ar >> m_strMacAddress;
    ar >> m_bVolumeSerial;
    ar >> m_strVolumeSerial;
    ar >> m_strName;
    ar >> m_strCompany;
    m_astrSystemInfo.Serialize(ar);
  }
}
