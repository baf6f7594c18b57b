#pragma once
// Every interface text is looked up by its exact Japanese wording and comes back in the
// interface language.

// 0 Japanese, 1 English.
extern int UiLanguage;

// The text in the current language, in the next of 30 rotating result buffers (valid for
// the next 29 calls). A wording that is no key gives "<ERROR STRING>".
const char* TranslateMessageUtf8(const wchar_t* japaneseKey);
// The same lookup as a wide text (own ring of 30 results).
const wchar_t* TranslateMessageWide(const wchar_t* japaneseKey);
