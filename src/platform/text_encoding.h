// The encoding of a text file on disk, told from its bytes, and the CP866 text inside it.
// Rule files are CP866; a modern editor may have saved one as UTF-8. The guess keeps to CP866
// unless UTF-8 is far more plausible, and whatever it decides, the text written back in the same
// encoding gives the file its own bytes again.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vur {

enum class TextEncoding {
  cp866,
  utf8,
  utf8_bom,  // UTF-8 behind a byte-order mark
};

// Told from the bytes as they come, in pieces of any size.
class EncodingGuess {
 public:
  // offset: where in the file the first byte fed stands; a guess over the rest of a file starts
  // past its beginning.
  explicit EncodingGuess(std::size_t offset = 0) : fed_(offset) {}

  void feed(std::string_view piece);
  // The same for a piece convert_to_cp866 has converted whole, giving the number of two-byte
  // letters it met: such a piece holds no implausible character, every character of CP866 being
  // one people write, so its bytes need no second look.
  void feed_converted(std::string_view piece, std::size_t two_byte_letters);
  // The decision over every byte fed so far.
  TextEncoding result() const;

  // Whether every byte fed so far is well-formed UTF-8 with no sequence left open.
  bool well_formed_utf8() const { return well_formed_ && pending_.empty(); }
  // Whether no bytes fed later can change the result: they are no UTF-8 already, and the place
  // of a byte-order mark is passed.
  bool settled() const;
  // Takes in the guess over the bytes that follow those fed here, made with their offset: the
  // result is the one a single guess over all the bytes would give, provided the bytes fed
  // here end with a line end (the guesses then meet between two characters).
  void join(const EncodingGuess& next);

 private:
  void take(char32_t cp, int length);

  std::size_t fed_ = 0;
  std::string head_;  // the first bytes, where a byte-order mark stands
  bool well_formed_ = true;
  std::string pending_;          // the bytes of a sequence cut off at the end of a piece
  std::size_t letters_ = 0;      // where the CP866 reading shows box drawing, UTF-8 a letter
  std::size_t implausible_ = 0;  // characters no rule file written by a person would hold
};

TextEncoding guess_encoding(std::string_view bytes);

// The CP866 text of the file bytes in the given encoding (a byte-order mark dropped). Throws
// PlatformError naming file_name, the line, the column and the character when a UTF-8 character
// has no CP866 form: such a file is refused rather than changed.
std::string decode_text(std::string_view bytes, TextEncoding encoding,
                        const std::string& file_name);
// The same, the CP866 text written over the bytes themselves: returns its size, which is never
// more than theirs.
std::size_t decode_in_place(char* bytes, std::size_t size, TextEncoding encoding,
                            const std::string& file_name);
// The CP866 text of UTF-8 bytes that are well-formed, end between two characters and hold only
// characters with a CP866 form (a byte-order mark has none), written to out, which has room for
// as many bytes as in holds: returns its size. None when the bytes are not such; out then holds
// nothing of use. two_byte_letters counts the letters written in two bytes (see EncodingGuess).
std::optional<std::size_t> convert_to_cp866(std::string_view in, char* out,
                                            std::size_t& two_byte_letters);
// The file bytes of a CP866 text in the given encoding; decode_text gives the text back.
std::string encode_text(std::string_view cp866_text, TextEncoding encoding);

// "UTF-8" or "CP866", for messages.
const char* encoding_name(TextEncoding encoding);

}  // namespace vur
