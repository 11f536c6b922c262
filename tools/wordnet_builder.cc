// Builds the English thesaurus during the build, linked with nothing but the library and
// the file builders, so that a build without the command still has it. Users build a
// thesaurus from WordNet with `quorlex wordnet`.
// Usage: quorlex_wordnet_builder WNDIR PREFIX   (writes PREFIX.idx, PREFIX.dat, PREFIX.forms)
#include <cstdio>
#include <string>

#include "tools/status.h"
#include "tools/wordnet.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: quorlex_wordnet_builder WNDIR PREFIX\n", stderr);
    return static_cast<int>(quorlex::tools::Status::kUsage);
  }
  std::string error;
  quorlex::tools::Status status =
      quorlex::tools::buildFromWordNet(argv[1], argv[2], quorlex::tools::WordNetOptions{}, &error);
  if (status != quorlex::tools::Status::kOk) {
    std::fprintf(stderr, "quorlex_wordnet_builder: %s\n", error.c_str());
  }
  return static_cast<int>(status);
}
