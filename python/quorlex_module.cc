// quorlex._quorlex: the engine's classes almost as they are, for the Pythonic module in
// quorlex/__init__.py, which checks the options and documents everything. Each function
// here only converts: it takes what it needs from Python while holding the GIL (text as
// the UTF-8 a str already holds), lets go of the GIL for the engine's work, and converts
// the result once it holds the GIL again.
#include <pybind11/operators.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <Python.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/wordvane.h"
#include "runtime/random.h"
#include "service/rewrite.h"
#include "service/thesaurus.h"
#include "service/check.h"

namespace py = pybind11;

namespace {

using quorlex::Entry;
using quorlex::How;
using quorlex::Meaning;
using quorlex::Synonym;
using quorlex::Thesaurus;
using ReleaseGil = py::call_guard<py::gil_scoped_release>;

// What one call found: the words asked and the entries of each, owned together. The
// Entry objects Python holds are views into it, so that making them costs little while
// other threads wait for the GIL; the last view to go frees the batch.
struct Found {
  std::vector<std::string> words;
  std::vector<std::vector<Entry>> entries;  // entries[i]: those found for words[i]
};

class EntryView {
 public:
  EntryView(std::shared_ptr<Found> found, std::size_t word, std::size_t index)
      : found_(std::move(found)), word_(word), index_(index) {}
  // Freeing a large batch (thousands of strings) is work for no thread in particular: the
  // GIL is let go for it. Views are made and destroyed only with the GIL held, so the
  // count cannot change meanwhile.
  ~EntryView() {
    if (found_.use_count() == 1 && found_->words.size() >= kFreedWithoutGil) {
      py::gil_scoped_release release;
      found_.reset();
    }
  }
  // Copyable: a copy is one more view of the same batch.
  EntryView(const EntryView&) = default;
  EntryView& operator=(const EntryView&) = delete;

  const std::string& word() const { return found_->words[word_]; }
  const Entry& entry() const { return found_->entries[word_][index_]; }

 private:
  // Below this many words, freeing costs less than letting go of the GIL and taking it
  // back.
  static constexpr std::size_t kFreedWithoutGil = 16;

  std::shared_ptr<Found> found_;
  std::size_t word_;
  std::size_t index_;
};

// The Entry views of the batch's word i.
py::list entryList(const std::shared_ptr<Found>& found, std::size_t i) {
  py::list views(found->entries[i].size());
  for (std::size_t k = 0; k < found->entries[i].size(); ++k) {
    views[k] = py::cast(EntryView(found, i, k));
  }
  return views;
}

EntryView singleEntry(std::string word, Entry entry) {
  auto found = std::make_shared<Found>();
  found->words.push_back(std::move(word));
  found->entries.emplace_back().push_back(std::move(entry));
  return EntryView(std::move(found), 0, 0);
}

// The UTF-8 of `text`, which must be a str: Python keeps it with the str, so it is valid
// while the str lives (the call holds its arguments). A str with a lone surrogate has
// none: that raises UnicodeEncodeError, a ValueError.
std::string_view utf8Of(const py::handle& text, const char* what) {
  if (!PyUnicode_Check(text.ptr())) {
    throw py::type_error(std::string(what) + " must be str, not " +
                         Py_TYPE(text.ptr())->tp_name);
  }
  Py_ssize_t size = 0;
  const char* data = PyUnicode_AsUTF8AndSize(text.ptr(), &size);
  if (data == nullptr) throw py::error_already_set();
  return {data, static_cast<std::size_t>(size)};
}

// A const member of Thesaurus that takes one text, called with the GIL released.
template <auto member>
auto textCall(const char* what) {
  return [what](const Thesaurus& th, const py::object& text) {
    std::string_view utf8 = utf8Of(text, what);
    py::gil_scoped_release release;
    return (th.*member)(utf8);
  };
}

How howFromName(const std::string& name) {
  for (How how : {How::kExact, How::kLowerCase, How::kForms}) {
    if (name == quorlex::howName(how)) return how;
  }
  throw py::value_error("how must be \"exact\", \"lower-case\" or \"forms\", not \"" + name + "\"");
}

bool sameEntry(const EntryView& a, const EntryView& b) {
  return a.word() == b.word() && a.entry() == b.entry();
}

quorlex::ReplacementOptions replacementOptions(bool related, bool generic, const std::string& sense,
                                               bool single) {
  quorlex::ReplacementOptions options;
  options.related = related;
  options.generic = generic;
  std::optional<quorlex::Sense> parsed = quorlex::parseSense(sense);
  if (!parsed) throw py::value_error("sense must be \"first\" or \"any\", not \"" + sense + "\"");
  options.sense = *parsed;
  options.single = single;
  return options;
}

// The defaults of a draw, under the names the Python module gives them.
py::dict replacementDefaults(const quorlex::ReplacementOptions& options) {
  py::dict defaults;
  defaults["related"] = options.related;
  defaults["generic"] = options.generic;
  defaults["sense"] = quorlex::senseName(options.sense);
  defaults["single"] = options.single;
  return defaults;
}

// An OSError subclass as Python makes them from errno: args (errno, reason), filename.
void raiseOSError(PyObject* type, int error, const quorlex::ThesaurusError& e) {
  py::object exception = py::reinterpret_borrow<py::object>(type)(error, e.reason(), e.path());
  PyErr_SetObject(type, exception.ptr());
}

void translateThesaurusError(std::exception_ptr thrown) {
  try {
    if (thrown) std::rethrow_exception(thrown);
  } catch (const quorlex::ThesaurusError& e) {
    switch (e.kind()) {
      case quorlex::ThesaurusError::Kind::kNotFound:
        raiseOSError(PyExc_FileNotFoundError, ENOENT, e);
        return;
      case quorlex::ThesaurusError::Kind::kPermission:
        raiseOSError(PyExc_PermissionError, EACCES, e);
        return;
      case quorlex::ThesaurusError::Kind::kFormat: {
        // Defined in Python, where it is documented; the package is imported by the
        // time anything here runs.
        py::object formatError = py::module_::import("quorlex").attr("FormatError");
        PyErr_SetObject(formatError.ptr(), formatError(e.path(), e.reason()).ptr());
        return;
      }
      case quorlex::ThesaurusError::Kind::kSystem:
        raiseOSError(PyExc_OSError, EIO, e);
        return;
    }
  }
}

// Text that may hold bytes of any character set (paths, a check's report), made readable.
py::str lenientText(const std::string& bytes) {
  return py::reinterpret_steal<py::str>(
      PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "replace"));
}

}  // namespace

PYBIND11_MODULE(_quorlex, m) {
  py::register_exception_translator(translateThesaurusError);
  m.def("version", &quorlex::version);

  // The results: read-only values, made only by the engine or by unpickling, and
  // compared by their fields.
  py::class_<Synonym>(m, "Synonym")
      .def(py::init([](std::string text, std::string kind) {
             return Synonym{std::move(text), std::move(kind)};
           }),
           py::arg("text"), py::arg("kind") = std::string(quorlex::kPlainSynonym))
      .def_readonly("text", &Synonym::text)
      .def_readonly("kind", &Synonym::kind)
      .def(py::self == py::self)
      .def("__repr__",
           [](const Synonym& s) {
             return py::str("Synonym(text={!r}, kind={!r})").format(s.text, s.kind);
           })
      .def(py::pickle([](const Synonym& s) { return py::make_tuple(s.text, s.kind); },
                      [](const py::tuple& t) {
                        return Synonym{t[0].cast<std::string>(), t[1].cast<std::string>()};
                      }));

  py::class_<Meaning>(m, "Meaning")
      .def(py::init([](std::string label, std::string gloss, std::vector<Synonym> synonyms,
                       std::string definition, std::vector<std::string> examples,
                       std::vector<std::string> usage) {
             return Meaning{std::move(label),      std::move(gloss),    std::move(synonyms),
                            std::move(definition), std::move(examples), std::move(usage)};
           }),
           py::arg("label"), py::arg("gloss"), py::arg("synonyms"), py::arg("definition") = "",
           py::arg("examples") = std::vector<std::string>(), py::arg("usage") = std::vector<std::string>())
      .def_readonly("label", &Meaning::label)
      .def_readonly("gloss", &Meaning::gloss)
      .def_readonly("synonyms", &Meaning::synonyms)
      .def_readonly("definition", &Meaning::definition)
      .def_readonly("examples", &Meaning::examples)
      .def_readonly("usage", &Meaning::usage)
      .def(py::self == py::self)
      .def("__repr__",
           [](const Meaning& meaning) {
             return py::str("Meaning(label={!r}, gloss={!r}, synonyms={!r}, definition={!r}, examples={!r}, "
                            "usage={!r})")
                 .format(meaning.label, meaning.gloss, py::cast(meaning.synonyms), meaning.definition,
                         py::cast(meaning.examples), py::cast(meaning.usage));
           })
      .def(py::pickle(
          [](const Meaning& meaning) {
            return py::make_tuple(meaning.label, meaning.gloss, meaning.synonyms, meaning.definition,
                                  meaning.examples, meaning.usage);
          },
          [](const py::tuple& t) {
            return Meaning{t[0].cast<std::string>(), t[1].cast<std::string>(),
                           t[2].cast<std::vector<Synonym>>(), t[3].cast<std::string>(),
                           t[4].cast<std::vector<std::string>>(), t[5].cast<std::vector<std::string>>()};
          }));

  py::class_<EntryView>(m, "Entry")
      .def(py::init([](std::string word, std::string found, const std::string& how,
                       std::vector<Meaning> meanings) {
             return singleEntry(std::move(word),
                                Entry{std::move(found), howFromName(how), std::move(meanings)});
           }),
           py::arg("word"), py::arg("found"), py::arg("how"), py::arg("meanings"))
      .def_property_readonly("word", &EntryView::word)
      .def_property_readonly("found", [](const EntryView& e) { return e.entry().found; })
      .def_property_readonly("how", [](const EntryView& e) { return quorlex::howName(e.entry().how); })
      .def_property_readonly(
          "meanings", [](const EntryView& e) -> const std::vector<Meaning>& { return e.entry().meanings; },
          py::return_value_policy::reference_internal)
      .def("__eq__", sameEntry, py::is_operator())
      .def("__repr__",
           [](const EntryView& e) {
             return py::str("Entry(word={!r}, found={!r}, how={!r}, meanings={!r})")
                 .format(e.word(), e.entry().found, quorlex::howName(e.entry().how),
                         py::cast(e.entry().meanings));
           })
      .def(py::pickle(
          [](const EntryView& e) {
            return py::make_tuple(e.word(), e.entry().found, quorlex::howName(e.entry().how),
                                  e.entry().meanings);
          },
          [](const py::tuple& t) {
            return singleEntry(t[0].cast<std::string>(),
                               Entry{t[1].cast<std::string>(), howFromName(t[2].cast<std::string>()),
                                     t[3].cast<std::vector<Meaning>>()});
          }));

  // Not copyable or movable from Python: the object owns the open files.
  py::class_<Thesaurus>(m, "Thesaurus")
      .def(py::init([](std::string idx, std::string dat, bool forms, std::string hunspell,
                       std::string irregular, std::string dataDir, std::string language) {
             quorlex::ThesaurusOptions options;
             options.idx = std::move(idx);
             options.dat = std::move(dat);
             options.forms = forms;
             options.hunspell = std::move(hunspell);
             options.irregular = std::move(irregular);
             options.dataDir = std::move(dataDir);
             options.language = std::move(language);
             return new Thesaurus(options);
           }),
           py::arg("idx"), py::arg("dat"), py::arg("forms"), py::arg("hunspell"),
           py::arg("irregular"), py::arg("data_dir"), py::arg("language"), ReleaseGil())
      .def(
          "lookup",
          [](const Thesaurus& th, const py::object& word, bool forms) {
            std::string_view text = utf8Of(word, "word");
            auto found = std::make_shared<Found>();
            {
              py::gil_scoped_release release;
              found->entries.push_back(th.lookup(text, forms));
              found->words.emplace_back(text);
            }
            return entryList(found, 0);
          },
          py::arg("word"), py::arg("forms"))
      .def(
          "lookup_many",
          [](const Thesaurus& th, const py::list& words, bool forms) {
            std::vector<std::string_view> texts;
            texts.reserve(words.size());
            for (const py::handle& word : words) texts.push_back(utf8Of(word, "each word"));
            auto found = std::make_shared<Found>();
            {
              py::gil_scoped_release release;
              found->entries.reserve(texts.size());
              found->words.reserve(texts.size());
              for (std::string_view text : texts) {
                found->entries.push_back(th.lookup(text, forms));
                found->words.emplace_back(text);
              }
            }
            py::list lists(found->words.size());
            for (std::size_t i = 0; i < found->words.size(); ++i) lists[i] = entryList(found, i);
            return lists;
          },
          py::arg("words"), py::arg("forms"))
      .def("base_forms", textCall<&Thesaurus::baseForms>("word"), py::arg("word"))
      .def("contains", textCall<&Thesaurus::contains>("word"), py::arg("word"))
      .def("size", &Thesaurus::size)
      .def(
          "word_at",
          [](const Thesaurus& th, std::size_t i) {
            if (i >= th.size()) throw py::index_error("no entry " + std::to_string(i));
            return th.wordAt(i);
          },
          py::arg("i"))
      .def("prefix_range", textCall<&Thesaurus::prefixRange>("prefix"), py::arg("prefix"))
      .def("idx_path", [](const Thesaurus& th) { return lenientText(th.idxPath()); })
      .def("dat_path", [](const Thesaurus& th) { return lenientText(th.datPath()); })
      .def("charset", &Thesaurus::charset)
      .def("charset_known", &Thesaurus::charsetKnown)
      .def("language", &Thesaurus::language)
      .def("forms_available", &Thesaurus::formsAvailable)
      .def("forms_note", &Thesaurus::formsNote)
      .def("stop_list_path", [](const Thesaurus& th) { return lenientText(th.stopListPath()); });

  m.def(
      "random_synonym",
      [](const Thesaurus& th, const py::object& word, std::uint64_t seed, bool related,
         bool generic, const std::string& sense, bool single) {
        std::string_view text = utf8Of(word, "word");
        quorlex::ReplacementOptions options = replacementOptions(related, generic, sense, single);
        py::gil_scoped_release release;
        quorlex::Random random(seed);
        quorlex::SynonymDraw draw = quorlex::randomSynonym(th, text, &random, options);
        return draw.outcome == quorlex::SynonymDraw::Outcome::kSynonym ? draw.synonym
                                                                      : std::string(text);
      },
      py::arg("thesaurus"), py::arg("word"), py::arg("seed"), py::arg("related"),
      py::arg("generic"), py::arg("sense"), py::arg("single"));

  // The defaults of a synonym drawn for a word alone, and of a rewrite.
  m.def("synonym_defaults",
        [] { return replacementDefaults(quorlex::ReplacementOptions::forWordAlone()); });
  m.def("rewrite_defaults", [] {
    quorlex::RewriteOptions options;
    py::dict defaults = replacementDefaults(options);
    defaults["rate"] = options.rate;
    defaults["stop"] = options.stopList;
    defaults["names"] = options.names;
    defaults["pos"] = options.pos;
    defaults["register"] = quorlex::registerName(options.usage);
    return defaults;
  });

  // One stream: not for two threads at once. It keeps its thesaurus alive.
  py::class_<quorlex::Rewriter>(m, "Rewriter")
      .def(py::init([](const Thesaurus& th, double rate, std::uint64_t seed, bool related,
                       bool generic, const std::string& sense, bool single, bool stopList,
                       std::vector<std::string> stopFiles, bool names, bool pos,
                       const std::string& usage) {
             quorlex::RewriteOptions options;
             static_cast<quorlex::ReplacementOptions&>(options) =
                 replacementOptions(related, generic, sense, single);
             options.rate = rate;
             options.stopList = stopList;
             options.stopFiles = std::move(stopFiles);
             options.names = names;
             options.pos = pos;
             std::optional<quorlex::Register> parsed = quorlex::parseRegister(usage);
             if (!parsed) {
               throw py::value_error("register must be \"standard\" or \"any\", not \"" + usage + "\"");
             }
             options.usage = *parsed;
             py::gil_scoped_release release;
             return new quorlex::Rewriter(th, options, quorlex::Random(seed));
           }),
           py::arg("thesaurus"), py::arg("rate"), py::arg("seed"), py::arg("related"),
           py::arg("generic"), py::arg("sense"), py::arg("single"), py::arg("stop_list"),
           py::arg("stop_files"), py::arg("names"), py::arg("pos"), py::arg("register"),
           py::keep_alive<1, 2>())
      .def_property_readonly("note", [](const quorlex::Rewriter& rewriter) { return rewriter.note(); })
      .def(
          "write",
          [](quorlex::Rewriter& rewriter, const py::object& piece) {
            std::string_view text = utf8Of(piece, "each line");
            std::string out;
            {
              py::gil_scoped_release release;
              rewriter.write(text, &out);
            }
            return py::bytes(out);
          },
          py::arg("text"))
      .def("finish",
           [](quorlex::Rewriter& rewriter) {
             std::string out;
             {
               py::gil_scoped_release release;
               rewriter.finish(&out);
             }
             return py::bytes(out);
           })
      .def(
          "rewrite",
          [](quorlex::Rewriter& rewriter, const py::object& whole) {
            std::string_view text = utf8Of(whole, "text");
            std::string out;
            {
              py::gil_scoped_release release;
              out = rewriter.rewrite(text);
            }
            return py::bytes(out);
          },
          py::arg("text"));

  m.def(
      "check",
      [](const std::string& idx, const std::string& dat) {
        quorlex::CheckReport report;
        {
          py::gil_scoped_release release;
          report = quorlex::checkPair(idx, dat);
        }
        py::list problems;
        for (const std::string& problem : report.problems) problems.append(lenientText(problem));
        return py::make_tuple(problems, lenientText(report.summary));
      },
      py::arg("idx"), py::arg("dat"));
}
