/*
 * Keeps one thesaurus per spec, at the same index in two parallel vectors, and finds databases by
 * index or by name. Readers take a shared_ptr through an atomic load while reload() stores
 * replacements, so neither vector may grow or shrink after construction.
 */
#include "server/catalog.h"

#include <atomic>
#include <new>
#include <utility>

namespace quorlex::server {

Catalog::Catalog(std::vector<DatabaseSpec> specs) : specs_(std::move(specs)) {
  thesauri_.reserve(specs_.size());
  for (const DatabaseSpec& spec : specs_) {
    thesauri_.push_back(std::make_shared<const Thesaurus>(spec.options));
  }
}

Database Catalog::at(std::size_t i) const { return {&specs_[i], std::atomic_load(&thesauri_[i])}; }

Database Catalog::find(std::string_view name) const {
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    if (specs_[i].name == name) return at(i);
  }
  return {nullptr, nullptr};
}

std::vector<std::string> Catalog::reload() {
  std::lock_guard<std::mutex> lock(reloading_);
  std::vector<std::string> failures;
  for (std::size_t i = 0; i < specs_.size(); ++i) {
    try {
      // The new thesaurus is built in full before the store, so a constructor that throws leaves
      // the old pointer in place and the loop goes on with the next spec.
      std::atomic_store(&thesauri_[i],
                        std::shared_ptr<const Thesaurus>(
                            std::make_shared<const Thesaurus>(specs_[i].options)));
    } catch (const ThesaurusError& error) {
      failures.push_back(specs_[i].name + ": " + error.what() + " (the old one stays)");
    } catch (const std::bad_alloc&) {
      failures.push_back(specs_[i].name + ": out of memory (the old one stays)");
    }
  }
  return failures;
}

}  // namespace quorlex::server
