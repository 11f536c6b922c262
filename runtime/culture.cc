#include "runtime/culture.h"

#include <langinfo.h>
#include <wctype.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "runtime/charset.h"

namespace quorlex {

namespace {

constexpr wchar_t kReplacementCharacter = 0xFFFD;

// The C library's UTF-8 converters still take the old forms of up to six bytes, which
// carry values past the last code point; those are no characters.
bool beyondUnicode(wchar_t c) { return static_cast<std::uint32_t>(c) > 0x10FFFF; }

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

String Culture::toUpper(const String& text) const {
  String upper(text.size(), L'\0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    upper[i] = static_cast<wchar_t>(towupper_l(static_cast<wint_t>(text[i]), locale_));
  }
  return upper;
}

const char* Culture::charset() const { return nl_langinfo_l(CODESET, locale_); }

std::string Culture::toAnsi(const String& text) const {
  String characters = text;
  for (wchar_t& c : characters) {
    if (beyondUnicode(c)) c = L'?';
  }
  std::optional<Converter> converter =
      Converter::open(kWideCharset, charset(), Converter::Failure::kReplace, "?");
  std::string bytes;
  bytes.reserve(characters.size());
  if (!converter ||
      !converter->convert(std::string_view(reinterpret_cast<const char*>(characters.data()),
                                           characters.size() * sizeof(wchar_t)),
                          &bytes)) {
    return asciiOnlyToAnsi(text);
  }
  return bytes;
}

String Culture::fromAnsi(const char* bytes) const {
  std::optional<Converter> converter =
      Converter::open(charset(), kWideCharset, Converter::Failure::kReplace,
                      std::string(reinterpret_cast<const char*>(&kReplacementCharacter),
                                  sizeof(kReplacementCharacter)));
  std::size_t size = std::strlen(bytes);
  std::string wide;
  wide.reserve(size * sizeof(wchar_t));
  if (!converter || !converter->convert(std::string_view(bytes, size), &wide)) {
    return asciiOnlyFromAnsi(bytes);
  }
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
