// The two files of a thesaurus pair as the UTF-8 interface opens them, and what makes
// them a thesaurus: the checks a pair passes before anything answers from it.
#ifndef QUORLEX_SERVICE_THESAURUS_FILE_H_
#define QUORLEX_SERVICE_THESAURUS_FILE_H_

#include <string>
#include <string_view>

namespace quorlex {

class Wordvane;

// Opens `path` for reading, following symbolic links, without waiting for a FIFO's
// writer, and returns its descriptor, which the caller closes. Only a regular file is
// opened: the engine reads its files at the positions the index names, and a FIFO, a
// device or a socket would make it wait for a writer for ever or read without end.
// Throws ThesaurusError: kNotFound or kPermission as the system answers, kSystem for a
// folder ("Is a directory") and any other failure, kFormat for a file that is not a
// regular file.
int openRegularFile(const std::string& path);

// A thesaurus file open for reading.
class ThesaurusFile {
 public:
  // Opens `path` as openRegularFile does, deciding on the file it opened, so that no
  // file put in its place meanwhile can pass.
  explicit ThesaurusFile(std::string path);
  ~ThesaurusFile();

  // Not copyable or movable: the one owner of its descriptor.
  ThesaurusFile(const ThesaurusFile&) = delete;
  ThesaurusFile& operator=(const ThesaurusFile&) = delete;

  const std::string& path() const { return path_; }
  int fd() const { return fd_; }
  // A name that opens this very file again, whatever `path` names by then; valid while
  // this object lives.
  std::string reopenPath() const;
  // The whole file. Throws ThesaurusError (kSystem) on a read error.
  std::string read() const;

 private:
  std::string path_;
  int fd_;
};

// The character set a file's first line names: the line without a UTF-8 byte-order mark
// and without blanks around it.
std::string charsetOf(std::string_view firstLine);

// True for decimal digits with at most blanks (spaces, tabs) around them: the count
// line of an index, the offset of an index entry, the count of a data entry's header.
bool isDecimal(std::string_view text);

// Throws ThesaurusError (kFormat, "not a thesaurus index: ...") unless the head of the
// index reads as one: a first line naming a character set (known to iconv or not: ASCII
// without blanks or '|'), a count line, and, when the count is not 0, entry lines
// "word|offset" (the first few are read).
void checkIndexFormat(const ThesaurusFile& index);

// Throws ThesaurusError (kFormat, "not a thesaurus data file: ...") unless the data file
// reads as the one `index` was made for: a first line naming a character set, and, at
// the positions the index gives its first entry, its last and a few between, a header
// "word|count" for the entry's own word. Reads a few lines, never the whole file.
// REQUIRES: `index` loaded from the pair's index.
void checkDataFormat(const ThesaurusFile& data, const Wordvane& index);

}  // namespace quorlex

#endif  // QUORLEX_SERVICE_THESAURUS_FILE_H_
