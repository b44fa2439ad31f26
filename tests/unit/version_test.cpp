// The program's version is written once, as project(VERSION) in CMakeLists.txt, from which the build
// makes the Host's version header and the Windows resources; package.json must name the same.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "server/version.h"

using namespace brantelo;

TEST(Version, PackageJsonNamesTheProgramVersion) {
    const std::string path = std::string(BRANTELO_SOURCE_DIR) + "/package.json";
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "cannot read " << path;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The first "version" key is the package's own; its dependencies name theirs in another file.
    std::smatch found;
    ASSERT_TRUE(std::regex_search(text, found, std::regex("\"version\"\\s*:\\s*\"([^\"]*)\""))) << path;
    EXPECT_EQ(found[1].str(), kProgramVersion.text());
}
