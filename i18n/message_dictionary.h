#pragma once
// Every interface text is looked up by its exact Japanese wording and comes back in the
// interface language.

// 0 Japanese, 1 English; any other value makes every lookup miss. Written on the main thread only.
extern int g_UiLanguage;

// The text in the current language, in the next of 30 rotating result buffers (valid for
// the next 29 calls). A wording that is no key gives "<ERROR STRING>".
// Each thread has its own ring, so the download worker never shares a buffer with the main thread.
const char* TranslateMessageUtf8(const wchar_t* japaneseKey);
// The same lookup as a wide text. The result is constant data valid for the life of the process.
const wchar_t* TranslateMessageWide(const wchar_t* japaneseKey);

// The interface language of the user's locale (LC_ALL, LC_MESSAGES, LANG, the first one set):
// 0 when it is Japanese ("ja..."), else 1.
int UiLanguageFromLocale();
