#include "sync/image_record.h"

#include "image/flatten.h"
#include "image/picture.h"
#include "records/base64.h"
#include "records/records.h"
#include "records/uuid.h"
#include "store/store.h"
#include "store/store_files.h"

#include <filesystem>

namespace tesmora::sync {

namespace fs = std::filesystem;

namespace {

// Written beside the target and renamed over it, so that a reader never sees half a picture and
// a failed write leaves the previous file in place.
Result<void> replace_file(const fs::path& path, std::string_view bytes)
{
    fs::path temp = path;
    temp += ".part-" + store::new_uuid();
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

} // namespace

Result<ReceivedImage> receive_image_record(store::Store& store, const store::ImageInfo& info,
                                           std::string_view png)
{
    // Checked before anything else: the id becomes the names of two files.
    if (!store::is_uuid_text(info.id)) return unusable(Error("identifiant d'image invalide"));

    auto local = store.get_image(info.id);
    if (!local) return fail(local.error());
    if (*local && (*local)->modified >= info.modified) return ReceivedImage{};

    if (!png.empty()) {
        auto original = base64_decode(png);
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

        auto original_path = store.original_image_path(info.id);
        if (!original_path) return fail(original_path.error());
        auto shown_path = store.image_path(info.id);
        if (!shown_path) return fail(shown_path.error());
        if (auto written = replace_file(*original_path, *original); !written) return fail(written.error());
        if (auto written = replace_file(*shown_path, shown); !written) return fail(written.error());
    }
    if (auto put = store.put_image(info); !put) return fail(put.error());
    return ReceivedImage{.written = true, .unusable = std::nullopt};
}

Result<bool> apply_image_record(store::Store& store, const store::ImageInfo& info, std::string_view png)
{
    auto received = receive_image_record(store, info, png);
    if (!received) return fail(received.error());
    if (received->unusable) return fail(*received->unusable);
    return received->written;
}

} // namespace tesmora::sync
