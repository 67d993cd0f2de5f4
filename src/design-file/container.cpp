/*
 * Packs named entries into a single encrypted file and opens it again. seal_entries checks the
 * sizes, writes a header with a fresh nonce, compresses the framed entries behind it, encrypts
 * them in place and appends the tag. Small inputs stream through one Compressor; larger ones are
 * laid out as pieces and compressed in blocks by several threads, then joined in order. Opening
 * goes the other way: header, decryption checked against the tag, then decoding. The header bytes
 * go into sealing and opening alike, so both must see the same ones.
 */
#include "design-file/container.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <thread>

#include <zlib.h>

#include "design-file/primitives.h"
#include "design-file/zalloc.h"

namespace design_file {
namespace {

// Compared before anything else, which separates a foreign file from a damaged container.
constexpr std::array<std::uint8_t, 8> magic = {'O', 'L', 'V', 'I', 'K', 0x0D, 0x0A, 0x1A};
// Output room for one deflate call; the loops below empty it into the result after each call.
constexpr std::size_t scratch_size = 65536;

// Least significant byte first: 0x0102 in two bytes becomes 02 01.
template <typename Out>
void put_le(Out& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Walks from the highest byte down, undoing put_le. It checks no bounds, so the caller must know
// that offset + size lies within the bytes.
std::uint64_t get_le(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[offset + i];
    return value;
}

// A raw DEFLATE compressor (RFC 1951, level 6, no zlib wrapper) whose output lands after the header.
class Compressor {
public:
    ~Compressor() {
        // deflateEnd may only follow a successful init, hence the flag.
        if (started_) deflateEnd(&stream_);
    }

    // Has to succeed before any other method is called, bound included.
    Result<Done> start() {
        if (!scratch_.reserve(scratch_size)) return Error::damaged("compression failed");
        scratch_.resize_within(scratch_size);
        // zlib takes its allocators during init and falls back to its own if none are set. Its
        // window holds copies of the plaintext, so that memory goes through this pair too.
        stream_.zalloc = wiping_zalloc;
        stream_.zfree = wiping_zfree;
        // Negative window bits select raw output with the full 32 KiB window, the reach that
        // window_size matches.
        if (deflateInit2(&stream_, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return Error::damaged("compression failed");
        started_ = true;
        return Done{};
    }

    // The most output `plaintext` bytes can compress to, for reserving the output once.
    std::uint64_t bound(std::uint64_t plaintext) { return deflateBound(&stream_, plaintext); }

    // The bytes that came before this compressor's part of the stream, for its matches to reach back.
    Result<Done> set_dictionary(std::span<const std::uint8_t> before) {
        // Must come after start and before the block's first input. The dictionary produces no
        // output; it only gives matches something to refer to.
        if (deflateSetDictionary(&stream_, before.data(), static_cast<uInt>(before.size())) != Z_OK)
            return Error::damaged("compression failed");
        return Done{};
    }

    // Ends the part on a byte boundary without ending the stream, so the next part's output follows it.
    Result<Done> sync_flush(SecretBytes& out) {
        // A completely filled scratch buffer may mean that more output is waiting, so the flush is
        // repeated until a call leaves room.
        for (;;) {
            stream_.next_in = nullptr;
            stream_.avail_in = 0;
            stream_.next_out = scratch_.data();
            stream_.avail_out = scratch_size;
            if (deflate(&stream_, Z_SYNC_FLUSH) == Z_STREAM_ERROR) return Error::damaged("compression failed");
            std::size_t written = scratch_size - stream_.avail_out;
            if (!out.append(std::span<const std::uint8_t>(scratch_.data(), written)))
                return Error::damaged("compression failed");
            if (stream_.avail_out != 0) return Done{};
        }
    }

    // Feeds `input` (without finishing), or finishes the stream.
    Result<Done> compress_part(std::span<const std::uint8_t> input, SecretBytes& out, bool finish) {
        // When finishing, the loop runs even on empty input and succeeds only at the end of the
        // stream. Otherwise it stops once the input is used up, and zlib may hold back output
        // until a later call. The callers here finish with empty input.
        while (finish || !input.empty()) {
            // zlib counts input in 32 bits, so a larger span is fed in pieces of at most 1 GiB.
            std::size_t piece = std::min<std::size_t>(input.size(), 1u << 30);
            stream_.next_in = const_cast<Bytef*>(input.data());
            stream_.avail_in = static_cast<uInt>(piece);
            stream_.next_out = scratch_.data();
            stream_.avail_out = scratch_size;
            int status = deflate(&stream_, finish ? Z_FINISH : Z_NO_FLUSH);
            if (status == Z_STREAM_ERROR) return Error::damaged("compression failed");
            std::size_t consumed = piece - stream_.avail_in;
            std::size_t written = scratch_size - stream_.avail_out;
            if (!out.append(std::span<const std::uint8_t>(scratch_.data(), written)))
                return Error::damaged("compression failed");
            input = input.subspan(consumed);
            if (status == Z_STREAM_END) return Done{};
            // Nothing read and nothing written would repeat forever, so it ends as an error.
            if (consumed == 0 && written == 0) return Error::damaged("compression made no progress");
        }
        return Done{};
    }

private:
    // zlib's state points back to this struct, so a started compressor has to stay at its address.
    z_stream stream_{};
    bool started_ = false;
    SecretBytes scratch_;
};

template <std::size_t N>
Result<Done> compress_integer(Compressor& compressor, SecretBytes& out, std::uint64_t value) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return compressor.compress_part(bytes, out, false);
}

// Streams the same byte layout that lay_out describes: a 4-byte count, then for each entry a
// 2-byte name length, the name, an 8-byte data length and the data. One entry named "a" with 3
// bytes of data makes 4 + 2 + 1 + 8 + 3 = 18 bytes. The two must change together.
Result<Done> compress_entries(std::span<const EntryView> entries, Compressor& compressor, SecretBytes& out) {
    if (auto done = compress_integer<4>(compressor, out, entries.size()); !done) return done;
    for (const auto& entry : entries) {
        if (auto done = compress_integer<2>(compressor, out, entry.name.size()); !done) return done;
        std::span<const std::uint8_t> name(reinterpret_cast<const std::uint8_t*>(entry.name.data()),
                                           entry.name.size());
        if (auto done = compressor.compress_part(name, out, false); !done) return done;
        if (auto done = compress_integer<8>(compressor, out, entry.data.size()); !done) return done;
        if (auto done = compressor.compress_part(entry.data, out, false); !done) return done;
    }
    return compressor.compress_part({}, out, true);
}

// The plaintext as a list of pieces, never gathered in one buffer: the framing integers live in
// `framing`, names and data stay where the caller keeps them.
struct Plaintext {
    // Pieces hold addresses inside this buffer, so it must not outgrow its reservation once the
    // first one is recorded.
    SecretBytes framing;
    // Names and data are only pointed to, so the caller's entries must outlive this object.
    std::vector<std::span<const std::uint8_t>> pieces;
    std::uint64_t size = 0;
};

template <std::size_t N>
bool put_integer(Plaintext& plaintext, std::uint64_t value) {
    std::array<std::uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    // Taken before the append, so that the piece covers exactly the bytes being added.
    const std::size_t at = plaintext.framing.size();
    if (!plaintext.framing.append(bytes)) return false;
    plaintext.pieces.emplace_back(plaintext.framing.data() + at, N);
    plaintext.size += N;
    // The lengths are plaintext too, so the copy on the stack is cleared.
    wipe(bytes.data(), bytes.size());
    return true;
}

Result<Plaintext> lay_out(std::span<const EntryView> entries) {
    Plaintext plaintext;
    // One reservation: the pieces point into it.
    if (!plaintext.framing.reserve(4 + 10 * entries.size())) return Error::damaged("container is too large");
    bool laid = put_integer<4>(plaintext, entries.size());
    for (const auto& entry : entries) {
        laid = laid && put_integer<2>(plaintext, entry.name.size());
        plaintext.pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(entry.name.data()), entry.name.size());
        plaintext.size += entry.name.size();
        laid = laid && put_integer<8>(plaintext, entry.data.size());
        plaintext.pieces.push_back(entry.data);
        plaintext.size += entry.data.size();
    }
    if (!laid) return Error::damaged("container is too large");
    return plaintext;
}

// Calls `each` with the pieces of plaintext bytes [from, to), in order.
template <typename Each>
bool for_range(const Plaintext& plaintext, std::uint64_t from, std::uint64_t to, Each each) {
    // With pieces of 4, 2 and 10 bytes, the range [5, 8) gives the second byte of the second piece
    // and the first two of the third. A false from the callback stops the walk and is passed on.
    std::uint64_t at = 0;
    for (std::span<const std::uint8_t> piece : plaintext.pieces) {
        const std::uint64_t end = at + piece.size();
        if (end > from && at < to) {
            const std::uint64_t start = std::max(at, from) - at;
            const std::uint64_t stop = std::min(end, to) - at;
            if (!each(piece.subspan(start, stop - start))) return false;
        }
        at = end;
        if (at >= to) break;
    }
    return true;
}

// Plaintexts of at least two blocks are compressed block by block on several threads (as pigz does):
// each block primed with the 32 KiB before it, every block but the last ended with a sync flush, so
// the parts joined are one DEFLATE stream that any inflater reads.
constexpr std::uint64_t parallel_block = 1u << 20;
// A DEFLATE match reaches back at most 32 KiB, so a longer dictionary would gain nothing.
constexpr std::size_t window_size = 32768;

unsigned compress_threads(std::uint64_t plaintext) {
    // hardware_concurrency may return 0 when the count is unknown; that counts as one core and
    // leads to the streaming path.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    if (plaintext < 2 * parallel_block || cores < 2) return 1;
    return std::min(cores, 8u);
}

// Compresses the block starting at from, which is a multiple of parallel_block below the plaintext
// size. It touches no shared state but the read-only plaintext, so several threads can run it at
// once.
Result<Done> compress_block(const Plaintext& plaintext, std::uint64_t from, SecretBytes& out) {
    const std::uint64_t to = std::min(plaintext.size, from + parallel_block);
    const bool last = to == plaintext.size;
    Compressor compressor;
    if (auto started = compressor.start(); !started) return started.error();
    // The extra bytes leave room for the marker that a sync flush adds.
    if (!out.reserve(compressor.bound(to - from) + 16)) return Error::damaged("compression failed");
    if (from > 0) {
        SecretBytes before;
        // The block at 1048576 is primed with the bytes from 1015808 on. The decoder has already
        // produced those bytes when it gets here, so matches into them resolve.
        const std::uint64_t start = from > window_size ? from - window_size : 0;
        if (!before.reserve(from - start)) return Error::damaged("compression failed");
        for_range(plaintext, start, from, [&](std::span<const std::uint8_t> piece) { return before.append(piece); });
        if (auto set = compressor.set_dictionary(before.bytes()); !set) return set;
    }
    // The callback can only say stop, so the error itself is kept here and checked after the walk.
    Result<Done> fed = Done{};
    for_range(plaintext, from, to, [&](std::span<const std::uint8_t> piece) {
        fed = compressor.compress_part(piece, out, false);
        return fed.ok();
    });
    if (!fed) return fed;
    // Only the last block may end the stream; an end mark in an earlier one would make a decoder
    // stop there.
    return last ? compressor.compress_part({}, out, true) : compressor.sync_flush(out);
}

Result<Done> compress_in_parallel(const Plaintext& plaintext, unsigned threads, SecretBytes& out) {
    // Rounds up: 2.5 MiB makes three blocks, and exactly 2 MiB makes two with no empty one behind.
    const std::size_t blocks = static_cast<std::size_t>((plaintext.size + parallel_block - 1) / parallel_block);
    // Sized before the threads start and never grown. Each block's slot is written by the one
    // thread that took the block, so no lock is needed.
    std::vector<SecretBytes> parts(blocks);
    std::vector<std::optional<Error>> failures(blocks);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // fetch_add hands every block number to exactly one thread. A thread stops when its number
        // is past the end; a failed block does not stop the others.
        for (std::size_t block; (block = next.fetch_add(1)) < blocks;) {
            auto done = compress_block(plaintext, block * parallel_block, parts[block]);
            if (!done) failures[block] = done.error();
        }
    };
    std::vector<std::thread> workers;
    // Counts from 1 because the calling thread does a share of the work itself.
    for (unsigned i = 1; i < threads; ++i) workers.emplace_back(work);
    work();
    // All threads must be done before their parts and failures are read.
    for (std::thread& worker : workers) worker.join();
    // Joins by block number, whatever order the threads finished in, since each block refers to
    // the bytes before it. Of several failures the lowest block's is returned.
    for (std::size_t block = 0; block < blocks; ++block) {
        if (failures[block]) return *failures[block];
        if (!out.append(parts[block].bytes())) return Error::damaged("compression failed");
    }
    return Done{};
}

}  // namespace

// Header::read takes these fields from fixed offsets: version at 8, settings from 11, salt at 20,
// nonce at 37, with the two single 1 bytes at 10 and 36. A change to order or width has to be made
// in both.
void Header::write(std::vector<std::uint8_t>& out) const {
    out.insert(out.end(), magic.begin(), magic.end());
    put_le(out, format_version, 2);
    out.push_back(1);
    put_le(out, params.memory_kib, 4);
    put_le(out, params.passes, 4);
    out.push_back(params.lanes);
    out.insert(out.end(), salt.begin(), salt.end());
    out.push_back(1);
    out.insert(out.end(), nonce.begin(), nonce.end());
}

Result<Header> Header::read(std::span<const std::uint8_t> file) {
    if (file.size() < magic.size() || !std::equal(magic.begin(), magic.end(), file.begin()))
        return Error::not_container();
    // Must precede the fixed-offset reads below, which do no checks of their own.
    if (file.size() < smallest_file) return Error::damaged("file is truncated");
    Header header;
    header.format_version = static_cast<std::uint16_t>(get_le(file, 8, 2));
    if (header.format_version != 1) return Error::newer_format(header.format_version);
    // Any other value in these two bytes is reported as a newer format, even though the version
    // number matched.
    if (file[10] != 1 || file[36] != 1) return Error::newer_format(header.format_version);
    header.params.memory_kib = static_cast<std::uint32_t>(get_le(file, 11, 4));
    header.params.passes = static_cast<std::uint32_t>(get_le(file, 15, 4));
    header.params.lanes = file[19];
    // These numbers come from the file and set the cost of deriving a key, so they are limited
    // before open_with_passphrase uses them.
    if (!reasonable(header.params)) return Error::damaged("unreasonable key settings");
    std::memcpy(header.salt.data(), file.data() + 20, salt_size);
    std::memcpy(header.nonce.data(), file.data() + 37, header.nonce.size());
    return header;
}

Result<SecretBytes> seal_entries(std::span<const EntryView> entries, const FileKey& key) {
    if (entries.size() > 0xFFFFFFFFu) return Error::damaged("too many entries");
    // Starts with the 4 bytes of the entry count, and ends up as the exact size of the
    // uncompressed stream.
    std::uint64_t plaintext = 4;
    for (const auto& entry : entries) {
        // The name length is stored in two bytes.
        if (entry.name.size() > 0xFFFF) return Error::damaged("entry name is too long");
        std::uint64_t size = 2 + std::uint64_t{entry.name.size()} + 8;
        // Compares with what is left under the limit instead of adding first, and tests the data
        // size alone beforehand, so a huge size cannot wrap around and pass.
        if (entry.data.size() > sealed_limit || size + entry.data.size() > sealed_limit - plaintext)
            return Error::damaged("container is too large");
        plaintext += size + entry.data.size();
    }

    Header header{key.salt(), {}, key.params(), 1};
    // The same key seals many saves, and a nonce must not repeat under one key, so each seal draws
    // a new one.
    if (auto drawn = primitives::random_bytes(header.nonce); !drawn) return drawn.error();
    std::vector<std::uint8_t> header_bytes;
    header.write(header_bytes);

    // Started even when the threads do the compressing, because the size bound below is asked of
    // it.
    Compressor compressor;
    if (auto started = compressor.start(); !started) return started.error();
    // One reservation for the worst case, so the compressed plaintext is never copied by a growth.
    const unsigned threads = compress_threads(plaintext);
    // Each block's flush can add a few bytes that the bound for one stream does not count: 20 MiB
    // gets 16 * 21 = 336 extra.
    const std::uint64_t flushes = threads > 1 ? 16 * (plaintext / parallel_block + 1) : 0;
    SecretBytes out;
    if (!out.reserve(header_size + compressor.bound(plaintext) + flushes + tag_size))
        return Error::damaged("container is too large");
    // The header stays readable in front of the body, since its salt and settings are needed
    // before there is a key.
    if (!out.append(header_bytes)) return Error::damaged("container is too large");
    // NOTE: a large design is compressed in blocks on several threads; one compressor streaming
    // 20 MB at level 6 alone takes longer than a save may.
    if (threads > 1) {
        auto laid = lay_out(entries);
        if (!laid) return laid.error();
        if (auto compressed = compress_in_parallel(laid.value(), threads, out); !compressed) return compressed.error();
    } else if (auto compressed = compress_entries(entries, compressor, out); !compressed) {
        return compressed.error();
    }

    std::array<std::uint8_t, primitives::tag_size> tag{};
    // Everything after the header is encrypted where it lies, so the plaintext is not copied
    // again.
    auto body = out.bytes().subspan(header_size);
    if (auto sealed = primitives::seal_in_place(key.bytes(), header.nonce, header_bytes, body, tag); !sealed)
        return sealed.error();
    if (!out.append(tag)) return Error::damaged("container is too large");
    return out;
}

Result<Bundle> open(std::span<const std::uint8_t> file, const FileKey& key) {
    auto header = Header::read(file);
    if (!header) return header.error();
    // A different salt or different settings mean the key was derived for another file, so this
    // ends before any decryption.
    if (header->salt != key.salt() || header->params != key.params()) return Error::wrong_key();

    // Cannot go below zero, because Header::read has refused anything shorter than smallest_file.
    std::size_t body = file.size() - smallest_file;
    SecretBytes plaintext;
    // Decryption works in place and the file is read-only, so it runs on a copy.
    if (!plaintext.append(file.subspan(header_size, body))) return Error::damaged("entry too large");
    std::array<std::uint8_t, primitives::tag_size> tag{};
    std::memcpy(tag.data(), file.data() + header_size + body, tag.size());
    // A failed tag check does not tell a wrong key from altered bytes, so both are reported as a
    // wrong key. Nothing is decoded unless it passes.
    if (!primitives::open_in_place(key.bytes(), header->nonce, file.first(header_size), plaintext.bytes(), tag))
        return Error::wrong_key();
    return decode::bundle(plaintext.bytes(), decode::inflated_limit);
}

Result<Opened> open_with_passphrase(std::span<const std::uint8_t> file, std::string_view passphrase) {
    auto header = Header::read(file);
    if (!header) return header.error();
    // Salt and settings come from the file, so the passphrase gives the same key as when it was
    // sealed. The key is returned with the bundle, so a later seal need not derive it again.
    auto key = FileKey::derive(passphrase, header->salt, header->params);
    if (!key) return key.error();
    auto bundle = open(file, key.value());
    if (!bundle) return bundle.error();
    return Opened{std::move(bundle.value()), std::move(key.value())};
}

}  // namespace design_file
