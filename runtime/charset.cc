/*
 * Converts text between character sets and holds the UTF-8 decoding and encoding that the
 * conversions share. Converter::open compares the canonical names and settles on plain copying, a
 * checked UTF-8 pass or iconv; convert then follows that choice and appends to the caller's
 * string. For iconv, a converter keeps only the two names, and each call fetches a descriptor from
 * the calling thread's cache, so threads share no conversion state. The checked pass, isValidUtf8
 * and utf8ToWide all step through text with decodeUtf8 and so agree on what is well formed.
 */
#include "runtime/charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace quorlex {

namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);
const std::size_t kConversionFailed = static_cast<std::size_t>(-1);

// Descriptors kept per thread: iconv descriptors carry state, so threads cannot share
// one, and opening one costs more than most conversions. A few at a time are kept.
class DescriptorCache {
 public:
  DescriptorCache() = default;
  ~DescriptorCache() {
    for (const Entry& entry : entries_) iconv_close(entry.descriptor);
  }
  // Not copyable: it owns its descriptors.
  DescriptorCache(const DescriptorCache&) = delete;
  DescriptorCache& operator=(const DescriptorCache&) = delete;

  // A descriptor from `from` to `to` in its initial state, or kNoDescriptor.
  iconv_t get(const std::string& to, const std::string& from) {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].to == to && entries_[i].from == from) {
        // The one used last is found first next time.
        if (i != 0) std::swap(entries_[i], entries_[0]);
        // A call with no buffers puts the descriptor back in its initial state. The previous
        // conversion may have stopped midway, as a rejected one does, and its shift state would
        // otherwise leak into this one.
        iconv(entries_[0].descriptor, nullptr, nullptr, nullptr, nullptr);
        return entries_[0].descriptor;
      }
    }
    iconv_t descriptor = iconv_open(to.c_str(), from.c_str());
    if (descriptor == kNoDescriptor) return descriptor;
    // Makes room before inserting, so a thread holds at most eight descriptors. A hit swaps two
    // entries rather than shifting them, so the last entry is not strictly the least recently
    // used.
    if (entries_.size() == kKept) {
      iconv_close(entries_.back().descriptor);
      entries_.pop_back();
    }
    entries_.insert(entries_.begin(), Entry{to, from, descriptor});
    return descriptor;
  }

 private:
  static constexpr std::size_t kKept = 8;
  struct Entry {
    std::string to;
    std::string from;
    iconv_t descriptor;
  };
  std::vector<Entry> entries_;
};

thread_local DescriptorCache descriptors;

}  // namespace

std::optional<Converter> Converter::open(std::string_view from, std::string_view to,
                                         Failure failure, std::string replacement) {
  if (from.empty() || to.empty()) return std::nullopt;
  Converter converter;
  converter.from_ = std::string(from);
  converter.to_ = std::string(to);
  converter.failure_ = failure;
  converter.replacement_ = std::move(replacement);
  // One character set on both sides needs no iconv. UTF-8 still gets its own kind, because its
  // input is checked, while other sets are copied without a look at the bytes.
  if (canonicalCharset(from) == canonicalCharset(to)) {
    converter.kind_ = isUtf8(from) ? Kind::kUtf8 : Kind::kCopy;
    return converter;
  }
  converter.kind_ = Kind::kIconv;
  // The suffix asks iconv for look-alikes. It becomes part of the cache key, so transliterating
  // and plain descriptors for the same pair stay apart, and it is added only after the names were
  // compared.
  if (failure == Failure::kTransliterate) converter.to_ += "//TRANSLIT";
  // Learns now whether iconv knows both names; the thread keeps the descriptor.
  if (descriptors.get(converter.to_, converter.from_) == kNoDescriptor) return std::nullopt;
  return converter;
}

bool Converter::convert(std::string_view in, std::string* out) const {
  if (kind_ == Kind::kCopy) {
    out->append(in);
    return true;
  }
  if (kind_ == Kind::kUtf8) {
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t i = 0;
    while (i < in.size()) {
      // Well-formed text from i to run is appended in one piece; the byte that stopped the run is
      // then replaced alone. With "?" as replacement, "a\xFFb" appends "a", then "?", and resumes
      // at index 2 for "b". A sequence cut short at the end counts as a failure too, byte by byte.
      std::size_t run = i;
      while (run < in.size() && p[run] < 0x80) ++run;
      wchar_t ignored;
      int length = 0;
      while (run < in.size() && (length = decodeUtf8(p + run, in.size() - run, &ignored)) > 0) {
        run += static_cast<std::size_t>(length);
      }
      out->append(in.substr(i, run - i));
      if (run == in.size()) break;
      if (failure_ == Failure::kReject) return false;
      out->append(replacement_);
      i = run + 1;
    }
    return true;
  }

  iconv_t descriptor = descriptors.get(to_, from_);
  if (descriptor == kNoDescriptor) return false;
  // A unit is what is skipped when it cannot be converted.
  std::size_t unit = from_ == kWideCharset ? sizeof(wchar_t) : 1;
  std::size_t used = out->size();
  // A first guess at the room needed: 10 bytes of input get 36. E2BIG below doubles the buffer
  // when that falls short, and the final resize trims what is unused.
  out->resize(used + in.size() * 2 + 16);
  // iconv's prototype takes a non-const input pointer but never writes through it.
  char* input = const_cast<char*>(in.data());
  std::size_t inputLeft = in.size();
  for (;;) {
    // Computed afresh on each pass, because a resize may have moved the buffer.
    char* output = out->data() + used;
    std::size_t outputLeft = out->size() - used;
    // Once the input is used up, one more call writes what a stateful character set
    // needs to return to its initial state.
    bool flushing = inputLeft == 0;
    std::size_t result = flushing ? iconv(descriptor, nullptr, nullptr, &output, &outputLeft)
                                  : iconv(descriptor, &input, &inputLeft, &output, &outputLeft);
    int reason = errno;
    // iconv advances its pointers even when it fails, so what it wrote before stopping is kept and
    // the input already stands at the offending unit.
    used = static_cast<std::size_t>(output - out->data());
    if (result != kConversionFailed) {
      if (flushing) break;
      continue;
    }
    if (reason == E2BIG) {
      out->resize(out->size() * 2);
      continue;
    }
    if (failure_ == Failure::kReject) {
      out->resize(used);
      return false;
    }
    if (flushing) break;
    // The input may end in less than a whole wide character; taking the smaller count keeps
    // inputLeft from wrapping below zero.
    std::size_t skip = inputLeft < unit ? inputLeft : unit;
    input += skip;
    inputLeft -= skip;
    if (out->size() - used < replacement_.size()) {
      out->resize(out->size() * 2 + replacement_.size());
    }
    // Copied as raw bytes, past iconv, which is why the replacement must already be in the target
    // character set.
    std::memcpy(out->data() + used, replacement_.data(), replacement_.size());
    used += replacement_.size();
  }
  out->resize(used);
  return true;
}

std::string canonicalCharset(std::string_view name) {
  std::string result;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      result.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return result;
}

bool isUtf8(std::string_view charset) { return canonicalCharset(charset) == "UTF8"; }

// Follows setlocale: until the process calls it, this is the character set of the "C" locale.
std::string localeCharset() { return nl_langinfo(CODESET); }

// Needs at least one byte, since p[0] is read before size is looked at. `*wide` is written only
// when the result is positive.
int decodeUtf8(const unsigned char* p, std::size_t size, wchar_t* wide) {
  unsigned char lead = p[0];
  if (lead < 0x80) {
    *wide = lead;
    return 1;
  }
  std::size_t length;
  // The range allowed for the second byte, narrowed for four leads: E0 and F0 would otherwise
  // admit overlong forms, ED surrogates, and F4 values past U+10FFFF. C0 and C1 could only begin
  // overlong forms, so no branch takes them.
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
  // The bytes present are checked before a shortage is reported: E2 alone gives 0, but E2 41 gives
  // -1, as no further byte could mend it.
  std::size_t available = size < length ? size : length;
  if (available > 1 && (p[1] < low || p[1] > high)) return -1;
  for (std::size_t i = 2; i < available; ++i) {
    if (p[i] < 0x80 || p[i] > 0xBF) return -1;
  }
  if (available < length) return 0;
  // The mask keeps the lead's payload bits, four for a length of 3. E2 82 AC gives 2, then 0x82,
  // then 0x20AC.
  std::uint32_t code = lead & (0xFF >> (length + 1));
  for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (p[i] & 0x3F);
  *wide = static_cast<wchar_t>(code);
  return static_cast<int>(length);
}

bool isValidUtf8(std::string_view text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  wchar_t ignored;
  for (std::size_t i = 0; i < text.size();) {
    int length = decodeUtf8(p + i, text.size() - i, &ignored);
    // Zero, a sequence cut short, must end the loop as well: i would not move on.
    if (length <= 0) return false;
    i += static_cast<std::size_t>(length);
  }
  return true;
}

String utf8ToWide(std::string_view text) {
  String wide;
  wide.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    wchar_t c = 0;
    int length = decodeUtf8(p + i, text.size() - i, &c);
    wide.push_back(length > 0 ? c : static_cast<wchar_t>(0xFFFD));
    i += length > 0 ? static_cast<std::size_t>(length) : 1;
  }
  return wide;
}

std::string wideToUtf8(const String& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (wchar_t c : text) {
    auto code = static_cast<std::uint32_t>(c);
    // Surrogates and values out of range, including negative wchar_t values, which the cast makes
    // huge, become U+FFFD, so the result is always well-formed UTF-8.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    if (code < 0x80) {
      bytes.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      bytes.push_back(static_cast<char>(0xC0 | (code >> 6)));
      bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      bytes.push_back(static_cast<char>(0xE0 | (code >> 12)));
      bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      bytes.push_back(static_cast<char>(0xF0 | (code >> 18)));
      bytes.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      bytes.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return bytes;
}

}  // namespace quorlex
