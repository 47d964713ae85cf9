// The terminal speaks UTF-8: the character type of the locale must say so, even where LANG is
// unset (a bare container, a CI runner).
#pragma once

namespace vur {

// Takes the user's locale, falls back to a UTF-8 one when its codeset is not UTF-8, and keeps
// numbers in the "C" form. True when the character type ended up UTF-8.
bool set_up_utf8_locale();

}  // namespace vur
