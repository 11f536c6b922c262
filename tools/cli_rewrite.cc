#include "tools/cli_rewrite.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "runtime/culture.h"
#include "tools/atomic_file.h"

namespace quorlex::tools {

namespace {

constexpr std::size_t kChunk = 64 * 1024;
// A word longer than this goes through unchanged and is never held whole.
constexpr std::size_t kMaxWord = 256;
// Characters split across two reads are held back; no encoding has longer ones.
constexpr std::size_t kMaxCharacter = 16;
// The resolution of the rate: a word is replaced when a draw below kRateScale falls
// under rate * kRateScale.
constexpr int kRateScale = 1 << 30;

enum class CaseForm { kAsGiven, kCapitalised, kAllCapitals };

bool isUpper(wchar_t c) {
  return c < 0x80 ? (c >= L'A' && c <= L'Z') : std::iswupper(static_cast<wint_t>(c)) != 0;
}

// How the character set of the locale is read: UTF-8 by a decoder of our own (the common
// case, and the one that has to be fast), one-byte sets by a table, any other through
// the C library.
enum class Reading { kUtf8, kSingleByte, kMultibyte };

// The character at `p` (with `size` bytes there) in UTF-8: its length and code point, or
// 0 when it could still become valid with more bytes, or -1 when its first byte begins
// no character.
int decodeUtf8(const unsigned char* p, std::size_t size, wchar_t* wide) {
  unsigned char lead = p[0];
  std::size_t length;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return -1;
  }
  std::size_t available = size < length ? size : length;
  if (available > 1 && (p[1] < low || p[1] > high)) return -1;
  for (std::size_t i = 2; i < available; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return -1;
  }
  if (available < length) return 0;
  std::uint32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (p[i] & 0x3F);
  *wide = static_cast<wchar_t>(code);
  return static_cast<int>(length);
}

// The words met so far and what each can become. A text's common words come back
// millions of times, so a hit costs one probe of a flat table and reads one entry. The
// table starts again empty when its entries take more than kBudget bytes.
class WordCache {
 public:
  static constexpr std::size_t kBudget = 16 * 1024 * 1024;

  WordCache() : slots_(kFirstSlots) {}
  // Not copyable: a copy of a cache is no use to anyone.
  WordCache(const WordCache&) = delete;
  WordCache& operator=(const WordCache&) = delete;

  // What `word` can become, or null when it has not been added. Valid until add().
  const Candidates* find(std::string_view word, std::size_t hash) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.entry == 0) return nullptr;
      if (slot.hash == fingerprint(hash)) {
        const Entry& entry = entries_[slot.entry - 1];
        if (entry.word == word) return &entry.candidates;
      }
    }
  }

  // Adds `word`, which find() did not find. Valid until the next add().
  const Candidates& add(std::string_view word, std::size_t hash, const Candidates& candidates) {
    std::size_t cost = sizeof(Entry) + 2 * sizeof(Slot) + word.size() + candidates.memoryUse();
    if (bytes_ + cost > kBudget) {
      entries_.clear();
      std::fill(slots_.begin(), slots_.end(), Slot{});
      bytes_ = 0;
    }
    if (2 * (entries_.size() + 1) > slots_.size()) grow();
    bytes_ += cost;
    // A copy holds no spare capacity.
    entries_.push_back(Entry{std::string(word), candidates});
    place(hash, static_cast<std::uint32_t>(entries_.size()));
    return entries_.back().candidates;
  }

 private:
  static constexpr std::size_t kFirstSlots = 1 << 12;

  struct Entry {
    std::string word;
    Candidates candidates;
  };
  struct Slot {
    std::uint32_t hash = 0;   // fingerprint() of the word's hash
    std::uint32_t entry = 0;  // 1 + the index in entries_; 0 for a free slot
  };

  // The high bits, which the slot's index does not already tell apart.
  static std::uint32_t fingerprint(std::size_t hash) {
    return static_cast<std::uint32_t>(hash >> 32);
  }

  void place(std::size_t hash, std::uint32_t entry) {
    std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{fingerprint(hash), entry};
  }

  void grow() {
    std::vector<Slot> old(2 * slots_.size());
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry != 0) {
        place(std::hash<std::string_view>()(entries_[slot.entry - 1].word), slot.entry);
      }
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half in use
  std::vector<Entry> entries_;
  std::size_t bytes_ = 0;
};

class Rewriter {
 public:
  Rewriter(const Thesaurus& thesaurus, Random* random, double rate,
           std::unordered_set<std::string> stopWords, Output* output)
      : thesaurus_(thesaurus),
        culture_(currentCulture()),
        random_(random),
        rate_(rate),
        threshold_(static_cast<int>(rate * kRateScale)),
        stopWords_(std::move(stopWords)),
        output_(output),
        input_(new char[kChunk + kMaxCharacter]) {
    std::string charset = localeCharset();
    if (isUtf8(charset)) {
      reading_ = Reading::kUtf8;
    } else if (MB_CUR_MAX == 1) {
      reading_ = Reading::kSingleByte;
    } else {
      reading_ = Reading::kMultibyte;
    }
    for (int byte = 0; byte < 256; ++byte) {
      wint_t wide = reading_ == Reading::kUtf8 ? (byte < 0x80 ? static_cast<wint_t>(byte) : WEOF)
                                                : std::btowc(byte);
      wide_[byte] = static_cast<wchar_t>(wide);
      letter_[byte] = wide != WEOF && std::iswalpha(wide) != 0;
    }
    for (int byte = 0; byte < 0x80; ++byte) {
      wint_t upper = std::towupper(static_cast<wint_t>(byte));
      upperAscii_[byte] = upper < 0x80 ? static_cast<char>(upper) : '\0';
    }
    wordBytes_.reserve(kMaxWord);
  }

  // Not copyable: it holds the state of one stream.
  Rewriter(const Rewriter&) = delete;
  Rewriter& operator=(const Rewriter&) = delete;

  // Streams the file open at `fd` to the output. kFileError when reading fails
  // (reported, naming `name`); the output's own state is the caller's to ask.
  Status pass(int fd, const std::string& name) {
    std::size_t kept = 0;
    state_ = std::mbstate_t{};
    for (;;) {
      ssize_t got = read(fd, input_.get() + kept, kChunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        report(name + ": " + std::strerror(errno));
        scan(input_.get(), kept, true);
        endWord();
        return Status::kFileError;
      }
      std::size_t size = kept + static_cast<std::size_t>(got);
      bool end = got == 0;
      std::size_t used = scan(input_.get(), size, end);
      if (end) {
        endWord();
        return Status::kOk;
      }
      if (output_->stopped()) return Status::kOk;
      kept = size - used;
      std::memmove(input_.get(), input_.get() + used, kept);
      // Each read is answered at once, so that the filter also serves a person typing.
      output_->flush();
    }
  }

 private:
  // Takes the characters of the `size` bytes at `text`; returns how many bytes it took.
  // Without `end`, a character cut off at the end is left for the next call.
  std::size_t scan(const char* text, std::size_t size, bool end) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    std::size_t i = 0;
    while (i < size && !output_->stopped()) {
      if (p[i] < 0x80 && reading_ != Reading::kMultibyte) {
        std::size_t j = i + 1;
        if (letter_[p[i]]) {
          while (j < size && p[j] < 0x80 && letter_[p[j]]) ++j;
          letters(p + i, j - i);
        } else {
          while (j < size && p[j] < 0x80 && !letter_[p[j]]) ++j;
          other(p + i, j - i);
        }
        i = j;
        continue;
      }
      wchar_t wide = 0;
      int length = character(p + i, size - i, end, &wide);
      if (length == 0) break;
      if (length > 0 && std::iswalpha(static_cast<wint_t>(wide))) {
        letter(p + i, static_cast<std::size_t>(length), wide);
      } else {
        other(p + i, length > 0 ? static_cast<std::size_t>(length) : 1);
      }
      i += length > 0 ? static_cast<std::size_t>(length) : 1;
    }
    return i;
  }

  // The length of the character at `p`, 0 when it needs bytes not read yet, or -1 when
  // the byte at `p` begins none.
  int character(const unsigned char* p, std::size_t size, bool end, wchar_t* wide) {
    switch (reading_) {
      case Reading::kUtf8: {
        int length = decodeUtf8(p, size, wide);
        return length == 0 && end ? -1 : length;
      }
      case Reading::kSingleByte:
        if (wide_[p[0]] == static_cast<wchar_t>(WEOF)) return -1;
        *wide = wide_[p[0]];
        return 1;
      case Reading::kMultibyte: {
        std::mbstate_t state = state_;
        std::size_t length =
            std::mbrtowc(wide, reinterpret_cast<const char*>(p), size, &state);
        if (length == static_cast<std::size_t>(-2) && !end && size < kMaxCharacter) return 0;
        if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
          state_ = std::mbstate_t{};
          return -1;
        }
        state_ = state;
        if (length == 0) {
          *wide = L'\0';
          return 1;
        }
        return static_cast<int>(length);
      }
    }
    return -1;
  }

  // A run of ASCII letters.
  void letters(const unsigned char* p, std::size_t size) {
    if (!longWord_ && wordBytes_.size() + size <= kMaxWord) {
      wordBytes_.append(reinterpret_cast<const char*>(p), size);
      for (std::size_t i = 0; i < size; ++i) wordChars_.push_back(wide_[p[i]]);
      return;
    }
    overflow(p, size);
  }

  void letter(const unsigned char* p, std::size_t size, wchar_t wide) {
    if (!longWord_ && wordBytes_.size() + size <= kMaxWord) {
      wordBytes_.append(reinterpret_cast<const char*>(p), size);
      wordChars_.push_back(wide);
      return;
    }
    overflow(p, size);
  }

  // Letters past the longest word that is looked up: the word so far and the rest of
  // it go out as they are.
  void overflow(const unsigned char* p, std::size_t size) {
    if (!longWord_) {
      output_->write(wordBytes_);
      wordBytes_.clear();
      wordChars_.clear();
      longWord_ = true;
    }
    output_->write(std::string_view(reinterpret_cast<const char*>(p), size));
  }

  void other(const unsigned char* p, std::size_t size) {
    endWord();
    output_->write(std::string_view(reinterpret_cast<const char*>(p), size));
  }

  void endWord() {
    if (longWord_) {
      longWord_ = false;
      return;
    }
    if (wordBytes_.empty()) return;
    std::string_view synonym = replacement();
    if (synonym.empty()) {
      output_->write(wordBytes_);
    } else {
      writeInCase(synonym);
    }
    wordBytes_.clear();
    wordChars_.clear();
  }

  // The synonym the word at hand becomes, or empty when it stays.
  std::string_view replacement() {
    if (threshold_ == 0) return {};
    const Candidates& candidates = candidatesOfWord();
    if (candidates.empty()) return {};
    if (rate_ < 1.0 && random_->Next(kRateScale) >= threshold_) return {};
    return candidates.draw(random_);
  }

  const Candidates& candidatesOfWord() {
    std::size_t hash = std::hash<std::string_view>()(wordBytes_);
    if (const Candidates* found = cache_.find(wordBytes_, hash)) return *found;
    std::string lower = culture_.toAnsi(culture_.toLower(wordChars_));
    if (stopWords_.count(lower) == 0) {
      thesaurus_.candidates(lower, &scratch_);
    } else {
      scratch_.clear();
    }
    return cache_.add(wordBytes_, hash, scratch_);
  }

  CaseForm caseForm() const {
    std::size_t upper = 0;
    for (wchar_t c : wordChars_) upper += isUpper(c) ? 1 : 0;
    if (wordChars_.size() > 1 && upper == wordChars_.size()) return CaseForm::kAllCapitals;
    return isUpper(wordChars_.front()) ? CaseForm::kCapitalised : CaseForm::kAsGiven;
  }

  void writeInCase(std::string_view synonym) {
    CaseForm form = caseForm();
    if (form == CaseForm::kAsGiven) {
      output_->write(synonym);
      return;
    }
    // Most synonyms are ASCII, whose capitals the table has at hand.
    std::string ascii(synonym);
    bool tabled = true;
    for (std::size_t i = 0; i < (form == CaseForm::kCapitalised ? 1 : ascii.size()); ++i) {
      auto byte = static_cast<unsigned char>(ascii[i]);
      if (byte >= 0x80 || upperAscii_[byte] == '\0') {
        tabled = false;
        break;
      }
      ascii[i] = upperAscii_[byte];
    }
    if (tabled) {
      output_->write(ascii);
      return;
    }
    String wide = culture_.fromAnsi(std::string(synonym).c_str());
    if (form == CaseForm::kCapitalised) {
      wide[0] = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(wide[0])));
    } else {
      for (wchar_t& c : wide) c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    }
    output_->write(culture_.toAnsi(wide));
  }

  const Thesaurus& thesaurus_;
  const Culture& culture_;
  Random* random_;
  double rate_;
  int threshold_;
  std::unordered_set<std::string> stopWords_;
  Output* output_;

  Reading reading_;
  bool letter_[256];
  wchar_t wide_[256];
  // The capital of each ASCII character where the locale's is ASCII too, else NUL (as
  // for 'i' in Turkish, whose capital is U+0130).
  char upperAscii_[0x80];
  std::mbstate_t state_{};
  std::unique_ptr<char[]> input_;

  std::string wordBytes_;
  String wordChars_;
  bool longWord_ = false;

  WordCache cache_;
  Candidates scratch_;  // the candidates of the word being looked up
};

// The stop file's words, lower-cased, one a line; empty lines are no words.
Status readStopWords(const std::string& path, std::unordered_set<std::string>* words) {
  std::string bytes;
  std::string error;
  if (readWholeFile(path, &bytes, &error) != Status::kOk) {
    report(error);
    return Status::kFileError;
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) words->insert(lowerCase(line));
  }
  return Status::kOk;
}

}  // namespace

Status rewrite(const Thesaurus& thesaurus, Random* random, const RewriteOptions& options,
               Output* output) {
  std::unordered_set<std::string> stopWords;
  if (!options.stopFile.empty()) {
    Status status = readStopWords(options.stopFile, &stopWords);
    if (status != Status::kOk) return status;
  }
  Rewriter rewriter(thesaurus, random, options.rate, std::move(stopWords), output);

  static const std::vector<std::string> kStandardInput = {"-"};
  const std::vector<std::string>& files = options.files.empty() ? kStandardInput : options.files;
  Status result = Status::kOk;
  for (const std::string& file : files) {
    bool standardInput = file == "-";
    int fd = standardInput ? STDIN_FILENO : open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      report(file + ": " + std::strerror(errno));
      result = Status::kFileError;
      continue;
    }
    Status status = rewriter.pass(fd, standardInput ? "standard input" : file);
    if (!standardInput) close(fd);
    if (status != Status::kOk) result = status;
    if (output->stopped()) break;
  }
  output->flush();
  return output->status() != Status::kOk ? output->status() : result;
}

}  // namespace quorlex::tools
