// A fresh database file in a folder of its own for each orvisql test, and
// runs of the program on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace orvtest {

inline const std::string OrvisqlPath = ORV_BINARY_DIR "/bin/orvisql";
inline const std::string OrvinitPath = ORV_BINARY_DIR "/bin/orvinit";

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// RunProgram, and a failure when the program's own checks (the sanitizers of
// a checking build) reported on standard error.
inline TRunResult RunChecked(const std::vector<std::string>& argv, const std::string& input) {
  TRunResult r = RunProgram(argv, input);
  EXPECT_EQ(r.Err.find("Sanitizer"), std::string::npos) << r.Err;
  EXPECT_LT(r.Status, 128) << r.Err;
  return r;
}

class OrvisqlFixture : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvisql-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
    Database = (Dir / "test.db").string();
    TRunResult made = RunChecked({OrvinitPath, Database}, "");
    ASSERT_EQ(made.Status, 0) << made.Err;
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }

  // orvisql on the test's database with the script on standard input.
  TRunResult Sql(const std::string& script, const std::vector<std::string>& args = {}) const {
    return SqlOn(Database, script, args);
  }
  TRunResult SqlOn(const std::string& database, const std::string& script,
                   const std::vector<std::string>& args = {}) const {
    std::vector<std::string> argv{OrvisqlPath, "--database", database};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunChecked(argv, script);
  }
  std::string PathOf(const std::string& name) const { return (Dir / name).string(); }

  std::filesystem::path Dir;
  std::string Database;
};

}  // namespace orvtest
