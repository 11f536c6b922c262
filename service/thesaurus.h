// quorlex::Thesaurus: a thesaurus pair behind a UTF-8 interface, with word forms. The
// command, the Python module and the servers all answer through it.
//
//   #include "service/thesaurus.h"
//
//   quorlex::Thesaurus th(quorlex::ThesaurusOptions::forPrefix("th_en_US_wordnet"));
//   for (const quorlex::Entry& entry : th.lookup("ran")) {      // found under "run", verbs first
//     std::printf("%s (%s)\n", entry.found.c_str(), quorlex::howName(entry.how));
//     for (const quorlex::Meaning& meaning : entry.meanings)
//       for (const quorlex::Synonym& synonym : meaning.synonyms)
//         std::printf("  %s %s [%s]\n", meaning.label.c_str(), synonym.text.c_str(),
//                     synonym.kind.c_str());
//   }
//   th.baseForms("axes");                                        // {"ax", "axis"}
//
// All text in and out is UTF-8, whatever the files' character sets; results are plain
// values, nothing to free. A word that is not UTF-8 is read with U+FFFD for each byte
// that begins no character. Errors at opening are exceptions (ThesaurusError); after
// that nothing throws but std::bad_alloc.
//
// Threads: once constructed, every const member may be called from any number of
// threads at once.
#ifndef QUORLEX_SERVICE_THESAURUS_H_
#define QUORLEX_SERVICE_THESAURUS_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorlex {

// ## Results

// How an entry was reached from the word asked.
enum class How {
  kExact,      // the word is an entry as given
  kLowerCase,  // its lower-case form is an entry
  kForms,      // a base form of it is an entry ("ran" under "run")
};

// "exact", "lower-case" or "forms": the names the JSON shape uses.
const char* howName(How how);

// One synonym of a meaning. The data marks terms that are not synonyms in the strict
// sense with a parenthesised note at the end ("joyful (similar term)"); `text` is the
// term without it and `kind` the note's text ("similar term", "related term", "generic
// term", "antonym", or any other note, verbatim). A synonym without a note has the kind
// "synonym".
struct Synonym {
  std::string text;
  std::string kind;
};

// The kind of a synonym without a note.
inline constexpr std::string_view kPlainSynonym = "synonym";

// One meaning line: its label ("(adj)"; empty when the line has none), the gloss the
// core builds from it (the line's first field: the label and its first synonym), and its
// synonyms in the order of the line. What it means comes from the thesaurus's senses
// file (service/sense_file.h) when it has one, and is empty otherwise: the definition,
// its example sentences, and its usage labels as WordNet names them ("slang", "ethnic
// slur", "trade name"). A meaning may be written {label, gloss, synonyms}, the rest empty.
struct Meaning {
  std::string label;
  std::string gloss;
  std::vector<Synonym> synonyms;
  std::string definition{};
  std::vector<std::string> examples{};
  std::vector<std::string> usage{};
};

// An entry found for a word: the entry's own word, how it was reached, its meanings. A
// meaning line the data file ended before is left out.
struct Entry {
  std::string found;
  How how = How::kExact;
  std::vector<Meaning> meanings;
};

// Equal when every field is.
inline bool operator==(const Synonym& a, const Synonym& b) {
  return a.text == b.text && a.kind == b.kind;
}
inline bool operator==(const Meaning& a, const Meaning& b) {
  return a.label == b.label && a.gloss == b.gloss && a.synonyms == b.synonyms &&
         a.definition == b.definition && a.examples == b.examples && a.usage == b.usage;
}
inline bool operator==(const Entry& a, const Entry& b) {
  return a.found == b.found && a.how == b.how && a.meanings == b.meanings;
}
inline bool operator!=(const Synonym& a, const Synonym& b) { return !(a == b); }
inline bool operator!=(const Meaning& a, const Meaning& b) { return !(a == b); }
inline bool operator!=(const Entry& a, const Entry& b) { return !(a == b); }

// ## Errors

// A thesaurus that could not be opened: which file, and why.
class ThesaurusError : public std::runtime_error {
 public:
  enum class Kind {
    kNotFound,    // a file does not exist
    kPermission,  // a file may not be read
    kFormat,      // a file is there but is no thesaurus, or no dictionary
    kSystem,      // any other failure of the system (a read error, no memory, ...)
  };

  // what() is "PATH: REASON".
  ThesaurusError(Kind kind, std::string path, std::string reason);

  Kind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  Kind kind_;
  std::string path_;
  std::string reason_;
};

// ## Opening

struct ThesaurusOptions {
  std::string idx;  // the index file
  std::string dat;  // the data file

  // Word forms. With `forms` off, or when no morphology can be had for the language,
  // lookups are exact (as given, then lower-cased) and formsAvailable() says why not.
  bool forms = true;
  // The Hunspell dictionary, PREFIX.aff and PREFIX.dic. Empty: $QUORLEX_HUNSPELL when
  // set, else /usr/share/hunspell/LANG for the language (see `language`).
  std::string hunspell;
  // The irregular forms of English (a file `quorlex wordnet` writes as PREFIX.forms).
  // Empty: the one beside the index, else the one in `dataDir`, else WordNet's
  // exception lists in /usr/share/wordnet.
  std::string irregular;
  // What each meaning means (a file `quorlex wordnet` writes as PREFIX.senses). Empty:
  // the one beside the index, when there is one.
  std::string senses;
  // Where installed data is found: the English irregular forms and the stop lists
  // (stop_LANG.txt, as stop_en.txt). Empty: none.
  std::string dataDir;
  // The thesaurus's language ("en_US", "de_DE", "fr"). Empty: taken from the index
  // file's name as given, before any symbolic link is followed: th_de_DE_v2.idx gives
  // "de_DE", thes_fr.idx "fr", th_en_US_wordnet.idx "en_US".
  std::string language;

  // PREFIX.idx and PREFIX.dat, and as `dataDir` the folder that holds them when it
  // holds a stop list for their language, as the folder of the installed English
  // thesaurus does; the rest left as above. The defaults are then the quorlex
  // command's: a rewrite leaves the stop list's words alone.
  static ThesaurusOptions forPrefix(const std::string& prefix);
};

class Thesaurus {
 public:
  // Opens the pair, its senses file and, unless turned off, its word forms. Throws
  // ThesaurusError when either file cannot be read, or when a Hunspell dictionary named in
  // the options (or by $QUORLEX_HUNSPELL) cannot be loaded; kFormat when a file is not a
  // regular file or is no thesaurus: an index whose first line names no character set,
  // whose second is no count, or whose first entry lines are not "word|offset"; a data
  // file whose first line names no character set, or where the index's first entry, its
  // last and a few between do not begin "word|count" for their word; a senses file that
  // is damaged or was made for another pair. A dictionary merely not installed for the
  // language is no error: see formsAvailable().
  explicit Thesaurus(const ThesaurusOptions& options);
  ~Thesaurus();

  // Not copyable (it owns the open files); movable. A moved-from thesaurus may only be
  // destroyed or assigned to.
  Thesaurus(const Thesaurus&) = delete;
  Thesaurus& operator=(const Thesaurus&) = delete;
  Thesaurus(Thesaurus&&) noexcept;
  Thesaurus& operator=(Thesaurus&&) noexcept;

  // ### Looking up

  // The entries for `word`, in the order to show them: the word as given when it is an
  // entry, else its lower-case form (under the calling thread's culture) when that is;
  // then, with `forms`, one entry for each base form that is an entry ("axes" gives "ax"
  // and "axis"; "made" gives "made", then "make"). Empty when none is found. An entry
  // reached through a base form shows first the meanings of the parts of speech the
  // word can have as that form ("ran" the verb's, "happier" the adjective's and the
  // adverb's, "houses" the noun's and the verb's; see WordForms::partsOf), then the
  // others, each group in the file's order.
  std::vector<Entry> lookup(std::string_view word, bool forms = true) const;

  // The base forms of `word` that are entries of this thesaurus, in the order lookup
  // would show them: the word itself first when it is an entry (as given or
  // lower-cased), then its base forms. Empty when there is none.
  std::vector<std::string> baseForms(std::string_view word) const;

  // True when `word` is an entry exactly as given.
  bool contains(std::string_view word) const;

  // ### The entries in index order

  // The number of index entries.
  std::size_t size() const;
  // Entry i's word. REQUIRES: i < size().
  std::string wordAt(std::size_t i) const;
  // The first entry whose word starts with `prefix`, and one past the last, for an index
  // in the byte order of its character set (as `quorlex index` writes it and lookups
  // need): entries [first, last) all start with `prefix`.
  std::pair<std::size_t, std::size_t> prefixRange(std::string_view prefix) const;
  // How often entry i's word was used, over all its senses, in the corpus its senses
  // file was counted from (WordNet's sense-tagged texts for the English thesaurus): what
  // ranks completions. 0 without a senses file, and for an entry whose block there is
  // damaged. REQUIRES: i < size().
  std::uint64_t tagCount(std::size_t i) const;

  // ### About the pair

  const std::string& idxPath() const;
  const std::string& datPath() const;
  // The character set the index names, as iconv knows it ("UTF-8", "ISO8859-2").
  const std::string& charset() const;
  // False when iconv does not know that character set: its text is then taken for
  // UTF-8, and what is not UTF-8 comes out as U+FFFD.
  bool charsetKnown() const;
  // The language, as ThesaurusOptions describes; empty when unknown.
  const std::string& language() const;
  // True when word forms are in use; otherwise formsNote() says why not ("no Hunspell
  // dictionary for de_DE in /usr/share/hunspell"). Empty note when forms are in use or
  // were turned off.
  bool formsAvailable() const;
  const std::string& formsNote() const;
  // The stop list for the language found in dataDir, or empty when there is none.
  const std::string& stopListPath() const;

  // What the rewrite engine and the servers build on; not for hosts.
  class Impl;
  const Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_THESAURUS_H_
