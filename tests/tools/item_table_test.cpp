// The one description of the record's items (kRecordItems) against the shipped JSON
// Schema, which is written by hand: a new item, or a new part of one, fails here
// until the schema describes it.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "machine/machine_tag.h"
#include "reader/compare.h"

namespace {

using nlohmann::json;

json Schema() {
  std::ifstream in(TALVENOR_JSON_SCHEMA);
  return json::parse(in);
}

// The node a "$ref" within the schema points at, or the node itself.
const json& Resolved(const json& schema, const json& node) {
  if (!node.contains("$ref")) return node;
  const std::string ref = node.at("$ref");
  const std::string prefix = "#/$defs/";
  EXPECT_EQ(ref.rfind(prefix, 0), 0u) << ref;
  return schema.at("$defs").at(ref.substr(prefix.size()));
}

std::set<std::string> Keys(const json& object) {
  std::set<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.insert(key);
  return keys;
}

TEST(ItemTable, TheSchemaDescribesEachItemAsTheRecordJsonHoldsIt) {
  const json schema = Schema();
  const json& record = schema.at("$defs").at("record");
  const json& properties = record.at("properties");

  // Required: the file, then each item in the order the JSON writes them.
  std::vector<std::string> required{"file"};
  required.insert(required.end(), kItemKeys.begin(), kItemKeys.end());
  EXPECT_EQ(record.at("required").get<std::vector<std::string>>(), required);

  for (const char* key : kItemKeys) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(properties.contains(key));
    const json& described = Resolved(schema, properties.at(key));
    std::set<std::string> parts;
    for (const RecordItem& item : kRecordItems) {
      if (!SameKey(item.key, key)) continue;
      if (!item.part) {
        // One member of the record: a number or a text.
        EXPECT_EQ(described.at("type"), item.kind == RecordItemKind::text ? "string" : "integer");
        continue;
      }
      parts.insert(item.part);
      ASSERT_TRUE(described.at("properties").contains(item.part)) << item.part;
      const json& part = Resolved(schema, described.at("properties").at(item.part));
      switch (item.kind) {
        case RecordItemKind::flag: EXPECT_EQ(part.at("type"), "integer") << item.part; break;
        case RecordItemKind::text: EXPECT_EQ(part.at("type"), "string") << item.part; break;
        case RecordItemKind::lines: EXPECT_EQ(part.at("type"), "array") << item.part; break;
        case RecordItemKind::leadingByte:
        case RecordItemKind::integer: ADD_FAILURE() << "a part is a flag, a text or lines: " << item.part; break;
      }
    }
    if (parts.empty()) continue;
    EXPECT_EQ(Keys(described.at("properties")), parts);
    const auto requiredParts = described.at("required").get<std::vector<std::string>>();
    EXPECT_EQ(std::set<std::string>(requiredParts.begin(), requiredParts.end()), parts);
    EXPECT_EQ(described.at("additionalProperties"), false);
  }
}

TEST(ItemTable, TheSchemaNamesTheComparedItemsInTheirOrder) {
  const json schema = Schema();
  const json& items = schema.at("$defs").at("comparison").at("properties").at("items");
  EXPECT_EQ(items.at("minItems"), kComparedItems.size());
  EXPECT_EQ(items.at("maxItems"), kComparedItems.size());
  std::vector<std::string> names;
  for (const ComparedView& view : kComparedItems) names.emplace_back(view.name);
  EXPECT_EQ(items.at("items").at("properties").at("item").at("enum").get<std::vector<std::string>>(), names);
}

// What an entry must bring: a text or lines the tool takes from the machine (an item
// with a flag) has its form, or the record checks would let anything through; each
// part of an item is stored once.
TEST(ItemTable, EachMachineTextHasItsFormAndEachPartOneEntry) {
  std::set<std::pair<std::string, std::string>> seen;
  for (const RecordItem& item : kRecordItems) {
    if (!item.key) continue;
    SCOPED_TRACE(item.name);
    EXPECT_TRUE(seen.emplace(item.key, item.part ? item.part : "").second);
    EXPECT_TRUE(item.label);
    if (FlagOf(item.key) < 0) continue;
    if (item.kind == RecordItemKind::text) {
      EXPECT_TRUE(item.form);
    }
    if (item.kind == RecordItemKind::lines) {
      EXPECT_FALSE(item.systemLines.empty());
      for (const SystemLine& line : item.systemLines) EXPECT_TRUE(line.form);
    }
    if (item.copyOf >= 0) {
      const int lines = [&] {
        for (const RecordItem& other : kRecordItems) {
          if (other.kind == RecordItemKind::lines && SameKey(other.key, item.key)) {
            return static_cast<int>(other.systemLines.size());
          }
        }
        return 0;
      }();
      EXPECT_LT(item.copyOf, lines);
    }
  }
}

TEST(ItemTable, EachProbedFlagCanSayWhyItIsMissing) {
  int probed = 0;
  for (const RecordItem& item : kRecordItems) {
    if (item.probedAt == 0) continue;
    ++probed;
    EXPECT_NE(item.whyMissing, nullptr) << item.missing;
  }
  EXPECT_EQ(probed, 3);
}

}  // namespace
