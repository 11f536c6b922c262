#include "tools/cli_thesaurus.h"

#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>

#include "runtime/culture.h"
#include "tools/cli_io.h"

namespace quorlex::tools {

namespace {

// The library's random synonym searches at most this many bytes of a word.
constexpr std::size_t kMaxSearchBytes = 100;

// Markers the data puts after a synonym that is not one in the strict sense; what the
// command puts into a text is the word without them.
constexpr std::string_view kMarkers[] = {" (generic term)", " (similar term)", " (related term)",
                                         " (antonym)"};

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The folder holding the running executable, or "." when the kernel will not say.
std::filesystem::path executableFolder() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : executable.parent_path();
}

// The spelling of a character-set name that iconv's aliases agree on: upper case,
// letters and digits only ("utf8", "UTF-8" and "Utf_8" are one).
std::string canonical(std::string_view name) {
  std::string result;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      result.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return result;
}

// Opens the file to learn that it can be read, so that a failure names the file and the
// reason rather than leaving an empty thesaurus.
Status checkReadable(const std::string& path, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return Status::kFileError;
  }
  std::getc(file);
  int readError = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (readError != 0) {
    *error = path + ": " + std::strerror(readError);
    return Status::kFileError;
  }
  return Status::kOk;
}

std::string_view withoutMarker(std::string_view synonym) {
  for (std::string_view marker : kMarkers) {
    if (synonym.size() >= marker.size() &&
        synonym.substr(synonym.size() - marker.size()) == marker) {
      return synonym.substr(0, synonym.size() - marker.size());
    }
  }
  return synonym;
}
}  // namespace

PairPaths choosePair(const PairOptions& options) {
  if (!options.idx.empty() || !options.dat.empty()) return {options.idx, options.dat};
  std::string prefix = options.prefix;
  if (prefix.empty()) {
    const char* fromEnvironment = std::getenv("QUORLEX_THESAURUS");
    if (fromEnvironment != nullptr) prefix = fromEnvironment;
  }
  if (prefix.empty()) {
    if (exists("th_en_US_new.idx") && exists("th_en_US_new.dat")) {
      return {"th_en_US_new.idx", "th_en_US_new.dat"};
    }
    std::filesystem::path builtIn =
        executableFolder() / ".." / "share" / "quorlex" / "th_en_US_wordnet";
    prefix = builtIn.lexically_normal().string();
    return {prefix + ".idx", prefix + ".dat", true};
  }
  return {prefix + ".idx", prefix + ".dat"};
}

Converter::Converter(Converter&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, nullptr)), failure_(other.failure_) {}

Converter& Converter::operator=(Converter&& other) noexcept {
  if (this != &other) {
    if (descriptor_ != nullptr) iconv_close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, nullptr);
    failure_ = other.failure_;
  }
  return *this;
}

Converter::~Converter() {
  if (descriptor_ != nullptr) iconv_close(descriptor_);
}

bool Converter::open(const std::string& from, const std::string& to, Failure failure,
                     Converter* converter) {
  // iconv would take an empty name for the locale's character set.
  if (from.empty() || to.empty()) return false;
  Converter result;
  result.failure_ = failure;
  if (canonical(from) != canonical(to)) {
    // Transliteration finds "e" for "é" where the target has no "é", rather than '?'.
    std::string target = failure == Failure::kReplace ? to + "//TRANSLIT" : to;
    iconv_t descriptor = iconv_open(target.c_str(), from.c_str());
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return false;
    result.descriptor_ = descriptor;
  }
  *converter = std::move(result);
  return true;
}

bool Converter::convert(std::string_view in, std::string* out) const {
  if (descriptor_ == nullptr) {
    out->append(in);
    return true;
  }
  iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
  std::size_t used = out->size();
  out->resize(used + in.size() * 2 + 16);
  char* input = const_cast<char*>(in.data());
  std::size_t inputLeft = in.size();
  bool ending = false;  // all input taken: what remains is the shift back to the initial state
  for (;;) {
    char* output = out->data() + used;
    std::size_t outputLeft = out->size() - used;
    std::size_t result = ending ? iconv(descriptor_, nullptr, nullptr, &output, &outputLeft)
                                : iconv(descriptor_, &input, &inputLeft, &output, &outputLeft);
    int reason = errno;
    used = static_cast<std::size_t>(output - out->data());
    if (result != static_cast<std::size_t>(-1)) {
      if (ending) break;
      ending = true;
      continue;
    }
    if (reason == E2BIG) {
      out->resize(out->size() * 2);
      continue;
    }
    if (failure_ == Failure::kReject || ending) {
      out->resize(used);
      return failure_ != Failure::kReject;
    }
    // An invalid or incomplete sequence, or a character with no likeness in the target.
    if (used == out->size()) out->resize(out->size() * 2);
    (*out)[used++] = '?';
    ++input;
    --inputLeft;
  }
  out->resize(used);
  return true;
}

std::string localeCharset() { return nl_langinfo(CODESET); }

bool isUtf8(std::string_view charset) { return canonical(charset) == "UTF8"; }

Status Thesaurus::open(const PairPaths& paths, std::string* error) {
  for (const std::string* path : {&paths.idx, &paths.dat}) {
    Status status = checkReadable(*path, error);
    if (status != Status::kOk) return status;
  }
  wordvane_ = std::make_unique<Wordvane>(paths.idx.c_str(), paths.dat.c_str());
  const char* encoding = wordvane_->get_th_encoding();
  if (encoding == nullptr) {
    *error = paths.idx + ": the thesaurus could not be loaded";
    return Status::kFileError;
  }

  std::string_view name = encoding;
  if (name.substr(0, 3) == "\xEF\xBB\xBF") name.remove_prefix(3);
  auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
  while (!name.empty() && blank(name.front())) name.remove_prefix(1);
  while (!name.empty() && blank(name.back())) name.remove_suffix(1);
  std::string charset(name);

  std::string locale = localeCharset();
  bool known = Converter::open(locale, charset, Converter::Failure::kReject, &toFile_) &&
               Converter::open(charset, locale, Converter::Failure::kReplace, &toLocale_) &&
               Converter::open(charset, "UTF-8", Converter::Failure::kReplace, &fileToUtf8_);
  if (!known) {
    toFile_ = Converter();
    toLocale_ = Converter();
    fileToUtf8_ = Converter();
    report("warning: " + paths.idx + ": unknown character set '" + charset +
           "'; its text passes through unconverted");
  }
  // A locale whose character set iconv does not know has its bytes copied.
  Converter::open(locale, "UTF-8", Converter::Failure::kReplace, &localeToUtf8_);
  return Status::kOk;
}

bool Thesaurus::lookup(const std::string& word, std::vector<Meaning>* meanings) const {
  meanings->clear();
  mentry* found = nullptr;
  int count = wordvane_->Lookup(word.data(), static_cast<int>(word.size()), &found);
  if (count == 0) return false;
  MeaningList owner(*wordvane_, found, count);
  meanings->resize(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const mentry& entry = found[i];
    Meaning& meaning = (*meanings)[static_cast<std::size_t>(i)];
    for (int k = 0; k < entry.nsyn; ++k) meaning.synonyms.emplace_back(entry.synlist[k]);
    if (entry.gloss == nullptr) continue;
    meaning.gloss = entry.gloss;
    // The gloss is the label, a space and the first synonym, unless the core found that
    // too long and kept the first synonym alone.
    const std::string& first = meaning.synonyms.front();
    if (meaning.gloss.size() > first.size()) {
      meaning.label = meaning.gloss.substr(0, meaning.gloss.size() - first.size() - 1);
    }
  }
  return true;
}

bool Thesaurus::candidates(std::string_view lower, Candidates* candidates) const {
  candidates->clear();
  std::string word;
  if (!toFile(lower, &word)) return false;
  if (word.size() > kMaxSearchBytes) word.resize(kMaxSearchBytes);
  mentry* found = nullptr;
  int count = wordvane_->Lookup(word.data(), static_cast<int>(word.size()), &found);
  if (count == 0) return false;
  MeaningList owner(*wordvane_, found, count);
  std::string converted;
  for (int i = 0; i < count; ++i) {
    candidates->addMeaning();
    for (int k = 0; k < found[i].nsyn; ++k) {
      converted.clear();
      toLocale(withoutMarker(found[i].synlist[k]), &converted);
      candidates->addSynonym(converted);
    }
  }
  return true;
}

void Candidates::clear() {
  ends_.clear();
  meanings_ = 0;
  text_.clear();
}

void Candidates::addMeaning() {
  auto synonyms = static_cast<std::uint32_t>(ends_.size() - meanings_);
  ends_.insert(ends_.begin() + meanings_, synonyms);
  ++meanings_;
}

void Candidates::addSynonym(std::string_view synonym) {
  text_.append(synonym);
  ends_.push_back(static_cast<std::uint32_t>(text_.size()));
  ++ends_[meanings_ - 1];
}

std::string_view Candidates::draw(Random* random) const {
  auto meaning = static_cast<std::size_t>(random->Next(static_cast<int>(meanings_)));
  std::uint32_t first = meaning == 0 ? 0 : ends_[meaning - 1];
  std::uint32_t count = ends_[meaning] - first;
  if (count == 0) return {};
  std::size_t synonym =
      meanings_ + first + static_cast<std::size_t>(random->Next(static_cast<int>(count)));
  std::uint32_t begin = synonym == meanings_ ? 0 : ends_[synonym - 1];
  return std::string_view(text_).substr(begin, ends_[synonym] - begin);
}

std::size_t Candidates::memoryUse() const {
  return sizeof(*this) + ends_.size() * sizeof(std::uint32_t) + text_.size();
}

std::string lowerCase(std::string_view word) {
  const Culture& culture = currentCulture();
  return culture.toAnsi(culture.toLower(culture.fromAnsi(std::string(word).c_str())));
}

}  // namespace quorlex::tools
