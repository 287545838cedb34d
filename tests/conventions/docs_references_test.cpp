// README.md and docs/ name paths, files, scripts, settings and each other:
// every such name must still be there, so that a reader following them finds
// what they say.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Reads in binary so that the bytes arrive unchanged, NULs included, which ScanTree looks for. A
// file that can't be opened reads as an empty string, not as an error.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Skipped(const fs::path& relative) {
  const std::string first = relative.begin()->string();
  return first == ".git" || first.rfind("build", 0) == 0 || first == "docs" || relative == "README.md";
}

// What the docs may vouch for only by naming something outside themselves:
// the tree's file names and the text of its sources.
struct Tree {
  fs::path root;
  // Bare names without their folder, so a hit says that the file is somewhere in the tree, not
  // where.
  std::set<std::string> fileNames;
  // Each name ends in "/", the form in which checkWord looks up a folder.
  std::set<std::string> folderNames;
  // The text files joined into one string, searched by plain substring: a name in a comment or
  // inside a longer word counts as held.
  std::string corpus;
};

Tree ScanTree(const fs::path& root) {
  Tree tree{root, {}, {}, {}};
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = fs::relative(it->path(), root);
    if (Skipped(relative)) {
      // What lies below has the same first component and would be skipped as well; this saves
      // walking through .git and the build folders.
      if (it->is_directory()) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory()) tree.folderNames.insert(it->path().filename().string() + "/");
    if (!it->is_regular_file()) continue;
    tree.fileNames.insert(it->path().filename().string());
    // 2u << 20 is 2 MiB. The name is recorded before this test, so a larger file can still be
    // named in the docs although its text is not searched.
    if (it->file_size() > (2u << 20)) continue;
    const std::string text = ReadWhole(it->path());
    // A NUL byte marks a binary file. The newline keeps the end of one file and the start of the
    // next from forming a name that neither holds.
    if (text.find('\0') == std::string::npos) tree.corpus += text + "\n";
  }
  return tree;
}

// GitHub's anchor of a heading: lower case, punctuation dropped, spaces as '-'.
std::string Slug(const std::string& heading) {
  std::string slug;
  // "Start here" becomes "start-here", and "A & B" becomes "a--b", since the '&' goes but both
  // spaces stay. The unsigned char keeps std::isalnum defined for bytes above 127.
  for (const unsigned char c : heading) {
    if (std::isalnum(c) || c == '-' || c == '_')
      slug += static_cast<char>(std::tolower(c));
    else if (c == ' ')
      slug += '-';
  }
  return slug;
}

bool HasAnchor(const fs::path& markdown, const std::string& anchor) {
  std::istringstream in(ReadWhole(markdown));
  for (std::string line; std::getline(in, line);) {
    const std::size_t hashes = line.find_first_not_of('#');
    // Passes over lines with no leading '#', empty lines, lines of '#' alone, and "#word", where
    // no space follows the hashes.
    if (hashes == 0 || hashes == std::string::npos || line[hashes] != ' ') continue;
    if (Slug(line.substr(hashes + 1)) == anchor) return true;
  }
  return false;
}

std::string Trim(std::string word) {
  while (!word.empty() && std::string("(\"'").find(word.front()) != std::string::npos) word.erase(0, 1);
  while (!word.empty() && std::string(",.;:)\"'").find(word.back()) != std::string::npos) word.pop_back();
  // "(src/reader.h)," comes out as "src/reader.h". A leading '.' is kept because it can begin a
  // hidden file's name. A word of punctuation alone can come out empty, which checkWord accepts.
  return word;
}

// Files the program, the build or the tests make at run time: named, not kept in the tree.
bool RuntimePath(const std::string& word) {
  // These are compared as plain prefixes: "build" also covers "build-debug/x", whereas "Data/"
  // needs its slash.
  static const char* const kRoots[] = {"build", "Data/", "SaveGame/", "DIR/", "$", "~", "/tmp", "/dev"};
  for (const char* root : kRoots)
    if (word.rfind(root, 0) == 0) return true;
  return false;
}

// A made picture's name (test artifact, benchmark shot) must be written by some source:
// its stem, or the stem without its number, is in the corpus.
bool MadeName(const Tree& tree, const std::string& file) {
  // For "build/test-artifacts/shot_b.png" the stem is "shot_b". If the corpus lacks it, the loop
  // below cuts after each '_' from the right and looks for the prefix with a closing quote, here
  // shot_", as it ends a string literal. Its cut > 0 test matters: at 0, cut - 1 would wrap round
  // and the search would start again from the end for ever.
  std::string stem = fs::path(file).stem().string();
  if (tree.corpus.find(stem) != std::string::npos) return true;
  // A name made from a prefix: "result_page_" + the mode's name.
  for (std::size_t cut = stem.rfind('_'); cut != std::string::npos && cut > 0; cut = stem.rfind('_', cut - 1))
    if (tree.corpus.find(stem.substr(0, cut + 1) + '"') != std::string::npos) return true;
  // Last try, without the number: "shot_12" becomes "shot". A stem of digits alone ends up empty,
  // and the test below must refuse it because an empty string is found in any text.
  while (!stem.empty() && (std::isdigit(static_cast<unsigned char>(stem.back())) || stem.back() == '_'))
    stem.pop_back();
  return !stem.empty() && tree.corpus.find(stem) != std::string::npos;
}

// Variables read by what the program stands on rather than by its own sources.
bool External(const std::string& name) { return name == "LP_NUM_THREADS"; }

// The part of a path before its first placeholder (NAME, NN, N, <api>, *, ...).
std::string FixedPart(const std::string& path, bool& placeholder) {
  // N counts only as a word of its own, and '_' is a word character, so "shot_N" has no
  // placeholder. NAME and NN match inside longer words too.
  static const std::regex kPlaceholder(R"((NAME|NN|\bN\b|<[^>]*>|\*|\.\.\.))");
  std::smatch m;
  placeholder = std::regex_search(path, m, kPlaceholder);
  return placeholder ? path.substr(0, m.position(0)) : path;
}

// Scans the tree once, then holds each document against that snapshot. The checks report through
// problem(), which takes the position from where_, so checkDoc must set where_ before it calls
// them. Problems pile up over the object's life, hence one Checker for each run.
class Checker {
 public:
  explicit Checker(const fs::path& root) : tree_(ScanTree(root)) {}

  std::vector<std::string> run() {
    std::vector<fs::path> docs;
    // README.md and docs/ may each be absent. Of docs/, the .md files directly inside it are read,
    // not those in subfolders.
    if (fs::exists(tree_.root / "README.md")) docs.push_back(tree_.root / "README.md");
    if (fs::is_directory(tree_.root / "docs"))
      for (const auto& e : fs::directory_iterator(tree_.root / "docs"))
        if (e.path().extension() == ".md") docs.push_back(e.path());
    for (const fs::path& doc : docs) checkDoc(doc);
    return problems_;
  }

 private:
  void problem(const std::string& what) { problems_.push_back(where_ + ": " + what); }

  void checkDoc(const fs::path& doc) {
    std::istringstream in(ReadWhole(doc));
    bool fenced = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      where_ = fs::relative(doc, tree_.root).string() + ":" + std::to_string(++number);
      // A fence line flips the state and is not checked itself. The language name after the
      // backticks doesn't matter.
      if (line.rfind("```", 0) == 0) {
        fenced = !fenced;
        continue;
      }
      if (fenced) {
        // Inside a fence stand commands and their output, so just the words that begin with
        // scripts/ are checked, and they are taken untrimmed.
        std::istringstream words(line);
        for (std::string w; words >> w;)
          if (w.rfind("scripts/", 0) == 0) checkWord(w);
        continue;
      }
      checkLinks(doc, line);
      // Spans are read a line at a time: one left open would pair the rest of the line wrongly.
      if (std::count(line.begin(), line.end(), '`') % 2 != 0) problem("a code span runs past the end of the line");
      static const std::regex kCode("`([^`]+)`");
      for (std::sregex_iterator it(line.begin(), line.end(), kCode), end; it != end; ++it) {
        // A span of several words is checked word by word: `scripts/run --fast` gives the script,
        // which must exist, and an option, which fits no pattern and passes.
        std::istringstream words((*it)[1].str());
        for (std::string w; words >> w;) checkWord(Trim(w));
      }
    }
  }

  void checkLinks(const fs::path& doc, const std::string& line) {
    // The match starts at "](", so images are checked in the same way as links.
    static const std::regex kLink(R"(\]\(([^)\s]+)\))");
    for (std::sregex_iterator it(line.begin(), line.end(), kLink), end; it != end; ++it) {
      const std::string target = (*it)[1].str();
      if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
      const std::size_t hash = target.find('#');
      const std::string file = target.substr(0, hash);
      // A bare "#heading" points into the document itself. Other targets start from the document's
      // folder: "../README.md" in docs/a.md is the README at the root.
      const fs::path resolved = file.empty() ? doc : doc.parent_path() / file;
      // The file is tested before its heading, so one bad link gives one problem.
      if (!fs::exists(resolved)) {
        problem("link to a missing file: " + target);
      } else if (hash != std::string::npos && !HasAnchor(resolved, target.substr(hash + 1))) {
        problem("link to a missing heading: " + target);
      }
    }
  }

  // Sorts a word by its form and checks it in the first branch that fits. Each of these ends the
  // check, so a word gives at most one problem, and a word that fits none is taken as ordinary
  // code and passes.
  void checkWord(const std::string& word) {
    if (word.empty()) return;
    // At least one '_' is required, so "README" is no match. "CM_KNOWN=1" matches, and its first
    // group, "CM_KNOWN", is what gets looked up.
    static const std::regex kName(R"(^([A-Z][A-Z0-9]*_[A-Z0-9_]*[A-Z0-9])(=.*)?$)");
    static const std::regex kPath(R"(^[A-Za-z0-9_.\-/*<>$~]+$)");
    static const std::regex kSourceFile(R"(^[A-Za-z0-9_\-]+\.(h|cpp|cmake|md|sh|py|dict)$)");
    std::smatch m;
    if (std::regex_match(word, m, kName)) {
      // Environment variables, build options and the interfaces' constants: each is read or defined somewhere.
      if (!External(m[1].str()) && tree_.corpus.find(m[1].str()) == std::string::npos)
        problem("names what no source holds: " + m[1].str());
      return;
    }
    // Must come before the general path branch, which would accept a script that can't be
    // executed.
    if (word.rfind("scripts/", 0) == 0) {
      const fs::path script = tree_.root / word;
      if (!fs::is_regular_file(script) || (fs::status(script).permissions() & fs::perms::owner_exec) == fs::perms::none)
        problem("no such command: " + word);
      return;
    }
    const bool picture = word.size() > 4 && word.compare(word.size() - 4, 4, ".png") == 0;
    if (word.find('/') != std::string::npos && std::regex_match(word, kPath) && word.find("//") == std::string::npos) {
      if (RuntimePath(word)) {
        bool placeholder = false;
        FixedPart(word, placeholder);
        // A run-time path need not exist. Just a picture under test-artifacts/ with a full name is
        // held against the sources.
        if (picture && !placeholder && word.find("test-artifacts/") != std::string::npos && !MadeName(tree_, word))
          problem("a picture nothing makes: " + word);
        return;
      }
      // A folder named by itself ("each interface's `internal/`").
      if (word.back() == '/' && word.find('/') == word.size() - 1 && tree_.folderNames.count(word)) return;
      bool placeholder = false;
      const std::string fixed = FixedPart(word, placeholder);
      // With a placeholder, the folder before it must exist: "src/gone/NAME.h" is cut to
      // "src/gone/", and src/gone is tested. Without one, "src/reader" also passes through
      // src/reader.h or src/reader.cpp.
      const fs::path base = tree_.root / (placeholder ? fs::path(fixed).parent_path() : fs::path(fixed));
      const bool found = fs::exists(base) ||
                         (!placeholder && (fs::exists(base.string() + ".h") || fs::exists(base.string() + ".cpp")));
      if (!found) problem("no such path: " + word);
      return;
    }
    if (std::regex_match(word, kSourceFile)) {
      if (!tree_.fileNames.count(word)) problem("no such file: " + word);
      return;
    }
    if (picture && std::regex_match(word, kPath)) {
      bool placeholder = false;
      FixedPart(word, placeholder);
      if (!placeholder && !MadeName(tree_, word)) problem("a picture nothing makes: " + word);
    }
  }

  Tree tree_;
  std::string where_;
  std::vector<std::string> problems_;
};

std::vector<std::string> CheckDocs(const fs::path& root) { return Checker(root).run(); }

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

TEST(DocsReferences, EveryNameAndLinkOfTheReadmeAndDocsResolves) {
  const std::vector<std::string> problems = CheckDocs(CM_SOURCE_DIR);
  EXPECT_TRUE(problems.empty()) << Joined(problems);
}

class DocsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name keeps the fixtures in separate folders. Whatever an aborted run left there
    // is removed first.
    root_ = fs::temp_directory_path() /
            ("docs_refs_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "docs");
    fs::create_directories(root_ / "scripts");
    fs::create_directories(root_ / "src");
    write("scripts/run", "#!/bin/sh\n");
    fs::permissions(root_ / "scripts/run", fs::perms::owner_all);
    write("scripts/notes", "not a command\n");
    // Feeds the corpus: a variable's name, a picture's full stem, and the prefix shot_" from which
    // "shot_b.png" is accepted.
    write("src/reader.h", "const char* kVar = \"CM_KNOWN\"; // writes shot_a.png and \"shot_\" + b\n");
    // This link holds only once readme() has written the "# Start here" heading.
    write("docs/a.md", "# Part of A\n\nBack to [the start](../README.md#start-here).\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // The temporary stream closes at the end of the statement, so the text is on disk before
  // CheckDocs reads it. The folder must exist already.
  void write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }

  // Writes a README whose own heading and fenced command are valid, so that problems come from the
  // body or from docs/, then scans the whole tree again.
  std::vector<std::string> readme(const std::string& body) {
    write("README.md", "# Start here\n\n```\nscripts/run   # the game\n```\n\n" + body + "\n");
    return CheckDocs(root_);
  }

  fs::path root_;
};

TEST_F(DocsFixture, NamesThatAreThereAndRuntimeFilesPass) {
  EXPECT_TRUE(readme("See [A](docs/a.md#part-of-a), `src/reader.h`, `reader.h`, `src/reader`, `scripts/run`, "
                     "`CM_KNOWN=1`, `src/NAME.h`, `build/test-artifacts/shot_a.png`, `shot_a.png`, "
                     "`SaveGame/Settings/game.dat`, `src/`, `shot_b.png` and ![a shot](docs/a.md).")
                  .empty())
      << Joined(CheckDocs(root_));
}

TEST_F(DocsFixture, EachPlantedFaultIsReportedWithItsName) {
  const struct {
    const char* body;
    const char* named;
  } cases[] = {
      {"[gone](docs/missing.md)", "docs/missing.md"},
      {"[no heading](docs/a.md#nowhere)", "docs/a.md#nowhere"},
      {"[self](#no-such-heading)", "#no-such-heading"},
      {"`src/gone.h`", "src/gone.h"},
      {"`src/gone/NAME.h`", "src/gone/NAME.h"},
      {"`gone.cpp`", "gone.cpp"},
      {"`scripts/nothing`", "scripts/nothing"},
      {"`scripts/notes`", "scripts/notes"},
      {"```\nscripts/missing\n```", "scripts/missing"},
      {"`CM_NOTHING=1`", "CM_NOTHING"},
      {"`build/test-artifacts/unmade.png`", "unmade.png"},
      {"`never_drawn.png`", "never_drawn.png"},
      {"a `span that never closes", "past the end of the line"},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> problems = readme(c.body);
    // Exactly one problem: a fault must be neither missed nor reported twice. The assertion stops
    // the test before problems[0] is read from an empty list.
    ASSERT_EQ(problems.size(), 1u) << c.body << "\n" << Joined(problems);
    EXPECT_NE(problems[0].find(c.named), std::string::npos) << problems[0];
    EXPECT_EQ(problems[0].rfind("README.md:", 0), 0u) << problems[0];
  }
}

TEST_F(DocsFixture, ALinkFromTheDocsBackToAMissingReadmeHeadingFails) {
  write("docs/a.md", "# Part of A\n\n[back](../README.md#gone)\n");
  const std::vector<std::string> problems = readme("");
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  // The README is in order here, so the one problem must point to the third line of docs/a.md.
  EXPECT_EQ(problems[0].rfind("docs/a.md:3", 0), 0u) << problems[0];
}

}  // namespace
