#pragma once

// The one table of history tests runs on both databases: each test gets a fresh,
// empty history spec of its backend and a raw connection beside the history for
// setting up and looking behind it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "history/history.h"
#include "machine/machine_tag.h"
#include "tests/support/temp_folder.h"

namespace testsupport {

enum class Backend { sqlite, postgres };

/// SQL run directly on a history's database, around the history's own code.
class RawDatabase {
 public:
  virtual ~RawDatabase() = default;
  /// Runs sql (several statements allowed); fails the test on an error.
  virtual void Exec(const std::string& sql) = 0;
  /// The first cell of the first row of sql as text ("" for none or NULL).
  virtual std::string Scalar(const std::string& sql) = 0;
  /// A bytes literal of this database's SQL.
  virtual std::string BytesLiteral(const std::vector<BYTE>& bytes) const = 0;
};

std::unique_ptr<RawDatabase> OpenRaw(Backend backend, const std::string& spec);

class HistoryTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override;
  /// The history of spec_ with options; fails the test when it does not open.
  std::unique_ptr<History> Open(HistoryOptions options = {});
  RawDatabase& Raw();
  /// Another new, empty database of this backend.
  std::string FreshSpec();
  bool sqlite() const { return GetParam() == Backend::sqlite; }

  TempFolder folder_{"history"};
  std::string spec_;

 private:
  std::unique_ptr<RawDatabase> raw_;
  int files_ = 0;
};

/// A record of one machine: every item present, its texts made of seed.
std::unique_ptr<MachineTag> MachineRecord(const std::string& seed);

/// The request bytes the history stores for tag: its stored form and a tail of its own,
/// so that two records never share bytes unless they are the same record with tail.
std::vector<BYTE> RequestBytes(MachineTag& tag, const std::string& tail = "");

/// Every text item, flag and line of the two records agree, unit for unit.
void ExpectSameRecord(const MachineTag& expected, const MachineTag& actual);

std::string BackendName(const ::testing::TestParamInfo<Backend>& info);

}  // namespace testsupport
