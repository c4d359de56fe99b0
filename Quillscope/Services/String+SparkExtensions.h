// Small operations the app adds to texts: conversion to a URL, a tagged
// console line, truncation, length tests, regular-expression and e-mail
// tests, flattening to one line and link extraction.
//
// Texts are UTF-8. Lengths that the platform counts in UTF-16 code units
// (truncation) are counted so here too; "characters" are user-perceived
// characters. All pure apart from the console writes; any thread.
#pragma once

#include "Foundation/URL.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Quillscope {

// String.url: the text as a URL; nullopt when it is not one.
std::optional<Foundation::URL> url(std::string_view text);

// String.log(tag:): "[tag] text" on standard output, or the text alone when the tag is empty.
void log(std::string_view text, std::string_view tag);

// String.truncated(toLength:): the text when it is shorter than `length` UTF-16
// units; otherwise its longest prefix of whole characters within `length`
// units. A cut never falls inside a character, so the result is valid UTF-8.
std::string truncated(std::string_view text, std::size_t length);

// String.isNotEmpty.
bool isNotEmpty(std::string_view text);

// String.containsMatch(of:): whether the regular expression matches anywhere
// in the text. A pattern that does not compile matches nothing; a search that
// runs away stops after a bounded time and counts as no match.
bool containsMatch(std::string_view text, std::string_view pattern);

// String.singleLine: newlines removed from both ends, then every line feed
// inside turned into one space (other line breaks inside stay).
std::string singleLine(std::string_view text);

// String.isValidEmail: local part, "@", dot-separated domain labels; upper
// case anywhere; a domain without a dot is accepted.
bool isValidEmail(std::string_view text);

// String.hasMoreThanFiveCharacters / hasMoreThanOneCharacter, in user-perceived characters.
bool hasMoreThanFiveCharacters(std::string_view text);
bool hasMoreThanOneCharacter(std::string_view text);

// String.extractedLinks: the links a data detector finds, in text order, each
// cut to start at its last "http" (or given "http" in front when it has none)
// and kept when that still forms a URL.
std::vector<Foundation::URL> extractedLinks(std::string_view text);

} // namespace Quillscope
