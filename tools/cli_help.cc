/*
 * Renders the terminal help and the quorlex(1) manual from constant tables, and finds a command's
 * row by its name. Table strings are raw text: padded() and optionLines() lay them out in columns
 * for a terminal, while roff() and roffSpelling() escape and mark up the same strings for the
 * manual. The order of kCommands is the order of commands in every output, and two flags in each
 * row decide which shared options and paragraphs follow the command's own. Pieces are joined
 * unchecked, so a final newline is part of a string's contract: the prose blocks and example lines
 * have one, summaries, briefs and descriptions do not.
 */
#include "tools/cli_help.h"

#include <algorithm>
#include <cctype>

namespace quorlex::tools {

namespace {

// Without a full stop, because generalHelp() adds one and the manual's NAME line wants none. It
// goes into that line without passing through roff(), so a backslash here would be read as markup.
constexpr const char* kTagline = "synonyms from a thesaurus";

// Appended to the options of each command whose `thesaurus` flag is set, so those rows do not
// repeat them.
const std::vector<OptionHelp> kThesaurusOptions = {
    {"-t PREFIX", "the thesaurus PREFIX.idx and PREFIX.dat"},
    {"--idx FILE --dat FILE", "the thesaurus files by name"},
};

// Shared by several rows of kCommands. A newline in a description starts a new line in --help but
// only a space in the manual, where the text is filled, so the breaks must fall between words.
const OptionHelp kHunspellOption = {
    "--hunspell PREFIX",
    "the Hunspell dictionary PREFIX.aff and PREFIX.dic for word\n"
    "forms (default: $QUORLEX_HUNSPELL, else the thesaurus's\n"
    "language in /usr/share/hunspell)"};
const OptionHelp kExactOption = {"--exact", "no word forms: the word as given, or lower-cased"};
// Offered by rewrite alone: synonym draws related terms unless told not to, and so lists
// --no-related instead.
const OptionHelp kRelatedOption = {"--related", "similar and related terms replace words too"};
const OptionHelp kGenericOption = {"--generic", "generic terms replace words too"};
// For rewrite, which defaults to the first meaning. synonym has the same spelling with the
// opposite default, so its row carries its own text; merging the two would make one of them wrong.
const OptionHelp kSenseOption = {
    "--sense first|any",
    "draw from the entry's first meaning only (the default), or\n"
    "from a meaning drawn at random"};
const OptionHelp kSingleOption = {"--single", "one-word synonyms only"};

// The rows are positional, and the two booleans at the end are easily swapped: `thesaurus` first,
// then `wordsFromStdin`. rewrite has true, false because its stdin is a text, not one word a line.
// serve has false for the first although it takes -t, since its -t wants NAME=PREFIX and is
// described in its own row. The vector is filled by a run-time initialiser, so a static
// initialiser in another source file could find it still empty.
const std::vector<CommandHelp> kCommands = {
    {"lookup", "quorlex lookup [--json] [--exact] [WORD...]", "every meaning and synonym of each word",
     "Every meaning of each word: its label, its usage labels in brackets and all its\n"
     "synonyms on a line, its definition indented on the next when the thesaurus has a\n"
     "senses file. A word absent as written is looked up lower-cased; then come the\n"
     "entries of its base forms (\"ran: see run\", \"made: also see make\"), each opening\n"
     "on the meanings of the word's part of speech as that form (\"ran\": the verbs).",
     {{"--json",
       "one JSON array: for each word the entries found, each with\n"
       "how it was found and its meanings (label, gloss, synonyms\n"
       "with their kind, definition, examples, usage)"},
      kExactOption, kHunspellOption},
     true, true},
    {"synonym", "quorlex synonym [--seed N] [--exact] [WORD...]", "one random synonym of each word",
     "One random synonym of each word, a line each, in the word's form (\"jumps\" gives\n"
     "\"leaps\"): a meaning drawn first, then a synonym, similar or related term of it;\n"
     "never an antonym. A word without an entry is written as it is.",
     {{"--seed N",
       "the same draws for the same N (0 to 18446744073709551615);\n"
       "without it the draws are seeded by the clock"},
      kExactOption,
      {"--no-related", "synonyms proper only, no similar or related terms"},
      kGenericOption,
      {"--sense first|any", "draw from the entry's first meaning only, or from any (the\ndefault)"},
      kSingleOption, kHunspellOption},
     true, true},
    {"forms", "quorlex forms [WORD...]", "the base forms of each word",
     "Each word and its base forms that are entries, separated by tabs, a line each;\n"
     "a word that is an entry itself comes first among them.",
     {kHunspellOption},
     true, true},
    {"rewrite", "quorlex rewrite [--seed N] [--rate R] [--stop FILE] [FILE...]",
     "a text with its words replaced by random synonyms",
     "The text of each FILE (or stdin; \"-\" is stdin too) on stdout, its words replaced\n"
     "by synonyms in the same form. Stop words, antonyms and names are never used or\n"
     "replaced; every other byte passes unchanged; a capitalised word gets a\n"
     "capitalised synonym, an all-capitals word an all-capitals one.",
     {{"--seed N", "the same draws for the same N, as for synonym"},
      {"--rate R", "the chance, from 0 to 1, that a word is replaced (default 1)"},
      {"--stop FILE", "more words never replaced, one a line (repeatable)"},
      {"--no-stop", "no stop list: function words may be replaced too"},
      {"--names", "replace capitalised words inside sentences too"},
      {"--pos on|off",
       "on (the default): each word's part of speech read from its\n"
       "sentence by the English tagger, a replacement only from the\n"
       "meanings of that part of speech and in its tag's form, a\n"
       "word the tagger is unsure of left; off, or another language\n"
       "or without liblingua-en-tagger-perl (said once on stderr):\n"
       "\"-ed\" and \"-ing\" draw from verbs, \"-er\" and \"-est\" from\n"
       "adjectives"},
      {"--register any",
       "meanings of every register too (the default, standard,\n"
       "draws from none labelled obscenity, ethnic slur,\n"
       "disparagement, slang or archaism)"},
      {"--progress", "show progress on stderr (the default on a terminal)"},
      kExactOption, kRelatedOption, kGenericOption, kSenseOption, kSingleOption, kHunspellOption},
     true, false},
    {"index", "quorlex index DATFILE [-o IDXFILE]", "the index of a data file",
     "The index of a data file, sorted by bytes as lookups need it, on stdout or into\n"
     "IDXFILE (replaced whole, never left half written).",
     {{"-o IDXFILE", "write the index there"}},
     false, false},
    {"check", "quorlex check IDXFILE DATFILE", "the problems of a thesaurus pair",
     "Every problem of a thesaurus pair as FILE:LINE: what, then a summary.", {}, false, false},
    {"wordnet", "quorlex wordnet WNDIR -o PREFIX", "a thesaurus pair built from WordNet 3.0",
     "PREFIX.idx and PREFIX.dat built from the WordNet 3.0 database in WNDIR (its\n"
     "index.* and data.* files), each entry's meanings the commonest sense first by\n"
     "the tag counts of its cntlist.rev (WordNet's order without one); PREFIX.forms,\n"
     "its irregular forms; PREFIX.senses, each meaning's definition, examples and\n"
     "usage labels.",
     {{"-o PREFIX", "the output files' prefix (required)"}},
     false, false},
    {"serve",
     "quorlex serve [--dict [ADDR:]PORT] [--http [ADDR:]PORT] [-t NAME=PREFIX]...",
     "a DICT (RFC 2229) and HTTP server of thesauri",
     "Serves thesauri to DICT clients (dict, GoldenDict, ...) and over HTTP (a JSON API\n"
     "under /api/v1/ and a page at /), from one process, in the foreground. Logs a line\n"
     "on stderr for each connection and each error. SIGINT or SIGTERM: stops accepting,\n"
     "lets the answers in progress finish (10 seconds at most), exits 0. SIGHUP: opens\n"
     "every thesaurus again; one that fails to open keeps the old.",
     {{"--dict [ADDR:]PORT",
       "serve DICT there; alone, or with neither --dict nor --http,\n"
       "on 127.0.0.1:2628 (ADDR 0.0.0.0 or :: for all addresses)"},
      {"--http [ADDR:]PORT",
       "serve HTTP there; alone, on 127.0.0.1:8080 (both protocols\n"
       "in one process when both options are given)"},
      {"-t NAME=PREFIX",
       "a database NAME from PREFIX.idx and PREFIX.dat, once for\n"
       "each (default: the English thesaurus as \"en\")"},
      {"--describe NAME=TEXT", "the database's one-line description"},
      {"--max-connections N", "connections at once, both protocols (default 1024)"},
      {"--idle-timeout S", "seconds a client may stay silent (default 300)"},
      {"--threads N", "threads that answer (default 0: one for each hardware thread)"},
      {"--max-body BYTES", "the largest HTTP request body (default 1048576)"},
      {"--cors ORIGIN", "let pages from ORIGIN (or *) call the API"},
      {"--log-queries", "log each command and request with its words"},
      {"--hunspell PREFIX", "the word forms from PREFIX.aff and PREFIX.dic"},
      {"--exact", "no word forms: exact and lower-case lookups only"}},
     false, false},
    {"lsp", "quorlex lsp [-t [NAME=]PREFIX]... [--hunspell PREFIX] [--exact]",
     "a language server for prose (Markdown, LaTeX, text)",
     "A language server (LSP) on stdin and stdout, for editors: hover on a word shows its\n"
     "meanings; code actions replace it with a synonym in its form and case (\"Ran\" by\n"
     "\"Raced\"); completion offers synonyms of the word before the cursor; the command\n"
     "quorlex.lookup returns a lookup as JSON. With several -t NAME=PREFIX the first is\n"
     "the default, and initializationOptions {\"thesaurus\": NAME} or the setting\n"
     "quorlex.thesaurus chooses another. Logs go to stderr; a message over 64 MiB is\n"
     "refused. Exit status 0 after the client's shutdown and exit, 1 without shutdown.\n"
     "\n"
     "Neovim (0.8 and later; in 0.7, vim.lsp.buf_attach_client(0, vim.lsp.start_client{...})):\n"
     "  vim.api.nvim_create_autocmd('FileType', {\n"
     "    pattern = { 'markdown', 'text', 'tex', 'gitcommit', 'rst' },\n"
     "    callback = function()\n"
     "      vim.lsp.start({ name = 'quorlex', cmd = { 'quorlex', 'lsp' } })\n"
     "    end })\n"
     "Helix (languages.toml):\n"
     "  [language-server.quorlex]\n"
     "  command = \"quorlex\"\n"
     "  args = [\"lsp\"]\n"
     "  [[language]]\n"
     "  name = \"markdown\"\n"
     "  language-servers = [\"marksman\", \"quorlex\"]\n"
     "Emacs (eglot):\n"
     "  (add-to-list 'eglot-server-programs\n"
     "               '((markdown-mode text-mode latex-mode) . (\"quorlex\" \"lsp\")))\n"
     "VS Code: any generic LSP client extension, with the command \"quorlex\", the\n"
     "arguments [\"lsp\"] and the languages markdown, plaintext and latex.",
     {{"-t NAME=PREFIX",
       "a thesaurus NAME from PREFIX.idx and PREFIX.dat, once for\n"
       "each (a -t PREFIX alone is named by its file name)"},
      {"--stdio", "stdin and stdout, the only transport (for clients that say so)"},
      kExactOption, kHunspellOption},
     true, false},
};

// The forms of the command line that run no command.
constexpr const char* kOtherUsages[] = {"quorlex --help | --version", "quorlex COMMAND --help"};

// The options the manual lists beside those the help texts show.
const OptionHelp kGeneralHelpOption = {"-h, --help",
                                       "the help of every command in brief, on stdout"};
const OptionHelp kVersionOption = {"--version", "the version, as \"quorlex 1.0.B.R\", on stdout"};
// roffCommand() adds this to every command's section. It is separate from the general option of
// the same spelling because the two print different things.
const OptionHelp kCommandHelpOption = {"-h, --help", "this command's help, on stdout"};

// The final newline matters: manualPage() puts \".SH OPTIONS\" straight after this text, and roff
// sees a request only at the start of a line.
constexpr const char* kWordsFrom =
    "Without WORD arguments the words are read from stdin, one a line.\n";

// Printed in full by generalHelp() and by the help of each thesaurus command; the manual prints it
// once, and its command sections refer there.
constexpr const char* kThesaurusChoice =
    "Without -t or --idx/--dat: the prefix in $QUORLEX_THESAURUS when set; else\n"
    "th_en_US_new.idx/.dat in the current directory when both are there; else the\n"
    "English thesaurus that comes with quorlex, built from WordNet\n"
    "(share/quorlex/th_en_US_wordnet.idx/.dat beside the folder of the executable).\n"
    "Text is converted between the thesaurus's character set (its index's first line)\n"
    "and the locale's.\n";

// The code is a string because it is only ever printed, never returned from here.
struct ExitCode {
  const char* code;
  const char* meaning;
};

// exitCodeLines() does not pad the codes, so the meanings line up only while each code is one
// character long.
constexpr ExitCode kExitCodes[] = {
    {"0", "success"},
    {"1", "a word not found (named on stderr), or problems found by check"},
    {"2", "usage error: an unknown option or command, a bad number, a missing argument"},
    {"3", "a file that cannot be read or written, or a bad format"},
};

// The manual's own prose, where a terminal's help has no room.
constexpr const char* kDescription =
    "quorlex looks words up in a thesaurus, draws random synonyms from it, rewrites texts\n"
    "with them, and builds and checks thesaurus files. A thesaurus is a pair of files:\n"
    "PREFIX.idx, the index (its character set, the number of words, then a word|offset\n"
    "line for each word in byte order), and PREFIX.dat, the meanings and synonyms those\n"
    "offsets point to. Results go to stdout; every diagnostic goes to stderr and starts\n"
    "with \"quorlex:\".\n";

// `lines` holds one or more shell commands, each ended by a newline, as roffExample() puts a
// request directly after them.
struct Example {
  const char* what;
  const char* lines;
};

constexpr Example kExamples[] = {
    {"Every meaning of a word, as JSON:", "quorlex lookup --json happy\n"},
    {"One random synonym of each of three words, the same ones at every run:",
     "quorlex synonym --seed 7 happy fast cold\n"},
    {"A text with about half of its words replaced:",
     "echo \"The quick brown fox jumps over the lazy dog.\" | quorlex rewrite --rate 0.5\n"},
    {"A thesaurus of one's own: its data file indexed, the pair checked, then used:",
     "quorlex index mine.dat -o mine.idx\n"
     "quorlex check mine.idx mine.dat\n"
     "quorlex synonym -t mine happy\n"},
    {"The English thesaurus built again from Debian's WordNet 3.0 (package wordnet-base):",
     "quorlex wordnet /usr/share/wordnet -o th_en_US_wordnet\n"},
};

// Help columns: options and commands are indented by two; what an option does starts at
// kColumn, what a command does at kCommandColumn.
constexpr std::size_t kIndent = 2;
// Counted from zero and including the indent: \"--seed N\" has 8 characters, so 2 of indent, 8 of
// spelling and 15 spaces put its description at 25.
constexpr std::size_t kColumn = 25;
// Leaves 9 characters for a name and its gap. The longest names now, such as \"synonym\", have 7
// and keep two spaces; a name of 9 or more would push its brief out of line.
constexpr std::size_t kCommandColumn = 11;

// `text` with spaces up to `width`, or two when it fills the width already.
std::string padded(std::string_view text, std::size_t width) {
  std::string result(text);
  // The comparison comes before the subtraction because the sizes are unsigned: a text longer than
  // `width` would wrap round to a huge count of spaces. With width 23, \"--idx FILE --dat FILE\"
  // (21) gets 2 spaces, a text of 22 gets 1, and one of 23 gets 2 and ends past the column.
  result.append(text.size() < width ? width - text.size() : 2, ' ');
  return result;
}

// One block for each option, ended by a newline; an empty list gives an empty string, so callers
// decide themselves whether a heading is due.
std::string optionLines(const std::vector<OptionHelp>& options) {
  std::string text;
  for (const OptionHelp& option : options) {
    text += std::string(kIndent, ' ') + padded(option.spelling, kColumn - kIndent);
    for (const char* c = option.description; *c != '\0'; ++c) {
      text += *c;
      // Indents the line that follows, so a description that ended in a newline would leave a line
      // of 25 spaces behind it.
      if (*c == '\n') text.append(kColumn, ' ');
    }
    text += '\n';
  }
  return text;
}

std::string exitCodeLines() {
  std::string text = "Exit codes:\n";
  for (const ExitCode& exit : kExitCodes) {
    text += std::string("  ") + exit.code + "  " + exit.meaning + "\n";
  }
  return text;
}

// The names of the commands that take the thesaurus options, in table order, with `last` in place
// of `separator` before the final one: \", \" and \" and \" give \"lookup, synonym, forms, rewrite
// and lsp\".
std::string thesaurusCommandNames(const char* separator, const char* last) {
  // Collected before joining, because which name is the final one is known only when the whole
  // table has been filtered.
  std::vector<const char*> names;
  for (const CommandHelp& command : kCommands) {
    if (command.thesaurus) names.push_back(command.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // A single name gets neither joiner, and two names get only `last`.
    if (i > 0) text += i + 1 == names.size() ? last : separator;
    text += names[i];
  }
  return text;
}

// ## Roff

// Text as roff sets it: a backslash and every '-' escaped, so that options show (and are
// copied) as the hyphen-minus typed, and "\&" before a line that would read as a request.
std::string roff(std::string_view text) {
  std::string result;
  // Starts true because most callers put the text at the start of a line. Where it lands inside
  // one, after a font change for example, the extra \"\\&\" prints nothing and does no harm.
  bool lineStart = true;
  for (char c : text) {
    if (lineStart && (c == '.' || c == '\'')) result += "\\&";
    // Updated after the test above, so it describes the next character: in \"a\\n.b\" the newline
    // sets it and the full stop then becomes \"\\&.\".
    lineStart = c == '\n';
    // Text must pass through here exactly once. A second pass would turn the backslashes of the
    // first into printed ones, which is why strings that already hold font changes are joined in
    // unescaped.
    if (c == '\\') {
      result += "\\e";
    } else if (c == '-') {
      result += "\\-";
    } else {
      result += c;
    }
  }
  return result;
}

// A usage line or an option's spelling with its parts marked: what is typed as it
// stands in bold, the arguments to fill in (upper-case words) in italics.
std::string roffSpelling(std::string_view spelling) {
  // Characters that separate the parts and are copied in the plain font. They bypass roff(), so
  // none of them may be one that it escapes.
  constexpr std::string_view kPlain = " []|,";
  constexpr std::string_view kRepeat = "...";
  std::string result;
  std::size_t i = 0;
  while (i < spelling.size()) {
    if (kPlain.find(spelling[i]) != std::string_view::npos) {
      result += spelling[i++];
      continue;
    }
    // The search gives npos for the last part, hence the minimum with the size. spelling[i] is no
    // separator here, so the part has at least one character and the loop moves forward.
    std::size_t end = std::min(spelling.find_first_of(kPlain, i), spelling.size());
    std::string_view word = spelling.substr(i, end - i);
    // Strictly longer, so that something is left for front() below once the dots are removed. In
    // \"[WORD...]\" the part \"WORD...\" becomes an italic WORD followed by plain dots; in \"[-t
    // NAME=PREFIX]...\" the dots are a part of their own and are set in bold.
    bool repeated = word.size() > kRepeat.size() &&
                    word.substr(word.size() - kRepeat.size()) == kRepeat;
    if (repeated) word.remove_suffix(kRepeat.size());
    // The first character decides for the whole part, so \"NAME=PREFIX\" is one argument while
    // \"first|any\" is two literal words. The cast is needed because isupper() is undefined for
    // negative values, which a plain char can have.
    bool argument = std::isupper(static_cast<unsigned char>(word.front())) != 0;
    result += (argument ? "\\fI" : "\\fB") + roff(word) + "\\fR";
    if (repeated) result += kRepeat;
    i = end;
  }
  return result;
}

// One tagged paragraph. .TP takes the next input line as its tag, so `tag` must be a single line
// and ready-made markup; `text` is raw and gets escaped here.
std::string roffItem(std::string_view tag, std::string_view text) {
  return ".TP\n" + std::string(tag) + "\n" + roff(text) + "\n";
}

std::string roffOptions(const std::vector<OptionHelp>& options) {
  std::string text;
  for (const OptionHelp& option : options) {
    text += roffItem(roffSpelling(option.spelling), option.description);
  }
  return text;
}

std::string roffExample(const Example& example) {
  return ".PP\n" + roff(example.what) + "\n.PP\n.RS 4\n.nf\n" + roff(example.lines) +
         ".fi\n.RE\n";
}

// The command's subsection: its usage, summary and options, its own first, then the shared
// thesaurus ones and --help last. Unlike commandHelp(), it gives no exit codes, which have a
// section of their own in the manual.
std::string roffCommand(const CommandHelp& command) {
  std::string text = ".SS " + std::string(command.name) + "\n" + roffSpelling(command.usage) +
                     "\n.PP\n" + roff(command.summary) + "\n" + roffOptions(command.options);
  if (command.thesaurus) text += roffOptions(kThesaurusOptions);
  text += roffOptions({kCommandHelpOption});
  if (command.wordsFromStdin) text += ".PP\n" + roff(kWordsFrom);
  if (command.thesaurus) {
    // The words after .B must stay the same as the heading that manualPage() writes for
    // kThesaurusChoice.
    text += ".PP\nThe thesaurus is chosen as\n.B THESAURUS SELECTION\nsays.\n";
  }
  return text;
}

}  // namespace

// Names match whole and with their case, so \"Lookup\", \"look\" and an empty name all give null.
// The pointer leads into kCommands: the caller does not free it, and it stays valid while the
// program runs.
const CommandHelp* findCommand(std::string_view name) {
  for (const CommandHelp& command : kCommands) {
    if (name == command.name) return &command;
  }
  return nullptr;
}

// Leaves out kOtherUsages; generalHelp() appends those itself.
std::string generalUsage() {
  std::string text = "Usage:\n";
  for (const CommandHelp& command : kCommands) text += std::string("  ") + command.usage + "\n";
  return text;
}

std::string generalHelp() {
  // The usage lines must come last in this expression, because the loop below continues the same
  // list.
  std::string text = std::string("quorlex: ") + kTagline + ".\n\n" + generalUsage();
  for (const char* usage : kOtherUsages) text += std::string("  ") + usage + "\n";
  text += "\nCommands:\n";
  for (const CommandHelp& command : kCommands) {
    // \"lookup\" (6 characters) is padded to 9, so with the indent its brief starts at column 11.
    text += "  " + padded(command.name, kCommandColumn - kIndent) + command.brief + "\n";
  }
  // The explicit std::string is needed because two C strings cannot be added. Every block ends its
  // own last line, so each \"\\n\" joined in here makes one blank line between blocks.
  text += std::string("\n") + kWordsFrom + "\nThesaurus options (" +
          thesaurusCommandNames(", ", ", ") + "):\n" + optionLines(kThesaurusOptions) + "\n" +
          kThesaurusChoice + "\n" + exitCodeLines();
  return text;
}

std::string commandHelp(const CommandHelp& command) {
  std::string text = std::string("Usage: ") + command.usage + "\n\n" + command.summary + "\n";
  // check has neither options of its own nor the thesaurus flag, and so gets no empty \"Options:\"
  // heading.
  if (!command.options.empty() || command.thesaurus) {
    text += "\nOptions:\n" + optionLines(command.options) +
            (command.thesaurus ? optionLines(kThesaurusOptions) : "");
  }
  if (command.thesaurus) text += std::string("\n") + kThesaurusChoice;
  if (command.wordsFromStdin) text += std::string("\n") + kWordsFrom;
  return text + "\n" + exitCodeLines();
}

// Builds the page from top to bottom in one string. `version` and `date` go between the double
// quotes of .TH unescaped, so neither may contain a quote or a backslash.
std::string manualPage(std::string_view version, std::string_view date) {
  std::string text =
      ".\\\" Generated by tools/make_man.cc from the help texts of tools/cli_help.cc.\n"
      ".TH QUORLEX 1 \"" + std::string(date) + "\" \"quorlex " + std::string(version) +
      "\" \"User Commands\"\n"
      // Neither hyphenated nor stretched, so that options and paths read as typed.
      ".nh\n.ad l\n"
      ".SH NAME\nquorlex \\- " + kTagline + "\n"
      ".SH SYNOPSIS\n.nf\n";
  // The .nf before this loop keeps each usage on its own line; the .fi after it turns filling on
  // again for the description.
  for (const CommandHelp& command : kCommands) text += roffSpelling(command.usage) + "\n";
  for (const char* usage : kOtherUsages) text += roffSpelling(usage) + "\n";
  // kDescription ends in a newline, so the .TP of the first command below starts a line, as it
  // must.
  text += ".fi\n.SH DESCRIPTION\n" + roff(kDescription);
  for (const CommandHelp& command : kCommands) {
    text += roffItem("\\fB" + std::string(command.name) + "\\fR", command.brief);
  }
  // Only the options that need no command go under OPTIONS; the others stand with their commands
  // in the sections that follow.
  text += ".PP\n" + roff(kWordsFrom) + ".SH OPTIONS\n" +
          roffOptions({kGeneralHelpOption, kVersionOption}) + ".SH COMMANDS\n";
  for (const CommandHelp& command : kCommands) text += roffCommand(command);
  // The tags from here on are written with their font changes in place, since roffItem() does not
  // escape them, while the texts beside them are plain.
  text += ".SH THESAURUS SELECTION\n" + roff(kThesaurusChoice) +
          ".SH ENVIRONMENT\n" +
          roffItem("\\fBQUORLEX_THESAURUS\\fR",
                   "The prefix of the thesaurus pair for " +
                       thesaurusCommandNames(", ", " and ") +
                       " when neither -t nor --idx and --dat is given; ignored when empty.") +
          roffItem("\\fBLC_ALL\\fR, \\fBLC_CTYPE\\fR, \\fBLANG\\fR",
                   "The locale, whose character set is that of the words and texts read and "
                   "written.") +
          ".SH FILES\n" +
          roffItem("\\fIth_en_US_new.idx\\fR, \\fIth_en_US_new.dat\\fR",
                   "In the current directory: the thesaurus used when none is named and "
                   "QUORLEX_THESAURUS is not set.") +
          roffItem("\\fI../share/quorlex/th_en_US_wordnet.idx\\fR, "
                   "\\fI../share/quorlex/th_en_US_wordnet.dat\\fR",
                   "From the folder of the quorlex executable, so in the prefix quorlex is "
                   "installed in: the English thesaurus built from WordNet 3.0, used when no "
                   "other is found.") +
          ".SH EXIT STATUS\n";
  // The same table as in the terminal help, so a code added to kExitCodes appears in both.
  for (const ExitCode& exit : kExitCodes) {
    text += roffItem("\\fB" + std::string(exit.code) + "\\fR", exit.meaning);
  }
  text += ".SH EXAMPLES\n";
  for (const Example& example : kExamples) text += roffExample(example);
  text += ".SH COPYRIGHT\n" +
          roff("Copyright the quorlex developers. quorlex is free software under the MIT "
               "licence: share/doc/quorlex/LICENSE in the prefix quorlex is installed in. The "
               "English thesaurus is built from WordNet 3.0, Copyright 2006 by Princeton "
               "University, under WordNet's licence: share/doc/quorlex/LICENSE.WordNet.\n");
  return text;
}

}  // namespace quorlex::tools
