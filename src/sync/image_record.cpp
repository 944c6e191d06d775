#include "sync/image_record.h"

#include "image/flatten.h"
#include "image/picture.h"
#include "records/base64.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/store.h"
#include "store/store_files.h"

#include <filesystem>
#include <optional>
#include <string>

namespace tesmora::sync {

namespace fs = std::filesystem;

namespace {

// Written beside the target and renamed over it, so that a reader never sees half a picture and
// a failed write leaves the previous file in place.
Result<void> replace_file(const fs::path& path, std::string_view bytes)
{
    fs::path temp = path;
    temp += ".part-" + records::new_uuid();
    auto written = store::write_whole_file(temp, bytes);
    std::error_code ec;
    if (written) fs::rename(temp, path, ec);
    if (!written || ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        if (!written) return fail(written.error());
        return fail(Error(ec.message()).context("writing " + path.string()));
    }
    return {};
}

ReceivedImage unusable(Error why)
{
    return ReceivedImage{.written = false, .unusable = std::move(why)};
}

struct Pictures
{
    std::string original;
    std::string shown;
};

// The files and the record are written under the write lock, after the local copy is compared
// again: a local edit or another process's copy of the same image that came in since the first
// look is then neither overwritten by an older record nor left with the other one's pictures.
Result<ReceivedImage> store_received_image(store::Store& store, const records::ImageInfo& info,
                                           const std::optional<Pictures>& pictures)
{
    bool written = false;
    auto done = store.write_transaction([&]() -> Result<void> {
        auto local = store.get_image(info.id);
        if (!local) return fail(local.error());
        if (*local && (*local)->modified >= info.modified) return {};
        if (pictures) {
            auto original_path = store.original_image_path(info.id);
            if (!original_path) return fail(original_path.error());
            auto shown_path = store.image_path(info.id);
            if (!shown_path) return fail(shown_path.error());
            if (auto put = replace_file(*original_path, pictures->original); !put) return put;
            if (auto put = replace_file(*shown_path, pictures->shown); !put) return put;
        }
        if (auto put = store.put_image(info); !put) return put;
        written = true;
        return {};
    });
    if (!done) return fail(done.error());
    return ReceivedImage{.written = written, .unusable = std::nullopt};
}

} // namespace

Result<ReceivedImage> receive_image_record(store::Store& store, const records::ImageInfo& info,
                                           std::string_view png)
{
    // Checked before anything else: the id becomes the names of two files.
    if (!records::is_uuid_text(info.id)) return unusable(Error("identifiant d'image invalide"));

    auto local = store.get_image(info.id);
    if (!local) return fail(local.error());
    if (*local && (*local)->modified >= info.modified) return ReceivedImage{};

    std::optional<Pictures> pictures;
    if (!png.empty()) {
        auto original = records::base64_decode(png);
        if (!original) return unusable(original.error().context("image " + info.id));
        // Drawn before any file is touched: a picture that does not decode changes nothing. Without
        // strokes the displayed copy has the original's pixels, so the original itself serves, as
        // when a photo is pasted; it is only checked to be a PNG.
        std::string shown;
        if (info.strokes.empty()) {
            if (auto decoded = image::decode_png(*original); !decoded) {
                return unusable(decoded.error().context("decoding PNG").context("image " + info.id));
            }
            shown = *original;
        } else {
            auto drawn = image::flatten_strokes(*original, info.strokes);
            if (!drawn) return unusable(drawn.error().context("image " + info.id));
            shown = std::move(*drawn);
        }

        pictures = Pictures{std::move(*original), std::move(shown)};
    }
    return store_received_image(store, info, pictures);
}

Result<bool> apply_image_record(store::Store& store, const records::ImageInfo& info, std::string_view png)
{
    auto received = receive_image_record(store, info, png);
    if (!received) return fail(received.error());
    if (received->unusable) return fail(*received->unusable);
    return received->written;
}

} // namespace tesmora::sync
