// Conversion between character sets, with iconv: the one converter every part of quorlex
// uses, for 8-bit text as for the runtime's wide strings ("WCHAR_T").
//
//   std::optional<quorlex::Converter> toUtf8 =
//       quorlex::Converter::open("ISO8859-2", "UTF-8", quorlex::Converter::Failure::kReplace);
//   std::string text;
//   if (toUtf8) toUtf8->convert("\xB1", &text);   // "ą"
#ifndef QUORLEX_RUNTIME_CHARSET_H_
#define QUORLEX_RUNTIME_CHARSET_H_

#include <optional>
#include <string>
#include <string_view>

#include "runtime/string.h"

namespace quorlex {

// The wide side of a conversion: wchar_t in the machine's byte order, no BOM.
inline constexpr const char kWideCharset[] = "WCHAR_T";

// One direction of conversion. A converter is a small value: the iconv descriptors it
// needs are kept per thread, so one converter may be used from any number of threads at
// once, and a converter between two names of one character set copies bytes as they are.
class Converter {
 public:
  // What becomes of a unit of input that cannot be converted: a byte, or one wide
  // character when the source is kWideCharset.
  enum class Failure {
    kReject,         // the conversion fails
    kReplace,        // the replacement text stands for it
    kTransliterate,  // its nearest likeness in the target, else the replacement text
  };

  // A converter from `from` to `to`; `replacement` is in the target's character set.
  // nullopt when a name is empty or unknown to iconv.
  static std::optional<Converter> open(std::string_view from, std::string_view to,
                                       Failure failure, std::string replacement = "?");

  // Copyable and movable: a plain value.
  Converter(const Converter&) = default;
  Converter& operator=(const Converter&) = default;
  Converter(Converter&&) = default;
  Converter& operator=(Converter&&) = default;

  // Appends `in`, converted, to `*out`. False only with kReject when a unit cannot be
  // converted, or when no descriptor can be had (descriptors or memory ran out); `*out`
  // then ends in a part of the result.
  bool convert(std::string_view in, std::string* out) const;

  // True when the converter copies bytes as they are.
  bool copies() const { return kind_ == Kind::kCopy; }

 private:
  enum class Kind { kCopy, kUtf8, kIconv };  // kUtf8: UTF-8 to UTF-8, checked
  Converter() = default;

  Kind kind_ = Kind::kCopy;
  std::string from_;
  std::string to_;
  Failure failure_ = Failure::kReplace;
  std::string replacement_;
};

// The spelling of a character-set name that iconv's aliases agree on: upper case,
// letters and digits only ("utf8", "UTF-8" and "Utf_8" are one).
std::string canonicalCharset(std::string_view name);

// True when `charset` names UTF-8 in any spelling.
bool isUtf8(std::string_view charset);

// The character set of the process's current locale (LC_CTYPE).
std::string localeCharset();

// ## UTF-8

// The UTF-8 character at `p` (with `size` bytes there): its length, with its code point
// in `*wide`; 0 when it could still become one with more bytes; -1 when the byte at `p`
// begins no well-formed character.
int decodeUtf8(const unsigned char* p, std::size_t size, wchar_t* wide);

// True when `text` is well-formed UTF-8: no overlong form, no surrogate, nothing past
// U+10FFFF, no sequence cut short.
bool isValidUtf8(std::string_view text);

// UTF-8 text as code points, U+FFFD for each byte that begins no character; and back.
String utf8ToWide(std::string_view text);
std::string wideToUtf8(const String& text);

}  // namespace quorlex

#endif  // QUORLEX_RUNTIME_CHARSET_H_
