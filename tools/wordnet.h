// Building an English thesaurus pair from the WordNet 3.0 database files.
//
//   std::string error;
//   if (buildFromWordNet("/path/to/wordnet", "th_en", WordNetOptions{}, &error) != Status::kOk)
//     report(error);  // otherwise th_en.dat, .idx, .forms and .senses are in place
#ifndef QUORLEX_TOOLS_WORDNET_H_
#define QUORLEX_TOOLS_WORDNET_H_

#include <string>

#include "tools/status.h"

namespace quorlex::tools {

struct WordNetOptions {
  bool progress = false;  // show progress on stderr, when stderr is a terminal
};

// Reads WNDIR/index.{noun,verb,adj,adv} and WNDIR/data.{noun,verb,adj,adv} and writes
// PREFIX.dat and PREFIX.idx, each through a temporary file renamed into place.
//
// Every lemma of the index files (underscores as spaces) is one entry, its meanings the
// senses of its noun, verb, adjective and adverb lines, the most tagged first by the
// counts of WNDIR/cntlist.rev (service/sense_counts.h), each sense by its own count;
// senses without a count, and senses tagged alike, keep the order of the parts above and
// of the index's senses. Without a cntlist.rev that is the whole order, and a note says
// so on stderr. A meaning line is labelled "(noun)", "(verb)", "(adj)" (satellites
// included) or "(adv)"; its synonyms are the synset's other words, then the words of its
// hypernyms marked " (generic term)", for adjectives those of its similar-to synsets
// marked " (similar term)", then its antonyms marked " (antonym)": a lexical pointer of
// the lemma's own word gives its one target word, a semantic pointer the target's words.
// Synonyms keep the synset's spelling without the adjective markers "(a)", "(p)" and
// "(ip)"; a repeated synonym is kept once. A sense without a synonym and a lemma without
// a meaning are left out. The data file's encoding line is "UTF-8"; entries are in the
// unsigned byte order of their words.
//
// PREFIX.forms gets WordNet's irregular forms (its *.exc files, when the database has
// them) for word forms: the format service/word_forms.h reads. PREFIX.senses gets what
// each meaning means (service/sense_file.h): its synset's gloss split into the definition
// and its quoted examples, the synset's usage domains (and those of the lemma's own word
// in it), the sense's tag count, and each entry's total over all its senses.
//
// Returns kOk when the files are written. Returns kFileError with `*error` set when a
// file cannot be read or written ("PATH: strerror") or a database line is malformed
// ("PATH:LINE: what"); the output files are then as they were, unless only the index
// failed to be written, in which case PREFIX.dat is already the new one.
Status buildFromWordNet(const std::string& wnDir, const std::string& outPrefix,
                        const WordNetOptions& options, std::string* error);

}  // namespace quorlex::tools

#endif  // QUORLEX_TOOLS_WORDNET_H_
