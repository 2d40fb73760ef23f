#include "tests/support/expect_record.h"

#include <gtest/gtest.h>

namespace testsupport {

void ExpectSameRecord(const MachineTag& actual, const MachineTag& expected) {
  EXPECT_EQ(actual.m_nTagWord, expected.m_nTagWord);
  EXPECT_EQ(actual.m_bCpuSerial, expected.m_bCpuSerial);
  EXPECT_EQ(actual.m_strCpuSerial, expected.m_strCpuSerial);
  EXPECT_EQ(actual.m_bSystemInfo, expected.m_bSystemInfo);
  EXPECT_EQ(actual.m_strProcessor, expected.m_strProcessor);
  EXPECT_EQ(actual.m_bMacAddress, expected.m_bMacAddress);
  EXPECT_EQ(actual.m_strMacAddress, expected.m_strMacAddress);
  EXPECT_EQ(actual.m_bVolumeSerial, expected.m_bVolumeSerial);
  EXPECT_EQ(actual.m_strVolumeSerial, expected.m_strVolumeSerial);
  EXPECT_EQ(actual.m_strName, expected.m_strName);
  EXPECT_EQ(actual.m_strCompany, expected.m_strCompany);
  EXPECT_EQ(actual.m_astrSystemInfo.data(), expected.m_astrSystemInfo.data());
}

}  // namespace testsupport
