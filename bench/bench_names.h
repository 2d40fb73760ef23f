#pragma once

// Names under which the benchmarks report, shared by the benchmarks and the summary
// that sets each one against its floor.
namespace bench_names {
inline constexpr const char* kMemcpyLong = "memcpy/long_string";
inline constexpr const char* kStoreLong = "CArchive_store/long_string";
inline constexpr const char* kLoadLong = "CArchive_load/long_string";
inline constexpr const char* kMemcpyShort = "memcpy/short_strings";
inline constexpr const char* kStoreShort = "CArchive_store/short_strings";
inline constexpr const char* kLoadShort = "CArchive_load/short_strings";
inline constexpr const char* kAddConstant = "add_constant/1MiB";
inline constexpr const char* kCrypt = "ArchiveCryptic_Crypt/1MiB";
inline constexpr const char* kCollect = "MachineTag_Collect";
inline constexpr const char* kGroupRequests = "GroupRows/100000";
inline constexpr const char* kRecordsJson = "WriteRecordJson/100000";
}  // namespace bench_names
