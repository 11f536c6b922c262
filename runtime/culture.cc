#include "runtime/culture.h"

#include <iconv.h>
#include <langinfo.h>
#include <wctype.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quorlex {

namespace {

const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
const std::size_t kConversionFailed = static_cast<std::size_t>(-1);

// The wide side of every conversion: wchar_t in the machine's byte order, no BOM.
constexpr const char kWideCharset[] = "WCHAR_T";

constexpr wchar_t kReplacementCharacter = 0xFFFD;

// The C library's UTF-8 converters still take the old forms of up to six bytes, which
// carry values past the last code point; those are no characters.
bool beyondUnicode(wchar_t c) { return static_cast<std::uint32_t>(c) > 0x10FFFF; }

// Converts `size` bytes at `in` through `cd`, starting with room for `expected` bytes.
// Where a unit of `unit` bytes cannot be converted (no such character in the target, a
// malformed or cut sequence in the source), `replacement` is written instead and the
// unit skipped.
std::string convert(iconv_t cd, const char* in, std::size_t size, std::size_t unit,
                    const char* replacement, std::size_t replacementSize,
                    std::size_t expected) {
  std::string out(expected + 16, '\0');
  std::size_t used = 0;
  // iconv's prototype takes a non-const input pointer but never writes through it.
  char* inp = const_cast<char*>(in);
  std::size_t inLeft = size;
  for (;;) {
    char* outp = &out[used];
    std::size_t outLeft = out.size() - used;
    // Once the input is used up, one more call writes what a stateful charset needs to
    // return to its initial state.
    bool flushing = inLeft == 0;
    std::size_t result = flushing ? iconv(cd, nullptr, nullptr, &outp, &outLeft)
                                  : iconv(cd, &inp, &inLeft, &outp, &outLeft);
    used = static_cast<std::size_t>(outp - out.data());
    if (result != kConversionFailed) {
      if (flushing) break;
      continue;
    }
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    if (flushing) break;
    std::size_t skip = inLeft < unit ? inLeft : unit;
    inp += skip;
    inLeft -= skip;
    if (out.size() - used < replacementSize) out.resize(out.size() * 2 + replacementSize);
    std::memcpy(&out[used], replacement, replacementSize);
    used += replacementSize;
  }
  out.resize(used);
  return out;
}

// Every locale character set of the C library holds ASCII at its own codes, so when no
// converter can be had (memory or descriptors ran out) ASCII still comes through.
std::string asciiOnlyToAnsi(const String& text) {
  std::string out(text.size(), '?');
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (static_cast<std::uint32_t>(text[i]) < 0x80) out[i] = static_cast<char>(text[i]);
  }
  return out;
}

String asciiOnlyFromAnsi(const char* bytes) {
  String out;
  for (const char* p = bytes; *p != '\0'; ++p) {
    unsigned char byte = static_cast<unsigned char>(*p);
    out.push_back(byte < 0x80 ? static_cast<wchar_t>(byte) : kReplacementCharacter);
  }
  return out;
}

// Converters kept per thread: iconv descriptors carry state, so threads cannot share one,
// and opening one costs more than most conversions. A few charsets at a time are kept.
class ConverterCache {
 public:
  ConverterCache() = default;
  ~ConverterCache() {
    for (const Entry& entry : entries_) iconv_close(entry.cd);
  }
  // Not copyable: it owns its descriptors.
  ConverterCache(const ConverterCache&) = delete;
  ConverterCache& operator=(const ConverterCache&) = delete;

  // A converter from `from` to `to` in its initial state, or kNoConverter.
  iconv_t get(const char* to, const char* from) {
    for (const Entry& entry : entries_) {
      if (entry.to == to && entry.from == from) {
        iconv(entry.cd, nullptr, nullptr, nullptr, nullptr);
        return entry.cd;
      }
    }
    iconv_t cd = iconv_open(to, from);
    if (cd == kNoConverter) return cd;
    if (entries_.size() == kKept) {
      iconv_close(entries_.front().cd);
      entries_.erase(entries_.begin());
    }
    entries_.push_back(Entry{to, from, cd});
    return cd;
  }

 private:
  static constexpr std::size_t kKept = 8;
  struct Entry {
    std::string to;
    std::string from;
    iconv_t cd;
  };
  std::vector<Entry> entries_;
};

thread_local ConverterCache converters;

// Null until a ScopedCulture is alive on the thread.
thread_local const Culture* threadCulture = nullptr;

}  // namespace

Culture Culture::fromEnvironment() {
  locale_t locale = newlocale(LC_CTYPE_MASK, "", nullptr);
  // The C library hands out its built-in "C" locale for this request without
  // allocating, so the fallback itself cannot fail.
  if (locale == nullptr) locale = newlocale(LC_ALL_MASK, "C", nullptr);
  return Culture(locale);
}

std::optional<Culture> Culture::named(const char* name) {
  locale_t locale = newlocale(LC_CTYPE_MASK, name, nullptr);
  if (locale == nullptr) return std::nullopt;
  return Culture(locale);
}

Culture::Culture(Culture&& other) noexcept : locale_(std::exchange(other.locale_, nullptr)) {}

Culture& Culture::operator=(Culture&& other) noexcept {
  if (this != &other) {
    if (locale_ != nullptr) freelocale(locale_);
    locale_ = std::exchange(other.locale_, nullptr);
  }
  return *this;
}

Culture::~Culture() {
  if (locale_ != nullptr) freelocale(locale_);
}

String Culture::toLower(const String& text) const {
  String lower(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    lower[i] = static_cast<wchar_t>(towlower_l(static_cast<wint_t>(text[i]), locale_));
  }
  return lower;
}

const char* Culture::charset() const { return nl_langinfo_l(CODESET, locale_); }

std::string Culture::toAnsi(const String& text) const {
  iconv_t cd = converters.get(charset(), kWideCharset);
  if (cd == kNoConverter) return asciiOnlyToAnsi(text);
  String characters = text;
  for (wchar_t& c : characters) {
    if (beyondUnicode(c)) c = L'?';
  }
  std::string bytes = convert(cd, reinterpret_cast<const char*>(characters.data()),
                              characters.size() * sizeof(wchar_t), sizeof(wchar_t), "?", 1,
                              characters.size());
  return bytes;
}

String Culture::fromAnsi(const char* bytes) const {
  iconv_t cd = converters.get(kWideCharset, charset());
  if (cd == kNoConverter) return asciiOnlyFromAnsi(bytes);
  std::size_t size = std::strlen(bytes);
  std::string wide = convert(cd, bytes, size, 1,
                             reinterpret_cast<const char*>(&kReplacementCharacter),
                             sizeof(kReplacementCharacter), size * sizeof(wchar_t));
  String text(wide.size() / sizeof(wchar_t), L'\0');
  std::memcpy(text.data(), wide.data(), text.size() * sizeof(wchar_t));
  for (wchar_t& c : text) {
    if (beyondUnicode(c)) c = kReplacementCharacter;
  }
  return text;
}

const Culture& currentCulture() {
  if (threadCulture != nullptr) return *threadCulture;
  // Never destroyed: threads still running at exit may be using it.
  static const Culture* const environment = new Culture(Culture::fromEnvironment());
  return *environment;
}

ScopedCulture::ScopedCulture(Culture culture)
    : culture_(std::move(culture)), previous_(threadCulture) {
  threadCulture = &culture_;
}

ScopedCulture::~ScopedCulture() { threadCulture = previous_; }

}  // namespace quorlex
