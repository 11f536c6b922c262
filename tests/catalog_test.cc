// The catalog the servers answer from: a pair that is no thesaurus is refused when the
// server starts, and on reload it leaves the database as it was.
#include "server/catalog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "service/thesaurus.h"
#include "tests/testing/temp_dir.h"

namespace quorlex::server {
namespace {

using quorlex::testing::readFile;
using quorlex::testing::TempDir;

// The one database is called "live" and reads its pair through `prefix`. The paths stay the same
// for the catalog's lifetime, so a test offers it other contents by rewriting the files and
// calling reload().
std::vector<DatabaseConfig> live(const std::string& prefix) {
  return {DatabaseConfig{"live", "a thesaurus replaced under the server", ThesaurusOptions::forPrefix(prefix)}};
}

// The two texts are swapped, so live.idx holds the data text and the error has to name the index.
// ADD_FAILURE records a failure without throwing, so a constructor that succeeds still fails the
// test.
TEST(Catalog, RefusesAPairThatIsNoThesaurusAtStart) {
  TempDir dir;
  dir.write("live.idx", readFile("data/en_small.dat"));
  dir.write("live.dat", readFile("data/en_small.idx"));
  try {
    Catalog catalog(live(dir.file("live")));
    ADD_FAILURE() << "opened";
  } catch (const ThesaurusError& error) {
    EXPECT_EQ(error.kind(), ThesaurusError::Kind::kFormat);
    EXPECT_EQ(error.path(), dir.file("live.idx"));
  }
}

TEST(Catalog, AReloadThatFindsNoThesaurusKeepsTheOldOne) {
  TempDir dir;
  const std::string idx = readFile("data/en_small.idx");
  const std::string dat = readFile("data/en_small.dat");
  dir.write("live.idx", idx);
  dir.write("live.dat", dat);
  Catalog catalog(live(dir.file("live")));
  struct Case {
    const char* name;
    std::string idx;
    std::string dat;
    std::string named;  // the file the failure names
    bool fifo = false;  // the data file a FIFO, not `dat`
  };
  // `named` follows the file at fault: a good index beside the data of de_latin1 names live.dat,
  // while an empty index beside good data names live.idx.
  const Case cases[] = {
      {"files swapped", dat, idx, "live.idx"},
      {"a data file of another pair", idx, readFile("data/de_latin1.dat"), "live.dat"},
      {"an empty index", "", dat, "live.idx"},
      {"a FIFO for the data file", idx, "", "live.dat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write("live.idx", c.idx);
    // A FIFO cannot be created under a name that is taken, so the data file of the round before
    // has to go first.
    std::remove(dir.file("live.dat").c_str());
    if (c.fifo) {
      dir.makeFifo("live.dat");
    } else {
      dir.write("live.dat", c.dat);
    }
    Database before = catalog.at(0);
    std::vector<std::string> failures;
    // Opening a FIFO for reading normally blocks until a writer comes, and here none does.
    testing::expectNoWait(dir.file("live.dat"), [&] { failures = catalog.reload(); });
    ASSERT_EQ(failures.size(), 1u);
    // rfind() from position 0 tests for a prefix, so the detail after "not a thesaurus" is left
    // open.
    EXPECT_EQ(failures[0].rfind("live: " + dir.file(c.named) + ": not a thesaurus", 0), 0u) << failures[0];
    EXPECT_NE(failures[0].find("(the old one stays)"), std::string::npos);
    Database after = catalog.at(0);
    EXPECT_EQ(after.thesaurus, before.thesaurus);
    EXPECT_FALSE(after.thesaurus->lookup("fox").empty());
  }
  // A pair that is one again is taken.
  std::remove(dir.file("live.dat").c_str());
  // The last case left a FIFO as live.dat; were it not removed, writing the new data would wait
  // for a reader.
  dir.write("live.idx", readFile("data/de_latin1.idx"));
  dir.write("live.dat", readFile("data/de_latin1.dat"));
  EXPECT_TRUE(catalog.reload().empty());
  // The old thesaurus had "fox", as the loop checked, so finding nothing shows that the new pair
  // answers.
  EXPECT_TRUE(catalog.at(0).thesaurus->lookup("fox").empty());
}

}  // namespace
}  // namespace quorlex::server
