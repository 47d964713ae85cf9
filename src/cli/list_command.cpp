#include "cli/list_command.h"

#include <algorithm>
#include <sstream>

#include "cli/input_files.h"
#include "cli/ordered_pieces.h"
#include "cli/store_at_exit.h"
#include "engine/kb/fact_store.h"
#include "engine/kb/listing.h"
#include "engine/kb/rul_file.h"
#include "platform/cp866.h"
#include "platform/platform_error.h"

namespace vur::cli {

namespace {

// About 50 KiB of listing.
constexpr std::size_t kEntriesInPiece = 512;

}  // namespace

int run_list(const std::string& file, std::ostream& out, std::ostream& err) {
  std::istringstream none;
  return run_list(file, none, out, err);
}

int run_list(const std::string& file, std::istream& in, std::ostream& out, std::ostream& err) {
  FactStore store;
  try {
    // A regular file goes through the loader in pieces; "-" (in), a pipe or a FIFO is read to
    // its end first.
    load_rule_store(store, file, in);
  } catch (const OutOfMemoryError&) {
    throw;  // memory, not the file: ends the command (cli_main)
  } catch (const PlatformError& error) {
    // A refused line names its line; a file that cannot be read, none.
    if (error.line() <= 0) {
      err << "vurshell: " << file << ": " << cp866::to_utf8(error.cause()) << '\n';
      return 2;
    }
    err << "vurshell: " << file << ':' << error.line() << ": " << cp866::to_utf8(error.cause());
    if (error.number() != 0) err << " (ошибка " << error.number() << ")";
    err << '\n';
    return 2;
  }
  // The listing in UTF-8 in pieces of some hundreds of entries, made on several threads and
  // written in order.
  const std::size_t entries = listing_entries(store);
  const std::size_t pieces = (entries + kEntriesInPiece - 1) / kEntriesInPiece;
  write_in_ordered_pieces<std::string>(
      pieces, piece_threads(entries),
      [&](std::size_t piece, std::string& utf8) {
        const std::size_t from = piece * kEntriesInPiece;
        append_listing_entries(store, from, std::min(entries, from + kEntriesInPiece), utf8,
                               ListingEncoding::utf8);
      },
      [&](const std::string& utf8) {
        out.write(utf8.data(), static_cast<std::streamsize>(utf8.size()));
      });
  out.flush();
  leave_large_store_to_process_end(store);
  return 0;
}

}  // namespace vur::cli
