/*
 * Decides which pair of thesaurus files the command works on, opens it and sets up conversion
 * between the locale's character set and UTF-8. choosePair only picks paths, so a wrong prefix
 * shows up later, when CommandThesaurus::open fails. That open has to return kOk before the
 * object's other methods are used, since they dereference what it fills in.
 */
#include "tools/cli_thesaurus.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "tools/cli_io.h"

namespace quorlex::tools {

namespace {

bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The folder holding the running executable, or "." when the kernel will not say.
std::filesystem::path executableFolder() {
  std::error_code error;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path(".") : executable.parent_path();
}

}  // namespace

std::optional<std::pair<std::string, std::string>> splitNamed(std::string_view text) {
  std::size_t equals = text.find('=');
  std::string name(text.substr(0, equals));
  // Without an '=' the name is the whole text and this is already false; the loop can only turn it
  // false, never back. The value is not checked and may be empty.
  bool good = equals != std::string_view::npos && !name.empty() && name != "*" && name != "!";
  for (char c : name) {
    // The cast matters: isgraph is undefined for a negative char, which bytes above 127 can be.
    good =
        good && std::isgraph(static_cast<unsigned char>(c)) && c != '"' && c != '\'' && c != '\\';
  }
  if (!good) return std::nullopt;
  return std::make_pair(name, std::string(text.substr(equals + 1)));
}

std::string dataFolder() {
  // Normalized as text, without touching the disk: "/usr/bin/../share/quorlex" becomes
  // "/usr/share/quorlex".
  return (executableFolder() / ".." / "share" / "quorlex").lexically_normal().string();
}

PairPaths choosePair(const PairOptions& options) {
  if (!options.idx.empty() || !options.dat.empty()) return {options.idx, options.dat};
  std::string prefix = options.prefix;
  if (prefix.empty()) {
    const char* fromEnvironment = std::getenv("QUORLEX_THESAURUS");
    if (fromEnvironment != nullptr) prefix = fromEnvironment;
  }
  if (prefix.empty()) {
    // Both files are required, so half a pair in the current directory is passed over. Only
    // existence is tested; an unreadable pair is still chosen.
    if (exists("th_en_US_new.idx") && exists("th_en_US_new.dat")) {
      return {"th_en_US_new.idx", "th_en_US_new.dat"};
    }
    prefix = dataFolder() + "/th_en_US_wordnet";
    return {prefix + ".idx", prefix + ".dat", true};
  }
  return {prefix + ".idx", prefix + ".dat"};
}

Status CommandThesaurus::open(const PairPaths& paths, const FormsOptions& forms,
                              std::string* error) {
  ThesaurusOptions options;
  options.idx = paths.idx;
  options.dat = paths.dat;
  options.forms = !forms.exact;
  options.hunspell = forms.hunspell;
  options.dataDir = dataFolder();
  try {
    thesaurus_ = std::make_unique<Thesaurus>(options);
  } catch (const ThesaurusError& failure) {
    *error = failure.what();
    return Status::kFileError;
  }
  if (!thesaurus_->charsetKnown()) {
    report("warning: " + paths.idx + ": unknown character set '" + thesaurus_->charset() +
           "'; its text passes through unconverted");
  }
  std::string locale = localeCharset();
  toUtf8_ = Converter::open(locale, "UTF-8", Converter::Failure::kReject);
  toLocale_ = Converter::open("UTF-8", locale, Converter::Failure::kTransliterate);
  // A locale whose character set iconv does not know has its bytes copied.
  if (!toUtf8_ || !toLocale_) {
    toUtf8_ = Converter::open("UTF-8", "UTF-8", Converter::Failure::kReject);
    toLocale_ = Converter::open("UTF-8", "UTF-8", Converter::Failure::kReplace);
  }
  return Status::kOk;
}

void CommandThesaurus::noteFormsUnavailable() const {
  // The flag is set only when a note is really written, and it is mutable because this method is
  // const.
  if (formsNoted_ || thesaurus_->formsAvailable() || thesaurus_->formsNote().empty()) return;
  formsNoted_ = true;
  report("note: " + thesaurus_->formsNote());
}

}  // namespace quorlex::tools
