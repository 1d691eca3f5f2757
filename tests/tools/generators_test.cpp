/*
 * Checks the Python generator scripts and the JSON files they produce. The first test walks a
 * table of scripts, runs each into a scratch folder and compares the results byte for byte with
 * the committed files. The second runs an embedded Python program over the committed files alone,
 * so it needs no game files. Both start python3 through run_program and skip when it is missing.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/paths.h"

// POSIX leaves this declaration to the program; passing it on gives the child the test's own
// environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program found on PATH with the given arguments, without a shell;
// returns its exit status, or -1 when it could not be started.
int run_program(const std::vector<std::string>& args) {
  // The pointers borrow the strings in args, which must stay unchanged until the spawn call
  // returns. args needs at least the program name, since argv[0] is what gets looked up.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // Some systems report a program that cannot be executed as exit status 127 instead of an error
  // here. have_python copes with both, because it accepts only 0.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // A child ended by a signal has no exit status and gives -1 as well, so 0 means a normal,
  // successful exit.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool have_python() { return run_program({"python3", "-c", "pass"}) == 0; }

// A scratch folder removed with the object. When it cannot be made, path() stays empty, so a test
// must check that before using it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "qmk_generators_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// This has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper
// it would leave only the helper. The Python check comes last because it starts a process.
#define QMK_REQUIRE_GENERATOR_INPUTS()                                          \
  do {                                                                          \
    QMK_REQUIRE_GAME();                                                         \
    if (::qmk::test::game_docs_dir().empty()) GTEST_SKIP() << "no game docs";   \
    if (!have_python()) GTEST_SKIP() << "python3 is missing";                   \
  } while (0)

// Ties a script to its results: it writes the names in outputs into the folder given as --out-dir,
// and the same names are looked up under committed_dir.
struct GeneratorCase {
  const char* script;               // under tools/
  const char* committed_dir;        // where the committed outputs live
  std::vector<const char*> outputs; // file names written by the script
};

const std::vector<GeneratorCase>& generator_cases() {
  static const std::vector<GeneratorCase> cases = {
      {"gen_game_data.py", "src/data", {"hoi4_data_v2.json"}},
      {"gen_modifier_assets.py", "assets", {"modifier_mappings.json", "modifier_formats.json"}},
  };
  return cases;
}

TEST(Generators, RerunReproducesCommittedFiles) {
  QMK_REQUIRE_GENERATOR_INPUTS();
  const fs::path source = qmk::test::source_dir();
  // The scripts get the parent folder of the documentation. It is taken after the skip checks, as
  // an absent folder would give an empty path here.
  const fs::path reference = qmk::test::game_docs_dir().parent_path();
  for (const auto& c : generator_cases()) {
    SCOPED_TRACE(c.script);
    // A new folder for each script keeps one script's output from standing in for another's.
    TempDir out;
    ASSERT_FALSE(out.path().empty());
    const int status = run_program({"python3", (source / "tools" / c.script).string(), "--reference",
                                    reference.string(), "--out-dir", out.path().string()});
    // Stops the test, because read_file below would throw on outputs that a failed script did not
    // write.
    ASSERT_EQ(status, 0);
    for (const char* name : c.outputs) {
      SCOPED_TRACE(name);
      const std::string fresh = qmk::test::read_file(out.path() / name);
      const std::string committed = qmk::test::read_file(source / c.committed_dir / name);
      // Comparing to a bool makes a mismatch print the hint rather than the contents of both
      // files.
      EXPECT_TRUE(fresh == committed) << "regenerate with tools/" << c.script;
    }
  }
}

// The document's structure, checked with an independent JSON reader.
constexpr const char* kDocumentChecks = R"PY(
import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
bad = []
for kind, least in (("effects", 500), ("triggers", 500), ("modifiers", 650)):
    entries = doc[kind]
    if len(entries) < least:
        bad.append(f"{kind}: {len(entries)} < {least}")
    for name, e in entries.items():
        if e.get("name") != name:
            bad.append(f"{kind} {name}: name field differs")
        if not e.get("description", "").strip():
            bad.append(f"{kind} {name}: empty description")
        usage = e.get("scopes", {}).get("usage")
        if not isinstance(usage, list) or not usage:
            bad.append(f"{kind} {name}: no usage scope")
if doc.get("version") != 3:
    bad.append("version is not 3")
if len(doc.get("transparent_block_types", [])) != 21:
    bad.append("transparent block types are not 21")
if sorted(doc.get("scopes", {})) != ["Character", "Country", "Global", "State", "Unit"]:
    bad.append("scopes map differs")
for name in ("focus", "joint_focus", "shared_focus", "technology_folders"):
    if not doc["effects"].get(name, {}).get("param_container"):
        bad.append(f"{name} is no parameter container")
for path in sys.argv[2:]:
    table = json.load(open(path, encoding="utf-8"))
    if not table or not all(isinstance(v, str) and v for v in table.values()):
        bad.append(f"{path}: not an object of non-empty strings")
if bad:
    print("\n".join(bad))
sys.exit(1 if bad else 0)
)PY";

TEST(Generators, CommittedDocumentKeepsItsInvariants) {
  if (!have_python()) GTEST_SKIP() << "python3 is missing";
  const fs::path source = qmk::test::source_dir();
  // The order of arguments matters: after "-c" the program reads argv[1] as the data document and
  // the rest as modifier tables. It prints its complaints and exits with 1 if there are any.
  const int status = run_program({"python3", "-c", kDocumentChecks, (source / "src/data/hoi4_data_v2.json").string(),
                                  (source / "assets/modifier_mappings.json").string(),
                                  (source / "assets/modifier_formats.json").string()});
  EXPECT_EQ(status, 0);
}

}  // namespace
