// The ordinal table of the header and the Windows module definition agree and
// give each of the ordinals 101..121 to exactly one function, by ordinal only.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "lumoconv2/convert.h"

namespace {

TEST(ConversionOrdinals, HeaderTableAndModuleDefinitionAgree) {
  std::map<int, std::string> header;
  std::set<std::string> names;
  for (const auto& e : lumoconv2::kConversionOrdinals) {
    // emplace reports false for a key already present, so a repeated ordinal fails here instead of
    // vanishing in the map.
    EXPECT_TRUE(header.emplace(e.ordinal, e.name).second) << "ordinal " << e.ordinal << " twice";
    EXPECT_TRUE(names.insert(e.name).second) << e.name << " twice";
  }
  // With 21 distinct integer keys, a lowest of 101 and a highest of 121 leave no room for a gap.
  ASSERT_EQ(header.size(), 21u);
  EXPECT_EQ(header.begin()->first, 101);
  EXPECT_EQ(header.rbegin()->first, 121);

  const std::string path = std::string(LUMOCONV2_SOURCE_DIR) + "/src/convert/lumoconv2.def";
  std::ifstream def(path);
  ASSERT_TRUE(def) << "cannot open " << path;
  std::map<int, std::string> exported;
  bool inExports = false;
  std::string line;
  while (std::getline(def, line)) {
    const auto semicolon = line.find(';');
    // A semicolon starts a comment in a module definition; a line holding nothing else then yields
    // no word and is skipped.
    if (semicolon != std::string::npos) line.erase(semicolon);
    std::istringstream words(line);
    std::string name, ordinal, flag, extra;
    if (!(words >> name)) continue;
    if (name == "EXPORTS") {
      inExports = true;
      continue;
    }
    if (!inExports) continue;
    // Must stop the test on failure, because the ordinal text is indexed and parsed below.
    ASSERT_TRUE(words >> ordinal >> flag) << "export line '" << line << "'";
    EXPECT_FALSE(words >> extra) << "export line '" << line << "'";
    ASSERT_EQ(ordinal[0], '@') << line;
    EXPECT_EQ(flag, "NONAME") << name << " must be exported by ordinal only";
    EXPECT_TRUE(exported.emplace(std::stoi(ordinal.substr(1)), name).second) << line;
  }
  // Comparing whole maps catches a missing, an extra and a renamed function alike.
  EXPECT_EQ(exported, header);
}

}  // namespace
