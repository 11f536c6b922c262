#include "service/thesaurus.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/line_reader.h"
#include "runtime/culture.h"
#include "service/byte_loads.h"
#include "service/letters.h"
#include "service/resolver.h"
#include "service/text_file.h"
#include "service/thesaurus_file.h"
#include "service/thesaurus_impl.h"

namespace quorlex {

namespace {

constexpr const char kReplacement[] = "\xEF\xBF\xBD";
constexpr const char kHunspellFolder[] = "/usr/share/hunspell";
constexpr const char kWordNetFolder[] = "/usr/share/wordnet";
// The forms file the English thesaurus is installed with, for every English thesaurus.
constexpr const char kEnglishFormsFile[] = "th_en_US_wordnet.forms";

bool exists(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::fclose(file);
  return true;
}

std::string baseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string withoutExtension(const std::string& path, std::string_view extension) {
  if (path.size() > extension.size() &&
      path.compare(path.size() - extension.size(), extension.size(), extension) == 0) {
    return path.substr(0, path.size() - extension.size());
  }
  return path;
}

// "th_de_DE_v2" gives "de_DE", "thes_fr" "fr", "en_small" "en": a two-letter code (or
// three letters with a region), then an optional region, then the end or '_'.
std::string languageOf(const std::string& idxPath) {
  std::string name = withoutExtension(baseName(idxPath), ".idx");
  for (std::string_view prefix : {"th_", "thes_", "hyph_"}) {
    if (name.rfind(prefix, 0) == 0) {
      name.erase(0, prefix.size());
      break;
    }
  }
  auto lower = [&](std::size_t i) { return i < name.size() && std::islower(static_cast<unsigned char>(name[i])); };
  auto upper = [&](std::size_t i) { return i < name.size() && std::isupper(static_cast<unsigned char>(name[i])); };
  auto ends = [&](std::size_t i) { return i == name.size() || name[i] == '_' || name[i] == '-'; };
  std::size_t letters = lower(0) && lower(1) ? (lower(2) ? 3 : 2) : 0;
  if (letters == 0) return "";
  bool region = name.size() > letters + 2 && name[letters] == '_' && upper(letters + 1) &&
                upper(letters + 2) && ends(letters + 3);
  if (region) return name.substr(0, letters + 3);
  return letters == 2 && ends(2) ? name.substr(0, 2) : "";
}

// The Hunspell dictionary for `language` in `folder`: the language itself, else its
// main region (de -> de_DE), else the first region found.
std::string hunspellFor(const std::string& language, const std::string& folder) {
  if (language.empty()) return "";
  std::string base = language.substr(0, language.find('_'));
  std::string upper;
  for (char c : base) upper.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  for (const std::string& name : {language, base, base + "_" + upper}) {
    if (exists(folder + "/" + name + ".dic") && exists(folder + "/" + name + ".aff")) {
      return folder + "/" + name;
    }
  }
  std::vector<std::string> regions;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* item = readdir(dir)) {
      std::string file = item->d_name;
      if (file.rfind(base + "_", 0) == 0 && file.size() > 4 &&
          file.compare(file.size() - 4, 4, ".dic") == 0) {
        regions.push_back(file.substr(0, file.size() - 4));
      }
    }
    closedir(dir);
  }
  std::sort(regions.begin(), regions.end());
  for (const std::string& name : regions) {
    if (exists(folder + "/" + name + ".aff")) return folder + "/" + name;
  }
  return "";
}

// The stop list for `language` in `folder`: stop_LANG.txt for the language with its
// region, else without; empty when there is none.
std::string stopListIn(const std::string& folder, const std::string& language) {
  if (folder.empty() || language.empty()) return "";
  for (const std::string& name : {language, language.substr(0, language.find('_'))}) {
    std::string path = folder + "/stop_" + name + ".txt";
    if (exists(path)) return path;
  }
  return "";
}

// Shows `each` the bytes of `text` as numbers of eight that cover them all, some bytes
// more than once and the lanes left over zero: enough for a test of whether any byte is
// of a kind, without a loop over the bytes of the end.
template <typename Each>
void forEachEight(std::string_view text, Each each) {
  const char* p = text.data();
  std::size_t size = text.size();
  if (size >= 8) {
    for (std::size_t i = 0; i + 8 <= size; i += 8) each(loadLittleEndian<8>(p + i));
    if (size % 8 != 0) each(loadLittleEndian<8>(p + size - 8));
  } else if (size >= 4) {
    each(loadLittleEndian<4>(p) | loadLittleEndian<4>(p + size - 4) << 32);
  } else if (size > 0) {
    each(loadLittleEndian<1>(p) | loadLittleEndian<1>(p + size / 2) << 8 | loadLittleEndian<1>(p + size - 1) << 16);
  }
}

bool isAscii(std::string_view text) {
  std::uint64_t bits = 0;
  forEachEight(text, [&bits](std::uint64_t eight) { bits |= eight; });
  return (bits & kByteHighBits) == 0;
}

}  // namespace

// A trailing parenthesised note: "joyful (similar term)" is "joyful" of the kind
// "similar term"; the kind is empty for a synonym without one. The note opens at the
// last " (", with no ')' after it but the last byte: the last '(' is looked for, then
// the one before it while it is no " (", and a ')' after one ends the search.
RawSynonym splitNote(std::string_view text) {
  if (text.size() <= 3 || text.back() != ')') return RawSynonym{text, {}};
  const char* begin = text.data();
  const char* last = begin + text.size() - 1;
  const char* noClose = last;  // no ')' lies between here and the last byte
  for (const char* end = last;;) {
    const auto* paren = static_cast<const char*>(memrchr(begin, '(', static_cast<std::size_t>(end - begin)));
    if (paren == nullptr ||
        std::memchr(paren + 1, ')', static_cast<std::size_t>(noClose - (paren + 1))) != nullptr) {
      break;
    }
    noClose = paren;
    if (paren > begin && paren[-1] == ' ') {
      auto open = static_cast<std::size_t>(paren - 1 - begin);
      if (open == 0 || open + 3 >= text.size()) break;
      return RawSynonym{text.substr(0, open), text.substr(open + 2, text.size() - open - 3)};
    }
    end = paren;
  }
  return RawSynonym{text, {}};
}

std::string RawMeaning::gloss() const {
  std::string_view first = fields.substr(0, fields.find('|'));
  if (!glossHasLabel) return std::string(first);
  std::string gloss;
  gloss.reserve(label.size() + 1 + first.size());
  gloss.append(label).append(1, ' ').append(first);
  return gloss;
}

std::string lowerUtf8(std::string_view word) {
  std::string buffer;
  std::string_view lower = lowerUtf8(word, &buffer);
  return lower.data() == word.data() ? std::string(word) : std::move(buffer);
}

std::string_view lowerUtf8(std::string_view word, std::string* buffer) {
  // ASCII without capitals is its own lower case in every locale. A capital is a letter
  // whose bit 5 is clear; shifted by two it lies under its byte's bit 7.
  std::uint64_t bits = 0;
  std::uint64_t capitals = 0;
  forEachEight(word, [&bits, &capitals](std::uint64_t eight) {
    bits |= eight;
    capitals |= asciiLetterBits(eight) & ~(eight << 2);
  });
  bool ascii = (bits & kByteHighBits) == 0;
  if (ascii && capitals == 0) return word;
  const Culture& culture = currentCulture();
  String lower = culture.toLower(ascii ? String(word.begin(), word.end()) : utf8ToWide(word));
  if (std::all_of(lower.begin(), lower.end(), [](wchar_t c) { return c < 0x80; })) {
    buffer->assign(lower.begin(), lower.end());
  } else {
    *buffer = wideToUtf8(lower);
  }
  return *buffer;
}

const char* howName(How how) {
  switch (how) {
    case How::kExact:
      return "exact";
    case How::kLowerCase:
      return "lower-case";
    case How::kForms:
      return "forms";
  }
  return "exact";
}

ThesaurusError::ThesaurusError(Kind kind, std::string path, std::string reason)
    : std::runtime_error(path + ": " + reason),
      kind_(kind),
      path_(std::move(path)),
      reason_(std::move(reason)) {}

ThesaurusOptions ThesaurusOptions::forPrefix(const std::string& prefix) {
  ThesaurusOptions options;
  options.idx = prefix + ".idx";
  options.dat = prefix + ".dat";
  // The data installed with a thesaurus lies beside it, as the command's does.
  std::size_t slash = prefix.rfind('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : prefix.substr(0, slash);
  if (!stopListIn(folder, languageOf(options.idx)).empty()) options.dataDir = folder;
  return options;
}

// ## Impl

Thesaurus::Impl::Impl(const ThesaurusOptions& options) : idx(options.idx), dat(options.dat) {
  ThesaurusFile indexFile(idx);
  ThesaurusFile dataFile(dat);
  // Checked before the core loads it, which would take a file of any other kind for an
  // empty index, and a negative count for a reason to write its own error lines.
  checkIndexFormat(indexFile);
  // The core opens the files checked here, not whatever the paths name by now.
  wordvane_ = std::make_unique<Wordvane>(indexFile.reopenPath().c_str(), dataFile.reopenPath().c_str());
  if (wordvane_->get_th_encoding() == nullptr) {
    throw ThesaurusError(ThesaurusError::Kind::kSystem, idx, "the thesaurus could not be loaded");
  }
  checkDataFormat(dataFile, *wordvane_);
  hashPlaces();
  charset = charsetOf(wordvane_->get_th_encoding());
  toFile_ = Converter::open("UTF-8", charset, Converter::Failure::kReject);
  toUtf8_ = Converter::open(charset, "UTF-8", Converter::Failure::kReplace, kReplacement);
  if (!toFile_ || !toUtf8_) {
    // A character set iconv does not know: its text is taken for UTF-8.
    toFile_ = Converter::open("UTF-8", "UTF-8", Converter::Failure::kReject);
    toUtf8_ = Converter::open("UTF-8", "UTF-8", Converter::Failure::kReplace, kReplacement);
    charsetKnown = false;
  }
  std::string ascii;
  for (int c = 0; c < 0x80; ++c) ascii.push_back(static_cast<char>(c));
  std::string inFile;
  std::string back;
  asciiAsUtf8_ = toFile_->convert(ascii, &inFile) && inFile == ascii && toUtf8_->convert(ascii, &back) && back == ascii;
  language = options.language.empty() ? languageOf(idx) : options.language;
  stopListPath = stopListIn(options.dataDir, language);
  if (options.forms) openForms(options);
  openSenses(options, dataFile);
}

void Thesaurus::Impl::openSenses(const ThesaurusOptions& options, const ThesaurusFile& dataFile) {
  std::string path = options.senses.empty() ? withoutExtension(idx, ".idx") + ".senses" : options.senses;
  if (options.senses.empty() && !exists(path)) return;
  // The size of the data file the core reads, whatever the path names by now.
  struct stat data {};
  if (fstat(dataFile.fd(), &data) != 0) throwFileError(dat, errno);
  senses_ = std::make_unique<SenseFile>(
      path, size(), [this](std::size_t i) { return wordvane_->entryWord(static_cast<int>(i)); },
      static_cast<std::uint64_t>(data.st_size));
}

void Thesaurus::Impl::openForms(const ThesaurusOptions& options) {
  std::string hunspell = options.hunspell;
  if (hunspell.empty()) {
    const char* fromEnvironment = std::getenv("QUORLEX_HUNSPELL");
    if (fromEnvironment != nullptr) hunspell = fromEnvironment;
  }
  std::unique_ptr<HunspellDictionary> dictionary;
  if (!hunspell.empty()) {
    dictionary = std::make_unique<HunspellDictionary>(hunspell);
  } else {
    std::string found = hunspellFor(language, kHunspellFolder);
    if (!found.empty()) dictionary = std::make_unique<HunspellDictionary>(found);
  }

  std::unique_ptr<IrregularForms> irregular;
  bool english = isEnglish(language);
  if (english) {
    std::string beside = withoutExtension(idx, ".idx") + ".forms";
    std::string installed = options.dataDir.empty() ? "" : options.dataDir + "/" + kEnglishFormsFile;
    if (!options.irregular.empty()) {
      irregular = std::make_unique<IrregularForms>(IrregularForms::readFile(options.irregular));
    } else if (exists(beside)) {
      irregular = std::make_unique<IrregularForms>(IrregularForms::readFile(beside));
    } else if (!installed.empty() && exists(installed)) {
      irregular = std::make_unique<IrregularForms>(IrregularForms::readFile(installed));
    } else if (exists(std::string(kWordNetFolder) + "/verb.exc")) {
      irregular = std::make_unique<IrregularForms>(IrregularForms::readWordNet(kWordNetFolder));
    }
  }
  if (!english && dictionary == nullptr) {
    formsNote = language.empty()
                    ? "the language of " + idx + " is not known from its name, so word forms are unavailable (name a dictionary with --hunspell)"
                    : "no Hunspell dictionary for " + language + " in " + kHunspellFolder +
                          ", so word forms are unavailable";
    return;
  }
  forms_ = std::make_unique<WordForms>(language, std::move(irregular), std::move(dictionary));
}

std::optional<std::string_view> Thesaurus::Impl::toFile(std::string_view utf8, std::string* buffer) const {
  if (asciiAsUtf8_ && isAscii(utf8)) return utf8;
  buffer->clear();
  if (!toFile_->convert(utf8, buffer)) return std::nullopt;
  return std::string_view(*buffer);
}

std::string Thesaurus::Impl::toUtf8(std::string_view fileText) const {
  std::string converted;
  toUtf8(fileText, &converted);
  return converted;
}

void Thesaurus::Impl::toUtf8(std::string_view fileText, std::string* out) const {
  if (asciiAsUtf8_ && isAscii(fileText)) {
    out->append(fileText);
  } else {
    toUtf8_->convert(fileText, out);
  }
}

template <typename Below>
std::size_t Thesaurus::Impl::firstNotBelow(Below below) const {
  int low = 0;
  int high = wordvane_->entryCount();
  while (low < high) {
    int middle = low + (high - low) / 2;
    if (below(wordvane_->entryWord(middle))) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return static_cast<std::size_t>(low);
}

void Thesaurus::Impl::hashPlaces() {
  std::size_t entries = size();
  // Out of byte order, the search finds what bisecting it finds, which a table would not.
  for (std::size_t i = 1; i < entries; ++i) {
    int order = std::strcmp(wordvane_->entryWord(static_cast<int>(i - 1)), wordvane_->entryWord(static_cast<int>(i)));
    if (order > 0) return;
    repeatsWords_ = repeatsWords_ || order == 0;
  }
  std::size_t slots = 16;
  while (slots < entries + entries / 2) slots *= 2;
  places_.assign(slots, 0);
  for (std::size_t i = 0; i < entries; ++i) {
    std::string_view word = wordvane_->entryWord(static_cast<int>(i));
    std::uint64_t hash = std::hash<std::string_view>()(word);
    std::size_t slot = probe(word, hash);
    // A word the index repeats keeps its first place, as bisecting finds it.
    if (places_[slot] == 0) places_[slot] = (hash & kPrintMask) | (i + 1);
  }
}

std::size_t Thesaurus::Impl::probe(std::string_view fileWord, std::uint64_t hash) const {
  std::size_t mask = places_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    std::uint64_t held = places_[slot];
    if (held == 0) return slot;
    if ((held & kPrintMask) == (hash & kPrintMask) && entryIs((held & ~kPrintMask) - 1, fileWord)) return slot;
  }
}

bool Thesaurus::Impl::entryIs(std::size_t place, std::string_view word) const {
  // Read no further than the word: an entry that is longer differs at its length.
  const char* entry = wordvane_->entryWord(static_cast<int>(place));
  return std::strncmp(entry, word.data(), word.size()) == 0 && entry[word.size()] == '\0';
}

std::optional<std::size_t> Thesaurus::Impl::placeOf(std::string_view fileWord) const {
  // The index is in byte order wherever lookups work; a NUL cannot be in an entry.
  if (fileWord.find('\0') != std::string_view::npos) return std::nullopt;
  if (!places_.empty()) {
    std::uint64_t held = places_[probe(fileWord, std::hash<std::string_view>()(fileWord))];
    if (held == 0) return std::nullopt;
    return static_cast<std::size_t>((held & ~kPrintMask) - 1);
  }
  std::string terminated(fileWord);
  const char* word = terminated.c_str();
  std::size_t at = firstNotBelow([word](const char* entry) { return std::strcmp(entry, word) < 0; });
  if (at < size() && std::strcmp(wordvane_->entryWord(static_cast<int>(at)), word) == 0) return at;
  return std::nullopt;
}

bool Thesaurus::Impl::isEntry(std::string_view utf8) const { return entryPlace(utf8).has_value(); }

std::optional<std::size_t> Thesaurus::Impl::entryPlace(std::string_view utf8) const {
  std::string buffer;
  std::optional<std::string_view> word = toFile(utf8, &buffer);
  return word ? placeOf(*word) : std::nullopt;
}

int Thesaurus::Impl::lookupPlace(std::string_view fileWord) const {
  // The core looks up the word up to its first NUL.
  std::string_view word = fileWord.substr(0, fileWord.find('\0'));
  if (!places_.empty()) {
    std::uint64_t held = places_[probe(word, std::hash<std::string_view>()(word))];
    if (held == 0) return -1;
    std::size_t place = static_cast<std::size_t>((held & ~kPrintMask) - 1);
    // Of a word the index repeats the table holds the first place, which bisecting
    // need not find.
    if (!repeatsWords_ || place + 1 == size() || !entryIs(place + 1, word)) {
      return static_cast<int>(place);
    }
  }
  return wordvane_->entryPlace(word.data(), static_cast<int>(word.size()));
}

int Thesaurus::Impl::placeToVisit(std::string_view utf8, std::vector<SenseBrief>* briefs,
                                  std::optional<std::size_t> known) const {
  if (briefs != nullptr) briefs->clear();
  bool briefsWanted = briefs != nullptr && senses_ != nullptr;
  // The table's place is the one lookupPlace() finds, unless the index repeats words or
  // the word holds a NUL, which lookupPlace() reads up to and placeOf() finds nowhere.
  bool tableFinds = !places_.empty() && !repeatsWords_;
  int place = -1;
  std::optional<std::size_t> sensesPlace;
  if (known && tableFinds) {
    place = static_cast<int>(*known);
    sensesPlace = known;
  } else {
    std::string buffer;
    std::optional<std::string_view> word = toFile(utf8, &buffer);
    if (!word) return -1;
    bool readable = word->size() <= static_cast<std::size_t>(INT32_MAX);
    if (readable) place = lookupPlace(*word);
    bool samePlace = readable && tableFinds && word->find('\0') == std::string_view::npos;
    if (briefsWanted && !samePlace) {
      sensesPlace = placeOf(*word);
    } else if (briefsWanted && place >= 0) {
      sensesPlace = static_cast<std::size_t>(place);
    }
  }
  if (briefsWanted && sensesPlace) senses_->briefs(*sensesPlace, briefs);
  return place;
}

bool Thesaurus::Impl::senses(std::string_view utf8, SenseEntry* senses) const {
  *senses = SenseEntry{};
  if (senses_ == nullptr) return false;
  std::string buffer;
  std::optional<std::string_view> word = toFile(utf8, &buffer);
  std::optional<std::size_t> place = word ? placeOf(*word) : std::nullopt;
  return place && senses_->read(*place, *word, senses);
}

bool Thesaurus::Impl::briefs(std::string_view utf8, std::vector<SenseBrief>* briefs) const {
  briefs->clear();
  if (senses_ == nullptr) return false;
  std::string buffer;
  std::optional<std::string_view> word = toFile(utf8, &buffer);
  std::optional<std::size_t> place = word ? placeOf(*word) : std::nullopt;
  return place && senses_->briefs(*place, briefs);
}

bool Thesaurus::Impl::meanings(std::string_view utf8, std::vector<Meaning>* meanings) const {
  meanings->clear();
  SenseEntry senses;
  this->senses(utf8, &senses);
  return visitMeanings(utf8, [&](const RawMeaning& raw) {
    Meaning meaning;
    if (raw.place < senses.senses.size()) {
      SenseText& sense = senses.senses[raw.place];
      meaning.definition = std::move(sense.definition);
      meaning.examples = std::move(sense.examples);
      meaning.usage = std::move(sense.usage);
    }
    meaning.label = toUtf8(raw.label);
    meaning.gloss = toUtf8(raw.gloss());
    raw.forEachSynonym([&](const RawSynonym& synonym) {
      meaning.synonyms.push_back(Synonym{
          toUtf8(synonym.text),
          synonym.kind.empty() ? std::string(kPlainSynonym) : toUtf8(synonym.kind)});
    });
    meanings->push_back(std::move(meaning));
    return true;
  });
}

std::vector<Entry> Thesaurus::Impl::lookup(std::string_view word, bool useForms) const {
  std::vector<Entry> entries;
  resolve(*this, word, useForms, [&](const Resolved& resolved) {
    Entry entry;
    if (!meanings(resolved.entry, &entry.meanings)) return true;
    entry.found = resolved.entry;
    entry.how = resolved.how;
    // A form shows first the meanings it can have ("ran" those of the verb), each group
    // in the file's order; a label of no known part stays with the others.
    if (resolved.how == How::kForms) {
      PartsOfSpeech parts = forms_->partsOf(resolved.form, resolved.base);
      std::stable_partition(entry.meanings.begin(), entry.meanings.end(), [&parts](const Meaning& meaning) {
        std::optional<IrregularForms::Part> part = partNamed(meaning.label);
        return part && parts.has(*part);
      });
    }
    entries.push_back(std::move(entry));
    return true;
  });
  return entries;
}

std::string Thesaurus::Impl::wordAt(std::size_t i) const {
  return toUtf8(wordvane_->entryWord(static_cast<int>(i)));
}

std::pair<std::size_t, std::size_t> Thesaurus::Impl::prefixRange(std::string_view prefix) const {
  std::string buffer;
  std::optional<std::string_view> converted = toFile(prefix, &buffer);
  if (!converted || converted->find('\0') != std::string_view::npos) return {0, 0};
  std::string word(*converted);
  const char* start = word.c_str();
  std::size_t length = word.size();
  std::size_t first = firstNotBelow([start](const char* entry) { return std::strcmp(entry, start) < 0; });
  std::size_t last = firstNotBelow(
      [start, length](const char* entry) { return std::strncmp(entry, start, length) <= 0; });
  return {first, std::max(first, last)};
}

std::uint64_t Thesaurus::Impl::tagCount(std::size_t i) const {
  if (senses_ == nullptr) return 0;
  return senses_->total(i, wordvane_->entryWord(static_cast<int>(i)));
}

// ## Thesaurus

Thesaurus::Thesaurus(const ThesaurusOptions& options) : impl_(std::make_unique<Impl>(options)) {}
Thesaurus::~Thesaurus() = default;
Thesaurus::Thesaurus(Thesaurus&&) noexcept = default;
Thesaurus& Thesaurus::operator=(Thesaurus&&) noexcept = default;

std::vector<Entry> Thesaurus::lookup(std::string_view word, bool forms) const {
  return impl_->lookup(word, forms);
}

std::vector<std::string> Thesaurus::baseForms(std::string_view word) const {
  std::vector<std::string> result;
  resolve(*impl_, word, true, [&result](const Resolved& resolved) {
    result.push_back(resolved.entry);
    return true;
  });
  return result;
}

bool Thesaurus::contains(std::string_view word) const { return impl_->isEntry(word); }
std::size_t Thesaurus::size() const { return impl_->size(); }
std::string Thesaurus::wordAt(std::size_t i) const { return impl_->wordAt(i); }
std::pair<std::size_t, std::size_t> Thesaurus::prefixRange(std::string_view prefix) const {
  return impl_->prefixRange(prefix);
}
std::uint64_t Thesaurus::tagCount(std::size_t i) const { return impl_->tagCount(i); }
const std::string& Thesaurus::idxPath() const { return impl_->idx; }
const std::string& Thesaurus::datPath() const { return impl_->dat; }
const std::string& Thesaurus::charset() const { return impl_->charset; }
bool Thesaurus::charsetKnown() const { return impl_->charsetKnown; }
const std::string& Thesaurus::language() const { return impl_->language; }
bool Thesaurus::formsAvailable() const { return impl_->forms() != nullptr; }
const std::string& Thesaurus::formsNote() const { return impl_->formsNote; }
const std::string& Thesaurus::stopListPath() const { return impl_->stopListPath; }

}  // namespace quorlex
