#include "design-file/container.h"

#include <cstring>

#include <zlib.h>

#include "design-file/primitives.h"
#include "design-file/zalloc.h"

namespace design_file {
namespace {

constexpr std::array<std::uint8_t, 8> magic = {'O', 'L', 'V', 'I', 'K', 0x0D, 0x0A, 0x1A};
constexpr std::size_t scratch_size = 65536;

template <typename Out>
void put_le(Out& out, std::uint64_t value, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

std::uint64_t get_le(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[offset + i];
    return value;
}

// A raw DEFLATE compressor (RFC 1951, level 6, no zlib wrapper) whose output lands after the header.
class Compressor {
public:
    ~Compressor() {
        if (started_) deflateEnd(&stream_);
    }

    Result<Done> start() {
        if (!scratch_.reserve(scratch_size)) return Error::damaged("compression failed");
        scratch_.resize_within(scratch_size);
        stream_.zalloc = wiping_zalloc;
        stream_.zfree = wiping_zfree;
        if (deflateInit2(&stream_, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            return Error::damaged("compression failed");
        started_ = true;
        return Done{};
    }

    // The most output `plaintext` bytes can compress to, for reserving the output once.
    std::uint64_t bound(std::uint64_t plaintext) { return deflateBound(&stream_, plaintext); }

    // Feeds `input` (without finishing), or finishes the stream.
    Result<Done> compress_part(std::span<const std::uint8_t> input, SecretBytes& out, bool finish) {
        while (finish || !input.empty()) {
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
            if (consumed == 0 && written == 0) return Error::damaged("compression made no progress");
        }
        return Done{};
    }

private:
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

}  // namespace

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
    if (file.size() < smallest_file) return Error::damaged("file is truncated");
    Header header;
    header.format_version = static_cast<std::uint16_t>(get_le(file, 8, 2));
    if (header.format_version != 1) return Error::newer_format(header.format_version);
    if (file[10] != 1 || file[36] != 1) return Error::newer_format(header.format_version);
    header.params.memory_kib = static_cast<std::uint32_t>(get_le(file, 11, 4));
    header.params.passes = static_cast<std::uint32_t>(get_le(file, 15, 4));
    header.params.lanes = file[19];
    if (!reasonable(header.params)) return Error::damaged("unreasonable key settings");
    std::memcpy(header.salt.data(), file.data() + 20, salt_size);
    std::memcpy(header.nonce.data(), file.data() + 37, header.nonce.size());
    return header;
}

Result<SecretBytes> seal_entries(std::span<const EntryView> entries, const FileKey& key) {
    if (entries.size() > 0xFFFFFFFFu) return Error::damaged("too many entries");
    std::uint64_t plaintext = 4;
    for (const auto& entry : entries) {
        if (entry.name.size() > 0xFFFF) return Error::damaged("entry name is too long");
        std::uint64_t size = 2 + std::uint64_t{entry.name.size()} + 8;
        if (entry.data.size() > sealed_limit || size + entry.data.size() > sealed_limit - plaintext)
            return Error::damaged("container is too large");
        plaintext += size + entry.data.size();
    }

    Header header{key.salt(), {}, key.params(), 1};
    if (auto drawn = primitives::random_bytes(header.nonce); !drawn) return drawn.error();
    std::vector<std::uint8_t> header_bytes;
    header.write(header_bytes);

    Compressor compressor;
    if (auto started = compressor.start(); !started) return started.error();
    // One reservation for the worst case, so the compressed plaintext is never copied by a growth.
    SecretBytes out;
    if (!out.reserve(header_size + compressor.bound(plaintext) + tag_size))
        return Error::damaged("container is too large");
    if (!out.append(header_bytes)) return Error::damaged("container is too large");
    if (auto compressed = compress_entries(entries, compressor, out); !compressed) return compressed.error();

    std::array<std::uint8_t, primitives::tag_size> tag{};
    auto body = out.bytes().subspan(header_size);
    if (auto sealed = primitives::seal_in_place(key.bytes(), header.nonce, header_bytes, body, tag); !sealed)
        return sealed.error();
    if (!out.append(tag)) return Error::damaged("container is too large");
    return out;
}

Result<Bundle> open(std::span<const std::uint8_t> file, const FileKey& key) {
    auto header = Header::read(file);
    if (!header) return header.error();
    if (header->salt != key.salt() || header->params != key.params()) return Error::wrong_key();

    std::size_t body = file.size() - smallest_file;
    SecretBytes plaintext;
    if (!plaintext.append(file.subspan(header_size, body))) return Error::damaged("entry too large");
    std::array<std::uint8_t, primitives::tag_size> tag{};
    std::memcpy(tag.data(), file.data() + header_size + body, tag.size());
    if (!primitives::open_in_place(key.bytes(), header->nonce, file.first(header_size), plaintext.bytes(), tag))
        return Error::wrong_key();
    return decode::bundle(plaintext.bytes(), decode::inflated_limit);
}

Result<Opened> open_with_passphrase(std::span<const std::uint8_t> file, std::string_view passphrase) {
    auto header = Header::read(file);
    if (!header) return header.error();
    auto key = FileKey::derive(passphrase, header->salt, header->params);
    if (!key) return key.error();
    auto bundle = open(file, key.value());
    if (!bundle) return bundle.error();
    return Opened{std::move(bundle.value()), std::move(key.value())};
}

}  // namespace design_file
