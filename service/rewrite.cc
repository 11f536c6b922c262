// The streaming engine: a text read in pieces of any size, told into words and what lies
// between them, each word replaced as the replacement choice draws.
#include "service/rewrite.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "runtime/charset.h"
#include "service/byte_loads.h"
#include "service/letters.h"
#include "service/replacement.h"
#include "service/tagger.h"
#include "service/thesaurus_impl.h"
#include "service/word_cache.h"

namespace quorlex {

namespace {

// A word longer than this goes through unchanged and is never held whole.
constexpr std::size_t kMaxWord = 256;
// The resolution of the rate: a word is replaced when a draw below kRateScale falls
// under rate * kRateScale.
constexpr int kRateScale = 1 << 30;
constexpr wchar_t kApostrophe = L'\'';
constexpr wchar_t kRightQuote = 0x2019;  // the typographic apostrophe
// The most bytes held back while a sentence's tags are not known: a longer sentence is
// cut there, so that a text without sentence ends (a 72 MB line) streams in bounded
// memory.
constexpr std::size_t kMaxHeld = 1 << 20;
// The word cache's kinds: 0 for an untagged word, 1 + the class for a tagged one, then
// one for each of kInflectedTags, by which a synonym's form is chosen.
constexpr int kClassKinds = 1 + static_cast<int>(WordClass::kOther) + 1;

// Where the run of ASCII letters from p[begin] (one of them) ends, before p[size] at the
// latest; adds the capitals among them to `*capitals`. Eight bytes are told at a time.
std::size_t asciiLetterRun(const unsigned char* p, std::size_t begin, std::size_t size, std::size_t* capitals) {
  // The bytes whose bit 7 is set in `bits` (and no other bit): each made 0 or 1 and summed
  // into the top byte by one multiply, without a call where the machine has no popcount.
  auto countOf = [](std::uint64_t bits) { return static_cast<std::size_t>(((bits >> 7) * kEachByte) >> 56); };
  std::size_t i = begin;
  for (; i + 8 <= size; i += 8) {
    std::uint64_t chunk = loadLittleEndian<8>(reinterpret_cast<const char*>(p + i));
    std::uint64_t letters = asciiLetterBits(chunk);
    // A capital's bit 5 is clear; shifted by two it lies under its byte's bit 7.
    std::uint64_t upper = letters & ~(chunk << 2);
    std::uint64_t others = ~letters & kByteHighBits;
    if (others == 0) {
      *capitals += countOf(upper);
      continue;
    }
    int firstOther = __builtin_ctzll(others);
    *capitals += countOf(upper & ((std::uint64_t{1} << firstOther) - 1));
    return i + static_cast<std::size_t>(firstOther / 8);
  }
  for (; i < size && isAsciiLetter(p[i]); ++i) *capitals += p[i] <= 'Z' ? 1 : 0;
  return i;
}

bool isMultibyte(const std::string& charset) {
  // A character set that needs more than one byte for any of these is not read byte by
  // byte.
  static const wchar_t kSamples[] = {0xE9, 0x0410, 0x05D0, 0x3042, 0x4E00};
  std::optional<Converter> converter = Converter::open(kWideCharset, charset, Converter::Failure::kReject);
  if (!converter) return false;
  for (wchar_t sample : kSamples) {
    std::string bytes;
    if (converter->convert(std::string_view(reinterpret_cast<const char*>(&sample), sizeof sample), &bytes) &&
        bytes.size() > 1) {
      return true;
    }
  }
  return false;
}

}  // namespace

// ## The engine

class Rewriter::Engine {
 public:
  Engine(const Thesaurus& thesaurus, const RewriteOptions& options, Random random)
      : tagger_(taggerFor(thesaurus, options)),
        chooser_(thesaurus, options, tagger_),
        forms_(thesaurus.impl().forms()),
        options_(options),
        random_(std::move(random)),
        threshold_(static_cast<int>(options.rate * kRateScale)) {
    if (!(options.rate >= 0.0 && options.rate <= 1.0)) {
      throw std::invalid_argument("the rate must be from 0 to 1");
    }
    utf8_ = options.charset.empty() || isUtf8(options.charset);
    if (!utf8_) {
      multibyte_ = isMultibyte(options.charset);
      toUtf8_ = Converter::open(options.charset, "UTF-8", Converter::Failure::kReject);
      fromUtf8_ = Converter::open("UTF-8", options.charset, Converter::Failure::kReject);
      std::optional<Converter> toWide =
          Converter::open(options.charset, kWideCharset, Converter::Failure::kReject);
      if (!toUtf8_ || !fromUtf8_ || !toWide) {
        throw std::invalid_argument("unknown character set '" + options.charset + "'");
      }
      toWide_ = toWide;
      for (int byte = 0; byte < 256; ++byte) {
        char c = static_cast<char>(byte);
        std::string wide;
        byteChar_[byte] = toWide->convert(std::string_view(&c, 1), &wide) && wide.size() == sizeof(wchar_t)
                              ? *reinterpret_cast<const wchar_t*>(wide.data())
                              : -1;
      }
    }
    if (options.stopList && !thesaurus.stopListPath().empty()) stopWords_.addFile(thesaurus.stopListPath());
    for (const std::string& file : options.stopFiles) {
      stopWords_.addFile(file, utf8_ ? nullptr : &*toUtf8_);
    }
    if (tagger_ != nullptr) {
      stream_ = std::make_unique<TagStream>(*tagger_);
    } else if (options.pos && isEnglish(thesaurus.language())) {
      note_ = Tagger::shared().error() + "; each word's part of speech is read from its form alone";
    }
  }

  const std::string& note() const { return note_; }

  void write(std::string_view text, std::string* out) {
    out_ = out;
    if (!held_.empty()) {
      // What was held back is read again with the text up to its first blank, which in
      // UTF-8 ends any word held, so that the rest of the text is read where it lies.
      std::size_t blank = utf8_ ? text.find(' ') : std::string_view::npos;
      std::size_t joined = blank == std::string_view::npos ? text.size() : blank + 1;
      held_.append(text.substr(0, joined));
      held_.erase(0, scan(held_, false));
      text.remove_prefix(joined);
      if (!held_.empty()) {
        held_.append(text);
        held_.erase(0, scan(held_, false));
        return;
      }
    }
    held_.assign(text.substr(scan(text, false)));
  }

  void finish(std::string* out) {
    out_ = out;
    scan(held_, true);
    held_.clear();
    if (stream_ != nullptr) cutSentence();
    sentenceStart_ = true;
    newline_ = false;
  }

 private:
  // The tagger, when the rewrite reads parts of speech and its data is there.
  static const Tagger* taggerFor(const Thesaurus& thesaurus, const RewriteOptions& options) {
    if (!options.pos || !isEnglish(thesaurus.language())) return nullptr;
    const Tagger& tagger = Tagger::shared();
    return tagger.ready() ? &tagger : nullptr;
  }

  // Takes the characters of `text`; returns how many bytes it took. Without `end`, a
  // character cut off at the end is left for the next call, and so is a word that may go
  // on there: it is read again whole, so that no word is copied before it ends. What lies
  // between words is not copied as it is read either, but in one run up to the next word.
  std::size_t scan(std::string_view text, bool end) {
    text_ = text;
    runBegin_ = 0;
    heldFrom_ = 0;
    heldEnd_ = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
      // Runs of ASCII, most of any text, are taken whole.
      if (p[i] < 0x80 && (utf8_ || byteChar_[p[i]] == p[i])) {
        if (isAsciiLetter(p[i])) {
          std::size_t capitals = 0;
          std::size_t j = asciiLetterRun(p, i, size, &capitals);
          letters(i, j, capitals);
          i = j;
          continue;
        }
        if (p[i] != '\'') {
          std::size_t j = i + 1;
          while (j < size && p[j] < 0x80 && !isLetter(p[j]) && p[j] != '\'') ++j;
          endWord();
          for (; i < j; ++i) note(static_cast<wchar_t>(p[i]));
          continue;
        }
      }
      wchar_t wide = 0;
      int length;
      if (utf8_) {
        length = decodeUtf8(p + i, size - i, &wide);
        if (length == 0) {
          if (!end) break;
          length = -1;
        }
      } else if (multibyte_ && p[i] >= 0x80) {
        length = multibyteCharacter(p + i, size - i, end, &wide);
        if (length == 0) break;
      } else {
        length = byteChar_[p[i]] < 0 ? -1 : 1;
        wide = static_cast<wchar_t>(byteChar_[p[i]]);
      }
      std::size_t next = i + (length > 0 ? static_cast<std::size_t>(length) : 1);
      if (length > 0 && isLetter(wide)) {
        takeApostrophe();
        appendToWord(i, next, wide);
      } else if (length > 0 && (wide == kApostrophe || wide == kRightQuote) && inWord() && !apostropheOpen_) {
        // Part of the word only when a letter follows: "don't", "Licensor's".
        apostropheOpen_ = true;
        apostropheEnd_ = next;
        apostropheChar_ = wide;
      } else {
        endWord();
        note(length > 0 ? wide : L'\uFFFD');
      }
      i = next;
    }
    if (end) {
      endWord();
    } else if (wordOpen_) {
      i = wordBegin_;
      clearWord();
      apostropheOpen_ = false;
    }
    keep(text.substr(runBegin_, i - runBegin_));
    // The text is not kept past this call: what a sentence holds of it is copied.
    pending_.append(text_.data() + heldFrom_, heldEnd_ - heldFrom_);
    heldFrom_ = heldEnd_;
    return i;
  }

  // The length of the character at `p` in a multibyte character set other than UTF-8:
  // the fewest bytes that make one character; 0 when it needs bytes not read yet; -1
  // when the byte at `p` begins none.
  int multibyteCharacter(const unsigned char* p, std::size_t size, bool end, wchar_t* wide) const {
    constexpr std::size_t kLongest = 4;
    std::string converted;
    for (std::size_t length = 1; length <= kLongest && length <= size; ++length) {
      converted.clear();
      if (toWide_->convert(std::string_view(reinterpret_cast<const char*>(p), length), &converted) &&
          converted.size() == sizeof(wchar_t)) {
        std::memcpy(wide, converted.data(), sizeof(wchar_t));
        return static_cast<int>(length);
      }
    }
    return size < kLongest && !end ? 0 : -1;
  }

  bool inWord() const { return wordOpen_ || longWord_; }

  // An apostrophe held after the word is part of it, now that a letter follows.
  void takeApostrophe() {
    if (!apostropheOpen_) return;
    apostropheOpen_ = false;
    appendToWord(wordEnd_, apostropheEnd_, apostropheChar_);
  }

  // The ASCII letters from `begin` to `end` of the text, `capitals` of them capitals.
  void letters(std::size_t begin, std::size_t end, std::size_t capitals) {
    takeApostrophe();
    if (longWord_) return;
    if (!wordOpen_) {
      wordOpen_ = true;
      wordBegin_ = begin;
      firstUpper_ = text_[begin] <= 'Z';
    }
    if (end - wordBegin_ > kMaxWord) {
      goLong();
      return;
    }
    wordEnd_ = end;
    upperCount_ += capitals;
    letterCount_ += end - begin;
    lastChars_[0] = end - begin > 1 ? static_cast<wchar_t>(text_[end - 2]) : lastChars_[1];
    lastChars_[1] = static_cast<wchar_t>(text_[end - 1]);
  }

  // The character from `begin` to `end` of the text, `wide`, joins the word.
  void appendToWord(std::size_t begin, std::size_t end, wchar_t wide) {
    if (longWord_) return;
    bool upper = isUpper(wide);
    if (!wordOpen_) {
      wordOpen_ = true;
      wordBegin_ = begin;
      firstUpper_ = upper;
    }
    if (end - wordBegin_ > kMaxWord) {
      goLong();
      return;
    }
    wordEnd_ = end;
    if (isLetter(wide)) {
      ++letterCount_;
      upperCount_ += upper ? 1 : 0;
    }
    lastChars_[0] = lastChars_[1];
    lastChars_[1] = wide;
  }

  // Letters past the longest word that is looked up: the word so far and the rest of it
  // go out as they are, with what lies between words.
  void goLong() {
    clearWord();
    longWord_ = true;
  }

  // Where sentences start: after '.', '!' or '?', and after an empty line.
  void note(wchar_t wide) {
    if (wide == L'.' || wide == L'!' || wide == L'?') {
      sentenceStart_ = true;
    } else if (wide == L'\n') {
      if (newline_) sentenceStart_ = true;
      newline_ = true;
    } else if (wide != L' ' && wide != L'\t' && wide != L'\r' &&
               (wide < 0x80 || !isWideSpace(wide))) {
      newline_ = false;
    }
  }

  // Ends the word at hand, if any; an apostrophe held after it was no part of it, and
  // starts what follows it.
  void endWord() {
    apostropheOpen_ = false;
    if (!inWord()) return;
    if (wordOpen_) {
      std::string_view gap = text_.substr(runBegin_, wordBegin_ - runBegin_);
      std::string_view word = text_.substr(wordBegin_, wordEnd_ - wordBegin_);
      runBegin_ = wordEnd_;
      if (stream_ != nullptr) {
        holdWord(gap, word);
      } else {
        out_->append(gap);
        HeldWord held{0, word.size(), wordCaseForm(), sentenceStart_,
                      possessiveEndingOf()};
        std::string_view replacement = replacementOf(word, held, nullptr, kindOf(nullptr));
        out_->append(replacement.empty() ? word : replacement);
      }
      clearWord();
    }
    longWord_ = false;
    sentenceStart_ = false;
    newline_ = false;
  }

  // What a word needs to know of where it stands, and where its bytes are while its
  // sentence is held.
  struct HeldWord {
    std::size_t begin;
    std::size_t size;
    CaseForm form;
    bool sentenceStart;
    std::string_view possessiveEnding;  // one of kPossessiveEndings, or empty
  };

  // The synonym (of the tag's class when tagged) that replaces the word `bytes`, of
  // kindOf(tag), in the text's character set; empty when the word stays as it is. Valid
  // until the next call.
  std::string_view replacementOf(std::string_view bytes, const HeldWord& word, const TokenTag* tag,
                                 std::uint8_t kind) {
    if (!looksUp(word)) return {};
    return replacementAmong(candidatesOfWord(bytes, word.possessiveEnding, tag, kind), word);
  }

  // The same, from the word's candidates.
  std::string_view replacementAmong(Candidates& candidates, const HeldWord& word) {
    if (candidates.empty()) return {};
    if (options_.rate < 1.0 && random_.Next(kRateScale) >= threshold_) return {};
    std::string_view drawn = candidates.draw(&random_, forms_);
    if (drawn.empty()) return {};
    // Most words are replaced as they are drawn, without a string of their own.
    if (word.form == CaseForm::kAsGiven && !candidates.ofStem && utf8_) return drawn;
    if (word.form == CaseForm::kAsGiven) {
      synonym_.assign(drawn);
    } else {
      synonym_ = inCase(drawn, word.form);
    }
    if (candidates.ofStem) synonym_ += word.possessiveEnding;
    if (utf8_) return synonym_;
    converted_.clear();
    return fromUtf8_->convert(synonym_, &converted_) ? std::string_view(converted_) : std::string_view();
  }

  // Whether replacementOf() looks the word up: a capitalised word only where it starts a
  // sentence, unless names are replaced too.
  bool looksUp(const HeldWord& word) const {
    return threshold_ != 0 && (word.form == CaseForm::kAsGiven || word.sentenceStart || options_.names);
  }

  // The word cache's kind for a word of `tag` (or an untagged word, for null).
  static std::uint8_t kindOf(const TokenTag* tag) {
    if (tag == nullptr) return 0;
    const std::string_view* inflected = std::find(std::begin(kInflectedTags), std::end(kInflectedTags), tag->fine);
    if (inflected == std::end(kInflectedTags)) return static_cast<std::uint8_t>(static_cast<int>(tag->wordClass) + 1);
    return static_cast<std::uint8_t>(kClassKinds + (inflected - std::begin(kInflectedTags)));
  }

  // The tag of kInflectedTags that a kind is for; empty for the other kinds.
  static std::string_view inflectedTagOf(std::uint8_t kind) {
    return kind >= kClassKinds ? kInflectedTags[kind - kClassKinds] : std::string_view();
  }

  // The word's candidates, cached by its bytes and the part of speech wanted, and apart
  // for each tag of an inflection, which chooses among a synonym's forms ("ran" and "led"
  // as past tenses take "went", not "gone"). `kind` is kindOf(tag).
  Candidates& candidatesOfWord(std::string_view bytes, std::string_view possessiveEnding, const TokenTag* tag,
                               std::uint8_t kind) {
    if (Candidates* found = cache_.find(bytes, kind)) return *found;
    std::optional<WordClass> wordClass;
    if (tag != nullptr) wordClass = tag->wordClass;
    std::string word;
    if (utf8_) {
      word = bytes;
    } else if (!toUtf8_->convert(bytes, &word)) {
      word.clear();
    }
    scratch_.clear();
    if (!word.empty()) {
      candidatesInText(chooser_, stopWords_, word, possessiveEnding, &scratch_, wordClass, inflectedTagOf(kind));
    }
    return cache_.add(bytes, kind, std::move(scratch_));
  }

  // ## Sentences held for their tags

  // Bytes that go out: at once, or, while the tagger reads the sentence, held with it.
  // Held, they are the text's next ones after those held already.
  void keep(std::string_view bytes) {
    if (stream_ == nullptr) {
      out_->append(bytes);
      return;
    }
    std::size_t count = bytes.size();
    while (heldSize() + count > kMaxHeld) {
      std::size_t room = kMaxHeld - std::min(kMaxHeld, heldSize());
      heldEnd_ += room;
      count -= room;
      cutSentence();
    }
    heldEnd_ += count;
  }

  // The word at hand, after `gap`, joins the held sentence, and its token the tagger's.
  void holdWord(std::string_view gap, std::string_view word) {
    if (heldSize() + gap.size() + word.size() <= kMaxHeld) {
      heldEnd_ += gap.size() + word.size();
      tellGap(heldSize() - word.size());
    } else {
      keep(gap);
      tellGap(heldSize());
      if (heldSize() + word.size() > kMaxHeld) cutSentence();
      heldEnd_ += word.size();
    }
    heldWords_.push_back(HeldWord{heldSize() - word.size(), word.size(),
                                   wordCaseForm(), sentenceStart_,
                                   possessiveEndingOf()});
    gapBegin_ = heldSize();
    // A word that does not convert is told as it is: the tagger takes it for one it
    // does not know.
    token_.clear();
    bool converted = !utf8_ && toUtf8_->convert(word, &token_);
    if (tell(converted ? std::string_view(token_) : word, heldWords_.size() - 1)) writeSentence();
  }

  // The tokens of what lies between the last word and `gapEnd`, as the tagger cuts a
  // text: runs of what is not white space, and a blank line, which ends a sentence.
  void tellGap(std::size_t gapEnd) {
    if (gapBegin_ == gapEnd) return;
    // One blank, the commonest gap, is no token.
    if (gapEnd - gapBegin_ == 1 && heldBytes(gapBegin_, gapEnd)[0] == ' ') {
      gapBegin_ = gapEnd;
      return;
    }
    tellTokensOfGap(gapEnd);
  }

  // Kept out of line: inlined, its frame was paid by every word after one blank.
  [[gnu::noinline]] void tellTokensOfGap(std::size_t gapEnd) {
    // In UTF-8 the gap is read where it lies, which in pending_ it does only until a
    // sentence goes out with it.
    bool inPending = utf8_ && gapEnd <= pending_.size();
    std::string_view held = heldBytes(gapBegin_, gapEnd);
    gapBegin_ = gapEnd;
    std::string_view gap = held;
    if (!utf8_) {
      gap_.clear();
      if (!toUtf8_->convert(held, &gap_)) gap_.clear();
      gap = gap_;
    }
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!gap.empty()) {
      std::size_t end = 1;
      bool blank = space(gap[0]);
      int lineEnds = gap[0] == '\n' ? 1 : 0;
      while (end < gap.size() && space(gap[end]) == blank) lineEnds += gap[end++] == '\n' ? 1 : 0;
      bool sentenceEnds = false;
      if (!blank) {
        sentenceEnds = tell(gap.substr(0, end), kNoWord);
      } else if (lineEnds >= 2) {
        sentenceEnds = tell("\n\n", kNoWord);
      }
      gap.remove_prefix(end);
      if (sentenceEnds) {
        if (inPending) {
          gap = gap_.assign(gap);
          inPending = false;
        }
        writeSentence();
      }
    }
  }

  static constexpr std::size_t kNoWord = static_cast<std::size_t>(-1);

  // Gives the tagger a token: held word `word`, or kNoWord. True when that completes a
  // sentence, which writeSentence() is then to write.
  bool tell(std::string_view token, std::size_t word) {
    tokenWords_.push_back(word);
    return stream_->add(token);
  }

  // Ends the held sentence here, though it has not ended, to bound what is held.
  void cutSentence() {
    tellGap(heldSize());
    if (stream_->finish()) {
      writeSentence();
    } else {
      writeHeld(0);
    }
  }

  // The sentence whose tags the tagger has given goes out, each word replaced as its
  // tag allows. What lies between the words replaced goes out in one piece.
  void writeSentence() {
    const std::vector<TokenTag>& tags = stream_->sentence();
    std::size_t tokens = std::min(tokenWords_.size(), tags.size());
    // The words' slots in the cache, most of them far apart in memory, are all asked for
    // before the first is read.
    lookedUp_.clear();
    for (std::size_t t = 0; t < tokens; ++t) {
      if (!looksUpToken(t, tags[t])) continue;
      std::uint8_t kind = kindOf(&tags[t]);
      lookedUp_.push_back(LookedUp{t, kind, cache_.keyOf(tokenBytes(t), kind), nullptr});
      cache_.prefetch(lookedUp_.back().key);
    }
    // Then, as the slots come in, the values of the words cached, which the draws read.
    for (LookedUp& lookedUp : lookedUp_) {
      lookedUp.cached = cache_.find(lookedUp.key, tokenBytes(lookedUp.token), lookedUp.kind);
      if (lookedUp.cached == nullptr) continue;
      const char* value = reinterpret_cast<const char*>(lookedUp.cached);
      for (std::size_t line = 0; line < sizeof(Candidates); line += 64) __builtin_prefetch(value + line);
    }
    std::size_t written = 0;
    // A word not cached yet is added, and what was found before then is no longer valid.
    bool added = false;
    for (const LookedUp& lookedUp : lookedUp_) {
      std::size_t t = lookedUp.token;
      const HeldWord& word = heldWords_[tokenWords_[t]];
      Candidates* candidates = added ? nullptr : lookedUp.cached;
      if (candidates == nullptr) {
        candidates = &candidatesOfWord(tokenBytes(t), word.possessiveEnding, &tags[t], lookedUp.kind);
        added = true;
      }
      std::string_view replacement = replacementAmong(*candidates, word);
      if (replacement.empty()) continue;
      writeHeldBytes(written, word.begin);
      out_->append(replacement);
      written = word.begin + word.size;
    }
    writeHeld(written);
  }

  // The bytes of held token `t`, a word.
  std::string_view tokenBytes(std::size_t t) {
    const HeldWord& word = heldWords_[tokenWords_[t]];
    return heldBytes(word.begin, word.begin + word.size);
  }

  // Whether replacementOf() looks up token `t`, of tag `tag`: a held word whose class is
  // sure and one that is replaced.
  bool looksUpToken(std::size_t t, const TokenTag& tag) const {
    return tokenWords_[t] != kNoWord && !tag.unsure && tag.wordClass != WordClass::kOther &&
           looksUp(heldWords_[tokenWords_[t]]);
  }


  // What is held from `written` on, and no word of a sentence yet untagged, goes out as
  // it is.
  void writeHeld(std::size_t written) {
    writeHeldBytes(written, gapBegin_);
    if (gapBegin_ <= pending_.size()) {
      pending_.erase(0, gapBegin_);
    } else {
      heldFrom_ += gapBegin_ - pending_.size();
      pending_.clear();
    }
    gapBegin_ = 0;
    heldWords_.clear();
    tokenWords_.clear();
  }

  // The held sentence's bytes are those pending_ holds from earlier pieces of the text,
  // then those of this piece from heldFrom_ to heldEnd_: each is copied only when its
  // sentence goes on past the piece.
  std::size_t heldSize() const { return pending_.size() + heldEnd_ - heldFrom_; }

  // The held bytes from `begin` to `end`: where they lie, or, for a run from the earlier
  // pieces into this one, a copy valid until the next call.
  std::string_view heldBytes(std::size_t begin, std::size_t end) {
    std::size_t before = pending_.size();
    if (end <= before) return std::string_view(pending_).substr(begin, end - begin);
    if (begin >= before) return text_.substr(heldFrom_ + begin - before, end - begin);
    joined_.assign(pending_, begin, before - begin);
    joined_.append(text_.data() + heldFrom_, end - before);
    return joined_;
  }

  void writeHeldBytes(std::size_t begin, std::size_t end) {
    std::size_t before = pending_.size();
    if (begin < before) {
      out_->append(pending_, begin, std::min(end, before) - begin);
      begin = before;
    }
    if (begin < end) out_->append(text_.data() + heldFrom_ + begin - before, end - begin);
  }

  // The word at hand's case form. Most words have no capital, and so are as given,
  // without a call.
  CaseForm wordCaseForm() const {
    return upperCount_ == 0 ? CaseForm::kAsGiven : caseFormOf(letterCount_, upperCount_, firstUpper_);
  }

  // "'s" (or "’s") when the word ends so and its stem is the part to replace; else empty.
  std::string_view possessiveEndingOf() const {
    if (letterCount_ < 2 || (lastChars_[1] != L's' && lastChars_[1] != L'S') ||
        (lastChars_[0] != kApostrophe && lastChars_[0] != kRightQuote)) {
      return {};
    }
    return kPossessiveEndings[(lastChars_[0] == kApostrophe ? 0 : 2) + (lastChars_[1] == L's' ? 0 : 1)];
  }

  void clearWord() {
    wordOpen_ = false;
    letterCount_ = 0;
    upperCount_ = 0;
    firstUpper_ = false;
    lastChars_[0] = lastChars_[1] = 0;
  }

  const Tagger* tagger_;  // null when the word forms alone decide
  Chooser chooser_;
  const WordForms* forms_;
  RewriteOptions options_;
  Random random_;
  int threshold_;
  bool utf8_ = true;
  bool multibyte_ = false;  // a multibyte character set other than UTF-8
  std::optional<Converter> toWide_;
  std::optional<Converter> toUtf8_;
  std::optional<Converter> fromUtf8_;
  std::int32_t byteChar_[256] = {};  // each byte's character, or -1, for a one-byte set
  StopWords stopWords_;

  std::string* out_ = nullptr;
  // Bytes not yet taken: a character cut at a piece's end, or a word that may go on in
  // the next piece.
  std::string held_;
  // The text scan() reads, valid while it reads it, and where in it the bytes not yet
  // kept or written begin.
  std::string_view text_;
  std::size_t runBegin_ = 0;
  // The word at hand, where it lies in text_, unless it is too long to be looked up.
  bool wordOpen_ = false;
  std::size_t wordBegin_ = 0;
  std::size_t wordEnd_ = 0;
  // What the word's case form and ending need to know of its characters.
  std::size_t letterCount_ = 0;
  std::size_t upperCount_ = 0;
  bool firstUpper_ = false;
  wchar_t lastChars_[2] = {};
  bool longWord_ = false;
  // An apostrophe after a word, until the next character: where it ends in text_.
  bool apostropheOpen_ = false;
  std::size_t apostropheEnd_ = 0;
  wchar_t apostropheChar_ = 0;
  bool sentenceStart_ = true;
  bool newline_ = false;  // the last character that was no blank was a line end

  WordCache<Candidates> cache_;
  Candidates scratch_;
  std::string synonym_;    // the replacement drawn last, in UTF-8
  std::string converted_;  // and in the text's character set

  std::unique_ptr<TagStream> stream_;  // while the tagger reads each sentence
  std::string note_;
  // The sentence the tagger is reading, its words among them, as heldBytes() finds it by
  // its place in the sentence; from gapBegin_ on come the bytes after its last word, not
  // yet told to the tagger.
  std::string pending_;
  std::size_t heldFrom_ = 0;
  std::size_t heldEnd_ = 0;
  std::size_t gapBegin_ = 0;
  std::vector<HeldWord> heldWords_;
  std::vector<std::size_t> tokenWords_;  // for each token told: its held word, or kNoWord
  // A token writeSentence() looks up, its kind and key in the cache, and what the cache
  // held for it before the sentence's draws.
  struct LookedUp {
    std::size_t token;
    std::uint8_t kind;
    WordCache<Candidates>::Key key;
    Candidates* cached;
  };
  std::vector<LookedUp> lookedUp_;
  std::string gap_;
  std::string joined_;
  std::string token_;
};

Rewriter::Rewriter(const Thesaurus& thesaurus, const RewriteOptions& options, Random random)
    : engine_(std::make_unique<Engine>(thesaurus, options, std::move(random))) {}
Rewriter::~Rewriter() = default;
Rewriter::Rewriter(Rewriter&&) noexcept = default;
Rewriter& Rewriter::operator=(Rewriter&&) noexcept = default;

void Rewriter::write(std::string_view text, std::string* out) { engine_->write(text, out); }
void Rewriter::finish(std::string* out) { engine_->finish(out); }

const std::string& Rewriter::note() const { return engine_->note(); }

std::string Rewriter::rewrite(std::string_view text) {
  std::string out;
  write(text, &out);
  finish(&out);
  return out;
}

}  // namespace quorlex
