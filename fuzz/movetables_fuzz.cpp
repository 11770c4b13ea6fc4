// The move-table loader against damaged files. One of the ten files is
// damaged by a few edits; the set is accepted exactly when that file still
// holds the right header and every record of its piece once (in any order),
// and nothing after its last record.
// A refused file leaves none of its moves in the tables; an accepted set
// plays the published perft counts.
//
// Input: byte 0 picks the file; then edits of five bytes each:
// kind, a 24-bit offset, a value. Kinds: 0 set a byte, 1 swap two records,
// 2 cut the file at the offset, 3 append bytes, 4 copy a record over another,
// 5 remove the file.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/perft.h"
#include "fuzz_support.h"
#include "movetables/move_table_file.h"

namespace {

namespace movefile = orv::movefile;
using orv::Chessboard;

struct Genuine {
  std::string dir;
  std::array<std::vector<uint8_t>, movefile::FILES.size()> images;
};

const Genuine& genuine() {
  static const Genuine g = [] {
    Genuine out;
    orv::fuzz::silenceOutput();
    out.dir = orv::fuzz::scratchDir() + "/tables";
    std::filesystem::create_directories(out.dir);
    for (size_t i = 0; i < movefile::FILES.size(); ++i) {
      out.images[i] = movefile::encode(movefile::FILES[i]);
      orv::fuzz::writeFile(out.dir + "/" + movefile::FILES[i].name,
                           std::string_view(reinterpret_cast<const char*>(out.images[i].data()), out.images[i].size()));
    }
    return out;
  }();
  return g;
}

// Sound: the header unchanged, the records a permutation of the genuine
// ones, and no bytes after the last record (a longer file is damaged).
bool sound(const std::vector<uint8_t>& file, const std::vector<uint8_t>& real) {
  if (file.size() != real.size()) return false;
  if (!std::equal(real.begin(), real.begin() + movefile::HEADER_SIZE, file.begin())) return false;
  auto records = [](const std::vector<uint8_t>& f) {
    std::vector<uint64_t> r;
    for (size_t at = movefile::HEADER_SIZE; at + movefile::RECORD_SIZE <= f.size(); at += movefile::RECORD_SIZE) {
      uint64_t v = 0;
      for (int k = 0; k < movefile::RECORD_SIZE; ++k) v = v << 8 | f[at + static_cast<size_t>(k)];
      r.push_back(v);
    }
    std::sort(r.begin(), r.end());
    return r;
  };
  return records(file) == records(real);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1 + 5 * 16) return 0;
  const Genuine& g = genuine();
  const size_t index = data[0] % movefile::FILES.size();
  const movefile::FileSpec& spec = movefile::FILES[index];
  const std::vector<uint8_t>& real = g.images[index];
  std::vector<uint8_t> file = real;
  bool removed = false;
  for (size_t at = 1; at + 5 <= size; at += 5) {
    const uint8_t kind = data[at] % 6;
    const size_t offset = (size_t{data[at + 1]} << 16 | size_t{data[at + 2]} << 8 | data[at + 3]);
    const uint8_t value = data[at + 4];
    const size_t records = file.size() > movefile::HEADER_SIZE ? (file.size() - movefile::HEADER_SIZE) / movefile::RECORD_SIZE : 0;
    switch (kind) {
      case 0:
        if (!file.empty()) file[offset % file.size()] = value;
        break;
      case 1:
      case 4:
        if (records > 1) {
          const size_t i = offset % records, j = (offset / 7 + value) % records;
          auto a = file.begin() + static_cast<std::ptrdiff_t>(movefile::HEADER_SIZE + i * movefile::RECORD_SIZE);
          auto b = file.begin() + static_cast<std::ptrdiff_t>(movefile::HEADER_SIZE + j * movefile::RECORD_SIZE);
          if (kind == 1) std::swap_ranges(a, a + movefile::RECORD_SIZE, b);
          else std::copy(b, b + movefile::RECORD_SIZE, a);
        }
        break;
      case 2:
        file.resize(std::min(file.size(), offset % (real.size() + 1)));
        break;
      case 3:
        file.insert(file.end(), value % 17, static_cast<uint8_t>(offset));
        break;
      case 5:
        removed = true;
        break;
    }
  }
  const std::string path = g.dir + "/" + spec.name;
  if (removed) std::filesystem::remove(path);
  else orv::fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()));
  const bool expectAccepted = !removed && sound(file, real);

  {
    Chessboard cb(g.dir);
    ORV_FUZZ_CHECK(cb.movetable.allTablesRead() == expectAccepted,
                   std::string(spec.name) + (expectAccepted ? ": a sound file was refused" : ": a damaged file was accepted"),
                   nullptr);
    if (expectAccepted) {
      ORV_FUZZ_CHECK(orv::perft(cb, 3) == 8902, "an accepted set does not play perft 3 = 8902", &cb);
      std::string error;
      ORV_FUZZ_CHECK(cb.setPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -", &error), error, &cb);
      ORV_FUZZ_CHECK(orv::perft(cb, 2) == 2039, "an accepted set does not play perft 2 = 2039 from kiwipete", &cb);
    } else {
      // Refused whole: not one move of that piece in the tables.
      for (int from = 0; from < 64; ++from) {
        const orv::Move* const* quiet = cb.movetable.quietRow(spec.piece, from);
        const auto captures = cb.movetable.captureRow(spec.piece, from);
        for (int to = 0; to < 64; ++to) {
          ORV_FUZZ_CHECK(quiet[to] == nullptr, std::string(spec.name) + ": a refused file left a quiet move", nullptr);
          for (int slot = 0; slot < 5; ++slot)
            ORV_FUZZ_CHECK(captures[to][slot] == nullptr, std::string(spec.name) + ": a refused file left a capture", nullptr);
        }
      }
    }
  }
  // Back to the genuine file for the next input.
  orv::fuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(real.data()), real.size()));
  return 0;
}
