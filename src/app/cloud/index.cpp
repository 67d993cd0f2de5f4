#include "app/cloud/index.h"

#include <sodium.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <limits>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/account/account.h"
#include "app/cloud/sha256.h"
#include "app/disk/disk.h"

namespace olvik::cloud {
namespace {

using design_core::err;
using json = nlohmann::json;

constexpr std::uint64_t kMaxNanos = 999'999'999;
constexpr std::uint64_t kIndexLimit = 64u * 1024 * 1024;

// One pass over the text that builds the index as it goes, refusing what the lenient reading refuses.
// nlohmann's own objects keep the last of two equal keys without a word, so the checks run here.
class IndexReader : public nlohmann::json_sax<json> {
  public:
    Index index;

    bool null() override { return value([&] { return in_ == Level::Entry && key_ == "stamp" && no_stamp(); }); }
    bool boolean(bool) override { return value([] { return false; }); }
    bool number_integer(number_integer_t n) override {
        return value([&] {
            if (n >= 0) return number(static_cast<std::uint64_t>(n));
            // Only the revision is signed.
            if (in_ != Level::Entry || key_ != "revision" || n < std::numeric_limits<std::int32_t>::min()) return false;
            entry_.revision = static_cast<std::int32_t>(n);
            return true;
        });
    }
    bool number_unsigned(number_unsigned_t n) override { return value([&] { return number(n); }); }
    bool number_float(number_float_t, const string_t&) override { return value([] { return false; }); }
    bool string(string_t& text) override { return value([&] { return text_value(text); }); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override {
        if (skipping_ > 0 || ignored_key()) return ++skipping_, true;
        switch (in_) {
            case Level::Outside: in_ = Level::Top; return true;
            case Level::Top: in_ = Level::Entry; entry_ = {}; seen_.clear(); return true;
            case Level::Entry:
                if (key_ != "stamp") return false;
                in_ = Level::Stamp;
                stamp_ = {};
                stamp_seen_.clear();
                return true;
            case Level::Stamp: return false;
        }
        return false;
    }
    bool key(string_t& name) override {
        if (skipping_ > 0) return true;
        key_ = name;
        if (in_ == Level::Top) top_key_ = name;
        if (in_ == Level::Entry) return seen_.insert(name).second;
        if (in_ == Level::Stamp) return stamp_seen_.insert(name).second;
        return true;
    }
    bool end_object() override {
        if (skipping_ > 0) return --skipping_, true;
        switch (in_) {
            case Level::Top: in_ = Level::Outside; return true;
            case Level::Entry: {
                if (!seen_.contains("id") || !seen_.contains("revision") || !seen_.contains("sha256")) return false;
                in_ = Level::Top;
                index.entries[top_key_] = std::move(entry_);
                return true;
            }
            case Level::Stamp: {
                if (!stamp_seen_.contains("size") || !stamp_seen_.contains("secs") || !stamp_seen_.contains("nanos"))
                    return false;
                in_ = Level::Entry;
                key_ = "stamp";
                entry_.stamp = stamp_;
                return true;
            }
            case Level::Outside: return false;
        }
        return false;
    }
    bool start_array(std::size_t) override {
        if (skipping_ > 0 || ignored_key()) return ++skipping_, true;
        return false;
    }
    bool end_array() override { return skipping_ > 0 ? (--skipping_, true) : false; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  private:
    enum class Level { Outside, Top, Entry, Stamp };

    // A scalar value: skipped inside an ignored value or under an ignored key, else checked by `accept`.
    template <typename Accept>
    bool value(Accept accept) {
        if (skipping_ > 0 || ignored_key()) return true;
        return accept();
    }
    // Whether the value about to come belongs to a key that the reading ignores.
    bool ignored_key() const {
        if (in_ == Level::Entry) return key_ != "id" && key_ != "revision" && key_ != "sha256" && key_ != "stamp";
        if (in_ == Level::Stamp) return key_ != "size" && key_ != "secs" && key_ != "nanos";
        return false;
    }
    bool no_stamp() {
        entry_.stamp.reset();
        return true;
    }
    bool number(std::uint64_t n) {
        if (in_ == Level::Entry) {
            if (key_ != "revision" || n > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max()))
                return false;
            entry_.revision = static_cast<std::int32_t>(n);
            return true;
        }
        if (in_ == Level::Stamp) {
            if (key_ == "size") stamp_.size = n;
            else if (key_ == "secs") stamp_.secs = n;
            else if (n <= kMaxNanos) stamp_.nanos = static_cast<std::uint32_t>(n);
            else return false;
            return true;
        }
        return false;
    }
    bool text_value(const std::string& text) {
        if (in_ != Level::Entry) return false;
        if (key_ == "id") entry_.id = text;
        else if (key_ == "sha256") entry_.sha256 = text;
        else return false;
        return true;
    }

    Level in_ = Level::Outside;
    int skipping_ = 0;
    std::string key_, top_key_;
    Entry entry_;
    Stamp stamp_;
    std::set<std::string> seen_, stamp_seen_;

};

std::string as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::optional<Stamp> stamp_of(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::nullopt;
    if (info.st_mtim.tv_sec < 0 || info.st_mtim.tv_nsec < 0 || info.st_mtim.tv_nsec > 999'999'999)
        return std::nullopt;
    return Stamp{static_cast<std::uint64_t>(info.st_size), static_cast<std::uint64_t>(info.st_mtim.tv_sec),
                 static_cast<std::uint32_t>(info.st_mtim.tv_nsec)};
}

Index Index::parse(std::string_view text) {
    IndexReader reader;
    if (!json::sax_parse(text, &reader)) return {};
    return std::move(reader.index);
}

Index Index::load(const std::filesystem::path& folder) {
    auto bytes = file::read_bounded((folder / "cloud.json").string(), kIndexLimit);
    if (!bytes) return {};
    return parse(as_text(*bytes));
}

design_core::Result<std::string, std::string> Index::text() const {
    nlohmann::ordered_json top = nlohmann::ordered_json::object();
    for (const auto& [name, entry] : entries) {
        nlohmann::ordered_json item = {{"id", entry.id}, {"revision", entry.revision}, {"sha256", entry.sha256}};
        if (entry.stamp)
            item["stamp"] = {{"size", entry.stamp->size}, {"secs", entry.stamp->secs}, {"nanos", entry.stamp->nanos}};
        top[name] = std::move(item);
    }
    try {
        return top.dump(2);
    } catch (const nlohmann::json::exception& e) {
        return err(std::string(e.what()));
    }
}

design_core::Result<design_core::Unit, std::string> Index::save(const std::filesystem::path& folder) const {
    auto written = text();
    if (!written) return err(std::move(written).error());
    const std::string& bytes = *written;
    return file::write_atomic((folder / "cloud.json").string(),
                              std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::optional<std::string> Index::local_name(std::string_view id) const {
    for (const auto& [name, entry] : entries)
        if (entry.id == id) return name;
    return std::nullopt;
}

void Index::forget(std::string_view id) {
    std::erase_if(entries, [&](const auto& item) { return item.second.id == id; });
}

design_core::Result<Change, std::string> local_change(const std::filesystem::path& folder, const std::string& name,
                                                      Index& index) {
    auto found = index.entries.find(name);
    if (found == index.entries.end()) return Change::New;
    Entry& entry = found->second;
    const std::filesystem::path path = folder / name;
    const std::optional<Stamp> now = stamp_of(path);
    if (now && entry.stamp && *now == *entry.stamp) return Change::Unchanged;
    auto hash = sha256_file_hex(path);
    if (!hash) return err(std::move(hash).error());
    if (*hash != entry.sha256) return Change::Changed;
    if (now != entry.stamp) {
        entry.stamp = now;
        (void)index.save(folder);
    }
    return Change::Unchanged;
}

std::string sha256_hex(std::span<const std::uint8_t> bytes) {
    Sha256 hash;
    hash.update(bytes);
    return account::hex(hash.finish());
}

design_core::Result<std::string, std::string> sha256_file_hex(const std::filesystem::path& path) {
    // Non-blocking, so that a FIFO put in the file's place cannot hang the reading.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return err(path.string() + ": " + file::os_error(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return err(path.string() + " is not a regular file");
    }
    Sha256 hash;
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got == 0) break;
        if (got < 0) {
            if (errno == EINTR) continue;
            const int failure = errno;
            ::close(fd);
            return err(path.string() + ": " + file::os_error(failure));
        }
        hash.update(std::span(buffer.data(), static_cast<std::size_t>(got)));
    }
    ::close(fd);
    return account::hex(hash.finish());
}

}  // namespace olvik::cloud
